/*
 * Builds and runs one download's progress window. The constructor lays out fixed controls and
 * wires the buttons, the timers and the HTTP and FTP sides, and resetControls returns the controls
 * to their designed state. beginNewDownload wipes the previous download's state and reserves the
 * window. StartDownload then settles the file-exists answer, keeps or deletes the target, and
 * hands over to startHttp or startFtp. phase_ decides what Unload and close stop, and dl is the
 * state that both protocol sides, the bars and the failure boxes share.
 */
#include "engine/frmdownload.h"

#include "engine/downloadforms.h"
#include "engine/failurebox.h"
#include "engine/frmserverdata.h"
#include "engine/ftpdownload.h"
#include "engine/httpdownload.h"
#include "engine/parseurl.h"
#include "engine/resumestate.h"
#include "engine/secondformskin.h"
#include "platform/ui/skinlabel.h"
#include "shared/fixedwindow.h"
#include "shared/language.h"
#include "shared/modsettings.h"
#include "shared/skinning.h"
#include "shared/utilities.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>

#include <algorithm>

namespace {

// The file-exists answers StartDownload acts on; any other value, such as -2 for cancel, unloads
// the window.
constexpr int overwrite = 0;
constexpr int resume = -1;

// The window was laid out in twips; at 96 dpi a pixel is 15 twips.
int twips(double value)
{
    // For example the segment bars' 4600 twips become qRound(306.67) = 307 pixels.
    return qRound(value / 15.0);
}

constexpr int segmentBarsWidth = 4600;   // twips, shared by the segment bars
constexpr int segmentBarsLeft = 120;
// segmentBarsTop, segmentBarHeight, percentLeft and overallBarTop are already pixels and go to
// setGeometry and move without twips().
constexpr int segmentBarsTop = 240;
constexpr int segmentBarHeight = 14;
constexpr int singleBarPercentLeft = 2055;   // twips: lblPer centred where the overall bar was
constexpr int percentLeft = 272;
constexpr int overallBarTop = 218;

// Captions sit in a left column at x 8 and their values beside them at x 104, one row per given
// top.
QLabel* captionLabel(const QString& text, QWidget* parent, int top)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(8, top, 96, 18);
    return label;
}

platform::ui::SkinLabel* valueLabel(const QString& name, QWidget* parent, int top)
{
    auto* label = new platform::ui::SkinLabel(parent);
    label->setObjectName(name);
    label->setGeometry(104, top, 218, 18);
    return label;
}

QPushButton* button(const QString& name, const QString& text, QWidget* parent, int left, int top)
{
    auto* control = new QPushButton(text, parent);
    control->setObjectName(name);
    control->setGeometry(left, top, 100, 26);
    control->setAutoDefault(false);
    return control;
}

} // namespace

frmDownload::frmDownload(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmDownload"));
    setWindowTitle(QStringLiteral("Download Window"));
    // Closing the last download window must not end the program while its main window sits in the tray.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(330, 328);
    offerNoMaximise(*this);

    tmrUpdate.setInterval(500);
    tmrUpdate2.setInterval(2500);
    // The countdown shows seconds: it ticks every second.
    tmrTimeOut.setInterval(1000);
    Skin1.loadSkin(GetAppFilePath(QStringLiteral("Plemmet.skn")));

    // buildControls must come first: resetControls and the connections below dereference the
    // control pointers it creates.
    buildControls();
    resetControls();

    connect(cmdPause, &QPushButton::clicked, this, &frmDownload::cmdPause_Click);
    connect(cmdStop, &QPushButton::clicked, this, &frmDownload::cmdStop_Click);
    connect(cmdOpen, &QPushButton::clicked, this, &frmDownload::cmdOpen_Click);
    connect(cmdGotoDir, &QPushButton::clicked, this, &frmDownload::cmdGotoDir_Click);
    connect(cmdHide, &QPushButton::clicked, this, &frmDownload::cmdHide_Click);
    connect(cmdMore, &QPushButton::clicked, this, &frmDownload::cmdMore_Click);
    connect(interactdata_mnu, &QAction::triggered, this, &frmDownload::interactdata_mnu_Click);
    connect(&Tray1, &Tray::LeftClick, this, &frmDownload::Tray1_LeftClick);
    connect(&tmrUpdate, &QTimer::timeout, this, &frmDownload::tmrUpdate_Timer);
    connect(&tmrUpdate2, &QTimer::timeout, this, &frmDownload::tmrUpdate2_Timer);
    // Single shot: each start of displayCatchUp_ gives one showProgress call for the bytes Update
    // held back.
    displayCatchUp_.setSingleShot(true);
    connect(&displayCatchUp_, &QTimer::timeout, this, &frmDownload::showProgress);
    connect(&tmrTimeOut, &QTimer::timeout, this, &frmDownload::tmrTimeOut_Timer);
    connect(&tmrReconnect, &ExtraTimer::Timer, this, &frmDownload::tmrReconnect_Timer);
    // http_ and ftp_ exist only after these calls; beginNewDownload, CloseConnections and
    // deleteTarget call through them without checking.
    wireHttp();
    wireFtp();
}

