#include "engine/frmdownload.h"

#include "engine/frmserverdata.h"
#include "engine/parseurl.h"
#include "engine/secondformskin.h"
#include "platform/ui/prompter.h"
#include "platform/ui/skinlabel.h"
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

constexpr int overwrite = 0;
constexpr int resume = -1;

// The window was laid out in twips; at 96 dpi a pixel is 15 twips.
int twips(double value)
{
    return qRound(value / 15.0);
}

constexpr int segmentBarsWidth = 4600;   // twips, shared by the segment bars
constexpr int segmentBarsLeft = 120;
constexpr int segmentBarsTop = 240;
constexpr int segmentBarHeight = 14;
constexpr int singleBarPercentLeft = 2055;   // twips: lblPer centred where the overall bar was
constexpr int percentLeft = 272;
constexpr int overallBarTop = 218;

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

    for (auto* sockets : {&wsHTTP, &wsHTTP1, &wsFTPData})
        (*sockets)[0] = std::make_unique<platform::net::EventSocket>();

    tmrUpdate.setInterval(500);
    tmrUpdate2.setInterval(2500);
    tmrTimeOut.setInterval(1500);
    Skin1.loadSkin(GetAppFilePath(QStringLiteral("Plemmet.skn")));
    Tray1.setTrayImage(QApplication::windowIcon());

    buildControls();
    resetControls();

    connect(cmdStop, &QPushButton::clicked, this, &frmDownload::cmdStop_Click);
    connect(cmdOpen, &QPushButton::clicked, this, &frmDownload::cmdOpen_Click);
    connect(cmdGotoDir, &QPushButton::clicked, this, &frmDownload::cmdGotoDir_Click);
    connect(cmdHide, &QPushButton::clicked, this, &frmDownload::cmdHide_Click);
    connect(cmdMore, &QPushButton::clicked, this, &frmDownload::cmdMore_Click);
    connect(interactdata_mnu, &QAction::triggered, this, &frmDownload::interactdata_mnu_Click);
    connect(&Tray1, &Tray::LeftClick, this, &frmDownload::Tray1_LeftClick);
    wireTransferHandlers();
    wireFtpHandlers();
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
    lblPer->move(percentLeft, overallBarTop);
    ProgressBar1->setValue(0);
    ProgressBar1->hide();
    for (auto* bar : PVProgressBar) {
        bar->setGeometry(twips(segmentBarsLeft), segmentBarsTop, twips(segmentBarsWidth), segmentBarHeight);
        bar->setValue(0);
        bar->hide();
    }
    PVProgressBar[0]->show();
    cmdPause->setText(strCapPause.isEmpty() ? QStringLiteral("&Pause") : strCapPause);
    cmdStop->setText(strCapStop.isEmpty() ? QStringLiteral("&Stop") : strCapStop);
    cmdPause->setEnabled(true);
    cmdStop->setEnabled(true);
    cmdPause->show();
    cmdStop->show();
    cmdOpen->hide();
    cmdGotoDir->hide();
}

void frmDownload::setParsedUrl(const ParsedUrl& parsed)
{
    strServer = parsed.strServer;
    strFile = parsed.strFile;
    strUserName = parsed.strUserName;
    strPassword = parsed.strPassword;
    intPort = parsed.intPort;
    strFilePath = parsed.strFilePath;
    HTTPMODE = parsed.HTTPMODE;
    FTPMODE = parsed.FTPMODE;
}

void frmDownload::showURL(const QString& url)
{
    txtURL->setText(displayUrl(url));
}

void frmDownload::Load()
{
    if (loaded_)
        return;
    loaded_ = true;
    resetControls();
    skinSecondForm(this);
    if (auto* titleBar = platform::ui::Skin::skinnedWindow(this))
        connect(titleBar, &platform::ui::SkinnedWindow::buttonClicked, this, &frmDownload::Skin1_ButtonClicked,
            Qt::UniqueConnection);
}

void frmDownload::applySkinOnMe()
{
    Load();
    ApplySkinToControls(this, Skin1);
}

void frmDownload::Unload()
{
    if (loaded_)
        close();
}

void frmDownload::closeEvent(QCloseEvent* event)
{
    // A cancelled start never began a transfer, so there is nothing to stop and its row stays as it is.
    if (loaded_ && dl.blnStarted)
        StopDown();
    // The stall timer would tick for a window that is gone.
    tmrReconnect.setEnabled(false);
    Tray1.Show(false);
    loaded_ = false;
    inUse_ = false;
    event->accept();
}

bool frmDownload::isDownloadRunning() const
{
    // Stop, completion and a missing FTP file all turn Stop into Close.
    const bool ended = dl.blnStarted && cmdStop->text() == strCapClose;
    return inUse_ && !ended;
}

void frmDownload::beginNewDownload()
{
    tmrUpdate.stop();
    tmrUpdate2.stop();
    tmrTimeOut.stop();
    tmrReconnect.setEnabled(false);
    WSHead.close();
    for (auto* sockets : {&wsHTTP, &wsHTTP1, &wsFTPData})
        for (auto& socket : *sockets)
            if (socket)
                socket->close();
    wsFTPListen.close();
    dl = DownloadState{};
    intRecievedBytes = 0;
    intFileSize = 0;
    intTransferRate = 0;
    lstItem.reset();
    Tray1.Show(false);
    resetControls();
    inUse_ = true;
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
    tmrReconnect.setInterval(TimeResume);
    // Anything but overwrite or resume would write over an existing file from its start.
    const qint32 action = dl.intExistAction;
    if (action != overwrite && action != resume) {
        Unload();
        return;
    }
    if (action == overwrite && FileLenOk(strSaveTo) && !deleteTarget())
        return;
    if (FTPMODE)
        startFtp();
    else
        startHttp();
}

void frmDownload::startHttp()
{
    dl.blnSegResume.fill(dl.intExistAction == resume);
    dl.blnStarted = true;
    ConnectProbe();
    tmrTimeOut.start();
    dl.intTimeLeft = Timeout;
    cmdPause->setFocus();
    cmdOpen->hide();
    cmdGotoDir->hide();
    RefreshAll(this);
}

void frmDownload::startFtp()
{
    dl.lngSegPos[0] = 1;
    if (dl.intExistAction == resume && FileLenOk(strSaveTo)) {
        dl.lngSegStart[0] = std::max<qint64>(QFileInfo(strSaveTo).size() - Rollback, 0);
        dl.lngSegPos[0] = dl.lngSegStart[0] + 1;
        dl.blnKeepPositions = true;
    }
    dl.blnStarted = true;
    ConnectFTPControl();
    if (lstItem)
        lstItem->setCell(1, strSaveTo);
}

bool frmDownload::deleteTarget()
{
    QFile target(strSaveTo);
    if (target.remove())
        return true;
    platform::ui::messageBox(SetCaptionfromINI(QStringLiteral("11033"), QStringLiteral("Error was occurred."))
            + QStringLiteral("\r\n") + strSaveTo + QStringLiteral("\r\n") + target.errorString(),
        platform::ui::Buttons::Ok, platform::ui::Icon::Warning,
        SetCaptionfromINI(QStringLiteral("11035"), QStringLiteral("Error")), 0, this);
    Unload();
    return false;
}

void frmDownload::SetCaptions()
{
    strCapPause = SetCaptionfromINI(QStringLiteral("04012"), QStringLiteral("&Pause"));
    strCapResume = SetCaptionfromINI(QStringLiteral("04013"), QStringLiteral("&Resume"));
    strCapStop = SetCaptionfromINI(QStringLiteral("04014"), QStringLiteral("&Stop"));
    strCapClose = SetCaptionfromINI(QStringLiteral("04015"), QStringLiteral("&Close"));
    cmdPause->setText(strCapPause);
    cmdStop->setText(strCapStop);
    RefreshAll(this);
}

void frmDownload::CloseConnections()
{
    tmrUpdate2.stop();
    tmrUpdate.stop();
    lblTransferRate->setText(QStringLiteral("0 Bytes/Second"));
    // A probe reply arriving after a stop would start the transfer again.
    WSHead.close();
    // So would a segment reconnect still waiting for its delay.
    for (engine::HttpLink& link : dl.http.links)
        link.reconnectTicket = 0;
    for (auto* sockets : {&wsHTTP, &wsHTTP1})
        for (auto& socket : *sockets)
            if (socket)
                socket->close();
    if (FTPMODE) {
        for (auto& socket : wsFTPData)
            if (socket)
                socket->close();
        wsFTPListen.close();
        dl.intFileNum[0].reset();
    }
}