frmDownload::~frmDownload() = default;

void frmDownload::buildControls()
{
    fraFileInfo = new QGroupBox(QStringLiteral("File Info"), this);
    fraFileInfo->setObjectName(QStringLiteral("fraFileInfo"));
    fraFileInfo->setGeometry(8, 8, 314, 72);
    lblSaveToCaption = new QLabel(QStringLiteral("Save To:"), fraFileInfo);
    lblSaveToCaption->setGeometry(8, 20, 56, 20);
    txtSaveTo = new QLineEdit(fraFileInfo);
    txtSaveTo->setObjectName(QStringLiteral("txtSaveTo"));
    txtSaveTo->setGeometry(64, 20, 242, 20);
    txtSaveTo->setReadOnly(true);
    lblURLCaption = new QLabel(QStringLiteral("URL:"), fraFileInfo);
    lblURLCaption->setGeometry(8, 44, 56, 20);
    txtURL = new QLineEdit(fraFileInfo);
    txtURL->setObjectName(QStringLiteral("txtURL"));
    txtURL->setGeometry(64, 44, 242, 20);
    txtURL->setReadOnly(true);

    lblStatusCaption = captionLabel(QStringLiteral("Status:"), this, 88);
    lblStatus = valueLabel(QStringLiteral("lblStatus"), this, 88);
    lblFileSizeCaption = captionLabel(QStringLiteral("File Size:"), this, 106);
    lblFileSize = valueLabel(QStringLiteral("lblFileSize"), this, 106);
    lblRecievedCaption = captionLabel(QStringLiteral("Received:"), this, 124);
    lblRecievedSize = valueLabel(QStringLiteral("lblRecievedSize"), this, 124);
    lblTransferRateCaption = captionLabel(QStringLiteral("Transfer Rate:"), this, 142);
    lblTransferRate = valueLabel(QStringLiteral("lblTransferRate"), this, 142);
    lblElapsedCaption = captionLabel(QStringLiteral("Elapsed Time:"), this, 160);
    lblElapsedTime = valueLabel(QStringLiteral("lblElapsedTime"), this, 160);
    lblTimeRemainingCaption = captionLabel(QStringLiteral("Time Left:"), this, 178);
    lblTimeRemaining = valueLabel(QStringLiteral("lblTimeRemaining"), this, 178);

    lblResume = new platform::ui::SkinLabel(this);
    lblResume->setObjectName(QStringLiteral("lblResume"));
    lblResume->setGeometry(8, 198, 200, 16);
    lblTimer = new platform::ui::SkinLabel(this);
    lblTimer->setObjectName(QStringLiteral("lblTimer"));
    lblTimer->setGeometry(210, 198, 112, 16);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(8, overallBarTop, 260, 18);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setTextVisible(false);
    lblPer = new platform::ui::SkinLabel(this);
    lblPer->setObjectName(QStringLiteral("lblPer"));
    lblPer->setGeometry(percentLeft, overallBarTop, 50, 18);
    // One bar per possible segment, left without geometry until resetControls places them.
    for (std::size_t i = 0; i < PVProgressBar.size(); ++i) {
        auto* bar = new QProgressBar(this);
        bar->setObjectName(QStringLiteral("PVProgressBar%1").arg(i));
        bar->setRange(0, 100);
        bar->setTextVisible(false);
        PVProgressBar[i] = bar;
    }

    cmdPause = button(QStringLiteral("cmdPause"), QStringLiteral("&Pause"), this, 8, 262);
    cmdStop = button(QStringLiteral("cmdStop"), QStringLiteral("&Stop"), this, 115, 262);
    cmdHide = button(QStringLiteral("cmdHide"), QStringLiteral("&Hide"), this, 222, 262);
    cmdOpen = button(QStringLiteral("cmdOpen"), QStringLiteral("&Open"), this, 8, 294);
    cmdGotoDir = button(QStringLiteral("cmdGotoDir"), QStringLiteral("&Go To Dir"), this, 115, 294);
    cmdMore = button(QStringLiteral("cmdMore"), QStringLiteral("More..."), this, 222, 294);

    mnuMore = new QMenu(QStringLiteral("&More Options"), this);
    mnuMore->setObjectName(QStringLiteral("mnuMore"));
    interactdata_mnu = mnuMore->addAction(QStringLiteral("&Server Data"));
    interactdata_mnu->setObjectName(QStringLiteral("interactdata_mnu"));
}

// The controls as designed, for a window that is loaded or takes a new download.
void frmDownload::resetControls()
{
    setWindowTitle(QStringLiteral("Download Window"));
    txtSaveTo->clear();
    txtURL->clear();
    for (auto* label : {lblStatus, lblFileSize, lblRecievedSize, lblElapsedTime, lblResume, lblTimer})
        label->clear();
    lblTransferRate->setText(QStringLiteral("0 Bytes/Second"));
    lblTimeRemaining->setText(FormatTime(0));
    lblTimer->show();
    lblPer->setText(QStringLiteral("0%"));
    // ArrangeSegmentBars(1) moves lblPer beside the single bar; a new download puts it back at x
    // 272.
    lblPer->move(percentLeft, overallBarTop);
    ProgressBar1->setValue(0);
    // ArrangeSegmentBars shows the overall bar again only for two or more segments.
    ProgressBar1->hide();
    for (auto* bar : PVProgressBar) {
        // Each bar gets the full width, 8 pixels in and 307 wide; only bar 0 stays visible until a
        // plan lays them out.
        bar->setGeometry(twips(segmentBarsLeft), segmentBarsTop, twips(segmentBarsWidth), segmentBarHeight);
        bar->setValue(0);
        bar->hide();
    }
    PVProgressBar[0]->show();
    // Runs last, so the captions and buttons match the phase the caller has just set.
    showPhase();
}

void frmDownload::showURL(const QString& url)
{
    txtURL->setText(displayUrl(url));
}

void frmDownload::Load()
{
    // A loaded window is left as it is, so a running download's controls are not reset.
    if (isLoaded())
        return;
    setPhase(DownloadPhase::Idle);
    resetControls();
    skinSecondForm(this);
    // With no skinned window there is nothing to connect; UniqueConnection stops a Load after an
    // Unload from connecting the button twice.
    if (auto* titleBar = platform::ui::Skin::skinnedWindow(this))
        connect(titleBar, &platform::ui::SkinnedWindow::buttonClicked, this, &frmDownload::Skin1_ButtonClicked,
            Qt::UniqueConnection);
}

void frmDownload::applySkinOnMe()
{
    Load();
    // Loading first makes a closed window Idle before its controls are skinned.
    ApplySkinToControls(this, Skin1);
}

void frmDownload::Unload()
{
    // Not through close(): a window hidden after it was once shown would get no close event.
    if (!isLoaded())
        return;
    queryUnload();
    hide();
}