void frmDownload::ArrangeSegmentBars(int count)
{
    ProgressBar1->setVisible(count >= 2);
    const double width = double(segmentBarsWidth) / count;
    for (int i = 0; i < std::min<int>(count, int(PVProgressBar.size())); ++i) {
        QProgressBar* bar = PVProgressBar[i];
        bar->setGeometry(twips(width * i + segmentBarsLeft), segmentBarsTop, twips(int(width)), segmentBarHeight);
        bar->setValue(0);
        bar->show();
    }
    if (count == 1)
        lblPer->move(twips(singleBarPercentLeft), lblPer->y());
}

qint64 frmDownload::GetReceivedBytes() const
{
    return engine::receivedBytes(dl.bytSegCount, dl.lngSegStart, dl.lngSegPos);
}

bool frmDownload::isFileDownloaded() const
{
    return GetReceivedBytes() >= dl.lngContentLength;
}

void frmDownload::closeFiles()
{
    if (dl.bytSegCount == 0) {
        dl.intFileNum[0].reset();
        return;
    }
    for (int i = 0; i < dl.bytSegCount && i < int(dl.intFileNum.size()); ++i) {
        PVProgressBar[i]->setValue(PVProgressBar[i]->maximum());
        dl.intFileNum[i].reset();
    }
}

void frmDownload::cmdStop_Click()
{
    engine::frontEnd().setMovieVariable(QStringLiteral("_root.Connected"), QStringLiteral("0"));
    if (dl.intFTPState == 550 || cmdStop->text() == strCapClose || isFileDownloaded()) {
        Unload();
        return;
    }
    if (dl.bytSegCount != 0) {
        const engine::RowHandle item = lstItem;
        const auto answer = platform::ui::messageBox(
            SetCaptionfromINI(QStringLiteral("13021"),
                QStringLiteral("you will not be able to resume this file later(Segmented mode only), Stop?")),
            platform::ui::Buttons::YesNo, platform::ui::Icon::Question, {}, 0, this);
        if (answer != platform::ui::Answer::Yes)
            return;
        // While the question was open the download may have ended, or the window taken another.
        if (dl.run.completed || dl.run.failed || lstItem != item)
            return;
    }
    cmdPause->setText(strCapResume);
    cmdStop->setEnabled(false);
    RefreshAll(this);
    StopDown();
    if (lstItem)
        lstItem->setCell(5, SetCaptionfromINI(QStringLiteral("11055"), QStringLiteral("Paused/Stopped")));
}

void frmDownload::StopDown()
{
    CloseConnections();
    if (dl.lngContentLength > 0)
        ProgressBar1->setValue(int(intRecievedBytes * 100 / dl.lngContentLength));
    closeFiles();
    intTransferRate = 0;
    tmrTimeOut.stop();
    lblTimer->hide();
    intRecievedBytes = GetReceivedBytes();
    lblRecievedSize->setText(FormatSize(double(intRecievedBytes)));
    lblTransferRate->setText(QStringLiteral("0 Bytes/Second"));
    lblTimeRemaining->setText(FormatTime(0));
    lblStatus->setText(SetCaptionfromINI(QStringLiteral("11056"), QStringLiteral("Transfer Stopped")));
    if (lstItem)
        lstItem->setCell(4, lblRecievedSize->text());
    tmrUpdate.stop();
    tmrUpdate2.stop();
    cmdOpen->show();
    cmdPause->setEnabled(false);
    cmdGotoDir->show();
    cmdStop->setEnabled(true);
    cmdStop->setText(strCapClose);
    RefreshAll(this);
}

void frmDownload::cmdOpen_Click()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(strSaveTo));
}

void frmDownload::cmdGotoDir_Click()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(strSaveTo).absolutePath()));
}

void frmDownload::cmdHide_Click()
{
    Tray1.setTrayToolTip(windowTitle());
    hideToTray(*this, Tray1);
}

void frmDownload::Skin1_ButtonClicked(const QString& name)
{
    if (name == QLatin1String("Tray"))
        cmdHide_Click();
}

void frmDownload::Tray1_LeftClick()
{
    showNormal();
    Tray1.Show(false);
}

void frmDownload::cmdMore_Click()
{
    mnuMore->popup(cmdMore->mapToGlobal(QPoint(0, cmdMore->height())));
}

void frmDownload::interactdata_mnu_Click()
{
    frmServerData& window = frmServerData::instance();
    window.txtServerData->setPlainText(dl.strTranscript);
    window.show();
    window.raise();
}