void frmDownload::closeEvent(QCloseEvent* event)
{
    // Accepting hides the widget while the pool keeps the object, so only the phase marks it
    // closed.
    queryUnload();
    event->accept();
}

void frmDownload::queryUnload()
{
    // A cancelled start never began a transfer, and an ended one has stopped already. The row
    // then says what a stop says: nothing runs for it any more, also after the next start.
    if (engine::canStop(phase_)) {
        StopDown();
        setRowCell(engine::Column::Status, StoppedRowStatus());
    }
    // The stall timer would tick for a window that is gone.
    tmrReconnect.setEnabled(false);
    Tray1.Show(false);
    setPhase(DownloadPhase::Closed);
}

bool frmDownload::isFileDownloaded() const
{
    // Before a plan exists only Completed counts; once planned, for example with lngContentLength
    // 1000 and 1000 bytes written over all segments, the file counts as downloaded even before
    // CompleteDownload runs.
    return phase_ == DownloadPhase::Completed || (dl.planned && GetReceivedBytes() >= dl.lngContentLength);
}

void frmDownload::beginNewDownload()
{
    Load();
    // The previous download's timers stop before its state is replaced, so no tick acts on the
    // fresh state.
    tmrUpdate.stop();
    tmrUpdate2.stop();
    stopCountdown();
    tmrReconnect.setEnabled(false);
    http_->forget();
    ftp_->forget();
    // A fresh DownloadState clears retries, segments, told failures and the exist answer, so
    // setExistAction has to come after this call.
    dl = DownloadState{};
    intRecievedBytes = 0;
    intFileSize = 0;
    intTransferRate = 0;
    // With no row handle, setRowCell writes nothing until lstItem is set again.
    lstItem.reset();
    Tray1.Show(false);
    pauseHeld_ = false;
    // Reserved is set before resetControls, so the controls show the reserved window.
    setPhase(DownloadPhase::Reserved);
    resetControls();
}

void frmDownload::StartDownload()
{
    // A retry after this download wrote data continues it instead of deleting what it wrote.
    if (dl.blnStarted && dl.intExistAction == overwrite && QFileInfo(strSaveTo).size() > 0)
        dl.intExistAction = resume;

    engine::frontEnd().setMovieVariable(QStringLiteral("_root.Connected"), QStringLiteral("1"));
    SetCaptions();
    tmrReconnect.setEnabled(false);
    tmrReconnect.setIntervalUnit(ExtraTimer::Seconds);
    // The stall timer is off during the start; its period is TimeResume seconds until
    // armStallTimer sets another.
    tmrReconnect.setInterval(TimeResume);
    // Anything but overwrite or resume would write over an existing file from its start.
    const qint32 action = dl.intExistAction;
    if (action != overwrite && action != resume) {
        Unload();
        return;
    }
    // The target is deleted only for overwrite and when FileLenOk finds a file; a failed delete
    // has already told the user and unloaded the window.
    if (action == overwrite && FileLenOk(strSaveTo) && !deleteTarget())
        return;
    // A server status left by an earlier attempt must not become this attempt's failure.
    dl.retryStatus.clear();
    if (FTPMODE)
        startFtp();
    else
        startHttp();
}

void frmDownload::startHttp()
{
    // All segments take the same answer: every one resumes, or none does.
    dl.blnSegResume.fill(dl.intExistAction == resume);
    // From here another StartDownload of this download counts as a retry.
    dl.blnStarted = true;
    http_->start(engine::frontEnd().savedLogins());
    cmdPause->setFocus();
    RefreshAll(this);
}

bool frmDownload::deleteTarget()
{
    http_->settleResumeState();
    // The saved resume state is removed along with the file it describes.
    engine::removeResumeState(strSaveTo);
    QFile target(strSaveTo);
    if (target.remove())
        return true;
    // The failure is told once per download, the window is unloaded, and false stops StartDownload
    // before either protocol side starts.
    engine::showErrorOccurred(dl, this, strSaveTo + QStringLiteral("\r\n") + target.errorString());
    Unload();
    return false;
}

void frmDownload::SetCaptions()
{
    strCapPause = SetCaptionfromINI(QStringLiteral("04012"), QStringLiteral("&Pause"));
    strCapResume = SetCaptionfromINI(QStringLiteral("04013"), QStringLiteral("&Resume"));
    strCapStop = SetCaptionfromINI(QStringLiteral("04014"), QStringLiteral("&Stop"));
    strCapClose = SetCaptionfromINI(QStringLiteral("04015"), QStringLiteral("&Close"));
    showPhase();
}

void frmDownload::CloseConnections()
{
    tmrUpdate2.stop();
    tmrUpdate.stop();
    lblTransferRate->setText(QStringLiteral("0 Bytes/Second"));
    http_->closeConnections();
    ftp_->closeConnections();
    // Only FTP closes handle 0 here; the segment handles of HTTP are left to closeFiles.
    if (FTPMODE)
        dl.intFileNum[0].reset();
}

void frmDownload::writeResumeState()
{
    if (!FTPMODE)
        http_->writeResumeState();
}

void frmDownload::ArrangeSegmentBars(int count)
{
    ProgressBar1->setVisible(count >= 2);
    // Example: 3 segments give 1533.33 twips each; bar 1 starts at twips(1653.33) = 110 pixels and
    // is twips(1533) = 102 wide.
    const double width = double(segmentBarsWidth) / count;
    for (int i = 0; i < std::min<int>(count, int(PVProgressBar.size())); ++i) {
        QProgressBar* bar = PVProgressBar[i];
        bar->setGeometry(twips(width * i + segmentBarsLeft), segmentBarsTop, twips(int(width)), segmentBarHeight);
        bar->setValue(0);
        bar->show();
    }
    // For a single bar lblPer moves to 2055 twips, 137 pixels, where the hidden overall bar was
    // centred.
    if (count == 1)
        lblPer->move(twips(singleBarPercentLeft), lblPer->y());
}

void frmDownload::closeFiles()
{
    // With one connection only handle 0 is open, and the bars are left as they are.
    if (dl.bytSegCount == 0) {
        dl.intFileNum[0].reset();
        return;
    }
    for (int i = 0; i < dl.bytSegCount && i < int(dl.intFileNum.size()); ++i) {
        // Each segment's bar is filled to its maximum as its handle is released.
        PVProgressBar[i]->setValue(PVProgressBar[i]->maximum());
        dl.intFileNum[i].reset();
    }
}

void frmDownload::cmdOpen_Click()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(strSaveTo));
}

void frmDownload::cmdGotoDir_Click()
{
    // Opens the folder that holds the target, not the file itself.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(strSaveTo).absolutePath()));
}

void frmDownload::cmdHide_Click()
{
    // The entry shows the program's icon; without one, hiding would leave nothing to click.
    Tray1.setTrayImage(QApplication::windowIcon());
    Tray1.setTrayToolTip(windowTitle());
    hideToTray(*this, Tray1);
}

void frmDownload::Skin1_ButtonClicked(const QString& name)
{
    // Only the skin's Tray button is handled; other buttons are ignored.
    if (name == QLatin1String("Tray"))
        cmdHide_Click();
}

void frmDownload::Tray1_LeftClick()
{
    restoreWindow();
}

void frmDownload::restoreWindow()
{
    showNormal();
    // The tray entry goes once the window is back.
    Tray1.Show(false);
}

void frmDownload::cmdMore_Click()
{
    mnuMore->popup(cmdMore->mapToGlobal(QPoint(0, cmdMore->height())));
}

void frmDownload::interactdata_mnu_Click()
{
    // One shared Server Data window: it shows the transcript of whichever download asked last.
    frmServerData& window = frmServerData::instance();
    window.txtServerData->setPlainText(dl.strTranscript);
    window.show();
    window.raise();
}
