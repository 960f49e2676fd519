/*
 * Builds and drives the FTP client's main window. The constructor lays out a fixed-size stage
 * holding the movie panel, the quick-connect, list and log panels, the status line and progress
 * bar, the skin, the timers and the tray, and wires the engine's signals. Form_Load then loads the
 * splash, skin, movie and settings and lists the home folder. runCommand wraps each FTP operation:
 * it refuses while another is running, shows a wait cursor and enables Abort as the frame asks,
 * reports the outcome and refreshes panes. Shutdown during an operation is deferred:
 * endAfterOperation stops the engine and closes questions, and endWhenUnwound polls every 20 ms
 * until nothing runs, then calls the stored ending.
 */
#include "ftpclient/frmmain.h"

#include "ftpclient/clslocalpaths.h"
#include "ftpclient/commandrun.h"
#include "ftpclient/filelistview.h"
#include "ftpclient/frmconnectioninfo.h"
#include "ftpclient/frmexist.h"
#include "ftpclient/frmfindfiles.h"
#include "ftpclient/frminputdlg.h"
#include "ftpclient/frmoptions.h"
#include "ftpclient/frmremotechangemode.h"
#include "ftpclient/ftpglobals.h"
#include "ftpclient/ftpicons.h"
#include "ftpclient/ftpmovie.h"
#include "ftpclient/ftpsettings.h"
#include "ftpclient/ftpskinning.h"
#include "ftpclient/loghousekeeping.h"
#include "ftpclient/siteprofile.h"
#include "ftpclient/transferrules.h"
#include "ftpclient/waitcursor.h"
#include "platform/ui/moviepanel.h"
#include "platform/ui/skin.h"
#include "shared/hook.h"
#include "shared/skinning.h"
#include "shared/tray.h"
#include "shared/utilities.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QWindow>

#include <chrono>

namespace {

// The client area under the menu bar: the movie less the 22 units above it.
constexpr QSize StageSize{630, 590 + FtpMovieTop};
constexpr QRect QuickConnectGeometry{20, 170, 580, 92};
constexpr QRect MainListsGeometry{20, 265, 580, 170};
// Same rectangle as the log: the command box and the log occupy one place and are shown
// alternately.
constexpr QRect CustomCommandGeometry{20, 435, 580, 80};
constexpr QRect LogGeometry{20, 435, 580, 80};
constexpr QRect StatusGeometry{20, 521, 440, 20};
constexpr QRect ProgressGeometry{470, 523, 130, 16};

} // namespace

frmMain::frmMain(std::unique_ptr<platform::ui::TrayBackend> trayBackend, QWidget* parent) : QMainWindow(parent)
{
    createControls(std::move(trayBackend));
    createMenus();
    connectEngine();
}

frmMain::~frmMain() = default;

void frmMain::createControls(std::unique_ptr<platform::ui::TrayBackend> trayBackend)
{
    setWindowIcon(ftpProgramIcon());
    auto* stage = new QWidget(this);
    stage->setFixedSize(StageSize);
    setCentralWidget(stage);

    // Stays hidden until Form_Load has loaded the movie and placed it.
    Flash = new platform::ui::MoviePanel(stage);
    Flash->hide();
    buildFtpMovie(*Flash);
    connect(Flash, &platform::ui::MoviePanel::FSCommand, this, &frmMain::Flash_FSCommand);

    createQuickConnectPanel(stage);
    createListsPanel(stage);
    createLogPanels(stage);

    lblStatus = new QLabel(stage);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setGeometry(StatusGeometry);
    prgStatus = new QProgressBar(stage);
    prgStatus->setObjectName(QStringLiteral("prgStatus"));
    prgStatus->setGeometry(ProgressGeometry);
    // The bar shows a percentage from 0 to 100, without text.
    prgStatus->setRange(0, 100);
    prgStatus->setTextVisible(false);

    Skin1 = new platform::ui::Skin(this);
    // The refresh timer ticks every 500 ms. The ending timer polls every 20 ms for an operation to
    // unwind.
    tmrRefresh.setInterval(500);
    connect(&tmrRefresh, &QTimer::timeout, this, &frmMain::tmrRefresh_Timer);
    endingTimer_.setInterval(20);
    connect(&endingTimer_, &QTimer::timeout, this, &frmMain::endWhenUnwound);

    // With an injected backend, the tray also receives steady_clock::now as its clock; otherwise
    // it uses its default construction.
    Tray1 = trayBackend ? new Tray(std::move(trayBackend), std::chrono::steady_clock::now, this) : new Tray(this);
    Tray1->setTrayImage(ftpProgramIcon());
    connect(Tray1, &Tray::LeftClick, this, &frmMain::Tray1_LeftClick);
    connect(Tray1, &Tray::RightClick, this, &frmMain::Tray1_RightClick);
}

void frmMain::connectEngine()
{
    connect(&xFtp, &platform::ftpengine::FtpControl::LogLine, this, &frmMain::xFtp_LogLine);
    connect(&xFtp, &platform::ftpengine::FtpControl::Disconnected, this, &frmMain::xFtp_Disconnected);
    connect(&xFtp, &platform::ftpengine::FtpControl::ListingEntry, this, &frmMain::xFtp_ListingEntry);
    // The answer is written through the reference, so these run as direct calls.
    connect(&xFtp, &platform::ftpengine::FtpControl::AccountNeeded, this, &frmMain::xFtp_AccountNeeded,
            Qt::DirectConnection);
    connect(&xFtp, &platform::ftpengine::FtpControl::PasswordRetry, this, &frmMain::xFtp_PasswordRetry,
            Qt::DirectConnection);
    connect(&xFtp, &platform::ftpengine::FtpControl::LocalFileExists, this, &frmMain::xFtp_LocalFileExists,
            Qt::DirectConnection);
    connect(&xFtp, &platform::ftpengine::FtpControl::TransferProgress, this, &frmMain::xFtp_TransferProgress);
    connect(&xFtp, &platform::ftpengine::FtpControl::ReceivingFile, this, &frmMain::xFtp_ReceivingFile);
    connect(&xFtp, &platform::ftpengine::FtpControl::SendingFile, this, &frmMain::xFtp_SendingFile);
    connect(&xFtp, &platform::ftpengine::FtpControl::ScanningFolder, this, &frmMain::xFtp_ScanningFolder);
    connect(&xFtp, &platform::ftpengine::FtpControl::FileSkipped, this, &frmMain::xFtp_FileSkipped);
    connect(&xFtp, &platform::ftpengine::FtpControl::OperationResult, this, &frmMain::xFtp_OperationResult);
}

// Called from Form_Load, because m_xLocalPaths is only created there.
void frmMain::connectLister()
{
    connect(m_xLocalPaths.get(), &clsLocalPaths::UpdateLocalEntry, this, &frmMain::m_xLocalPaths_UpdateLocalEntry);
    connect(m_xLocalPaths.get(), &clsLocalPaths::AddToLocalPaths, this, &frmMain::m_xLocalPaths_AddToLocalPaths);
    connect(m_xLocalPaths.get(), &clsLocalPaths::LogicalDriveFound, this,
            &frmMain::m_xLocalPaths_LogicalDriveFound);
}

void frmMain::Form_Load()
{
    // The splash covers the loading steps below and is closed near the end.
    Splash1.setFile(GetAppFilePath(QStringLiteral("Gruntow.spl")));
    Splash1.show();

    // The local lister reports its messages through the log.
    m_xLocalPaths = std::make_unique<clsLocalPaths>([this](const QString& line) { DisplayMessage(line); });
    connectLister();

    Skin1->loadSkin(GetAppFilePath(QStringLiteral("Plemmet.skn")));
    ApplyFtpSkinToControls(this, *Skin1);
    SkinForm(this);

    // The movie is placed and lowered behind the panels before it is loaded.
    Flash->setGeometry(FtpMovieGeometry);
    Flash->lower();
    Flash->LoadMovie(0, GetAppFilePath(QStringLiteral("Plemmet.swf")));
    Skin1->applySkin(this, QStringLiteral("Main"));

    QCoreApplication::setApplicationName(ApplicationTitle);
    setWindowTitle(ApplicationTitle);
    Tray1->setTrayToolTip(ApplicationTitle);

    frameQuickConnect->setGeometry(QuickConnectGeometry);
    FrameMainLists->setGeometry(MainListsGeometry);
    frameCustomCommand->setGeometry(CustomCommandGeometry);
    frameLog->setGeometry(LogGeometry);

    Flash->SetVariable(platform::ui::MoviePanel::programVariable, QStringLiteral("FTP"));

    CleanUpLogAtStartup();

    FtpLanguageFile = ReadFtpSetting(ftpsettings::Language);
    LoadAutoTypes();

    UpdateLocalCommands();
    UpdateRemoteCommands();
    SetConnectedState(false);
    SetAbortEnabled(false);

    m_xLocalPaths->RetrieveLogicalDrives();
    // Browsing starts in the user's home folder.
    m_sCurrentLocalFolder = AddBackslash(QDir::homePath());
    cboLocalPath->setEditText(m_sCurrentLocalFolder);
    listLocalFolder();

    ResetProgress();
    lstDel->hide();
    cmbDel->hide();

    // The log and the command box share their place: the log shows, the command box waits
    // hidden behind it until it is called for.
    cmdCloseCommand_Click();

    // Transfer mode follows the Auto option as the skin and settings left it.
    m_bAutoMode = optAuto->isChecked();

    Tray1->Show(true);
    Flash->setVisible(true);
    Splash1.close();

    // The movie panel is the player's window: keep the right button's menu away from it.
    HookWindow(Flash, true);
}

void frmMain::Form_Unload()
{
    // Disconnecting pumps events; a second road to shutdown meanwhile must not run it again.
    if (unloading_ || unloaded_ || endAfterOperation(&frmMain::Form_Unload))
        return;
    // Set before anything that pumps events, so the first check above stops any second shutdown.
    unloading_ = true;
    tmrRefresh.stop();
    // Visible modal dialogs are closed before their owners are deleted.
    closeQuestions();
    if (m_findFiles) {
        m_findFiles->stop();
        m_findFiles->close();
    }
    // Unloading the file-exists and permission windows stores their places.
    delete m_exist;
    delete m_remoteChangeMode;
    // The input dialog is found by type among direct children. When there is none, the pointer is
    // null and delete does nothing.
    delete findChild<frmInputDlg*>(QString(), Qt::FindDirectChildrenOnly);
    DisconnectFromServer();
    m_xLocalPaths.reset();
    Tray1->Show(false);
    // Marked unloaded before hiding and emitting, so any shutdown request triggered by these steps
    // returns early.
    unloaded_ = true;
    hide();
    emit Unloaded();
}

bool frmMain::operationRunning() const
{
    return m_commandRunning || xFtp.callInProgress();
}

// Returns true when the ending is deferred, either because one is already pending, in which case
// the first request wins, or because an operation is running. False tells the caller to proceed
// now.
bool frmMain::endAfterOperation(void (frmMain::*ending)())
{
    if (pendingEnding_)
        return true;
    if (!operationRunning())
        return false;
    pendingEnding_ = ending;
    // Stopped at once; what the operation would still send goes nowhere.
    xFtp.shutDown();
    closeQuestions();
    endingTimer_.start();
    return true;
}

// The stored ending is cleared by std::exchange before it is called. When it calls
// endAfterOperation again, nothing is pending and no operation runs, so it goes ahead.
void frmMain::endWhenUnwound()
{
    if (operationRunning()) {
        // A question the operation asks on its way out is closed too.
        closeQuestions();
        return;
    }
    endingTimer_.stop();
    (this->*std::exchange(pendingEnding_, nullptr))();
}

// Rejecting each visible modal dialog makes its exec return, which lets the operation that opened
// it unwind. The options window is closed through its own Unload.
void frmMain::closeQuestions()
{
    if (m_options)
        m_options->Unload();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isModal() && dialog->isVisible())
            dialog->reject();
    }
}

// The event is accepted even when Form_Unload only scheduled the ending.
void frmMain::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    event->accept();
}

void frmMain::SkinForm(QWidget* frm)
{
    SkinFormControls(frm, *Skin1);
}

// A path already listed is only shown as the edit text; a new one is appended and selected.
void frmMain::AddPathToComboBox(const QString& sPathToAdd, QComboBox* CB)
{
    if (ComboContainsPath(sPathToAdd, CB)) {
        CB->setEditText(sPathToAdd);
        return;
    }
    CB->addItem(sPathToAdd);
    CB->setCurrentIndex(CB->count() - 1);
}

bool frmMain::ComboContainsPath(const QString& path, const QComboBox* box) const
{
    // Local folders are Linux paths, where letter case tells folders apart.
    const Qt::CaseSensitivity sensitivity = box == cboLocalPath ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Remote combos compare case-insensitively, so "/Pub" and "/pub" count as the same entry
    // there.
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemText(i).compare(path, sensitivity) == 0)
            return true;
    }
    return false;
}

int frmMain::CountSelectedItems(const FileListView* list)
{
    return list->selectedCount();
}

frmRemoteChangeMode* frmMain::remoteChangeMode()
{
    if (!m_remoteChangeMode)
        m_remoteChangeMode = new frmRemoteChangeMode(*Skin1, this);
    return m_remoteChangeMode;
}

// The argument is cut in place, and a copy of the result is returned too.
QString frmMain::StripNulls(QString& OriginalStr)
{
    OriginalStr = CutAtNul(OriginalStr);
    return OriginalStr;
}

void frmMain::LoadAutoTypes()
{
    AutoTypes = SplitAutoTypes(ReadFtpSetting(ftpsettings::AutoModeTypes));
}

void frmMain::SetAbortEnabled(bool enabled)
{
    cmdAbort->setEnabled(enabled);
}

// Any engine state other than not connected or idle counts as busy.
bool frmMain::engineBusy() const
{
    const int state = xFtp.EngineState();
    return state != platform::ftpengine::engineNotConnected && state != platform::ftpengine::engineIdle;
}

frmMain::FtpResult frmMain::runCommand(const CommandFrame& frame, const std::function<FtpResult()>& work)
{
    // Refused before the frame's cursor, Abort button or refresh take effect; the caller gets
    // busyError.
    if (m_commandRunning || engineBusy()) {
        StatusBarInfo(QStringLiteral("Another operation is running."));
        return {platform::ftpengine::busyError, QStringLiteral("Another operation is running.")};
    }
    const CommandRun running(m_commandRunning);
    FtpResult result;
    {
        std::optional<WaitCursor> wait;
        if (frame.hourglass)
            wait.emplace();
        if (frame.abortable)
            SetAbortEnabled(true);
        result = work();
        reportOutcome(frame, result);
        if (frame.resetProgress)
            ResetProgress();
        if (frame.abortable)
            SetAbortEnabled(false);
    }
    // Ending, there is nothing more to show.
    if (ending())
        return result;
    if (frame.refresh & CommandFrame::RemotePane)
        RefreshRemoteList();
    if (frame.refresh & CommandFrame::LocalPane)
        RefreshLocalList();
    return result;
}

// Success logs the frame's done text. An abort with its own log text shows that log and status.
// Any other failure logs errorLog followed by the engine's description; with
// quietWithoutDescription set and no description, nothing is logged, though errorStatus is still
// shown.
void frmMain::reportOutcome(const CommandFrame& frame, const FtpResult& result)
{
    if (result.ok()) {
        if (!frame.done.isEmpty())
            UpdateAction(frame.done);
        return;
    }
    if (result.code == platform::ftpengine::abortedError && !frame.abortedLog.isEmpty()) {
        DisplayMessage(frame.abortedLog);
        StatusBarInfo(frame.abortedStatus);
        return;
    }
    if (!frame.errorLog.isEmpty() && !(frame.quietWithoutDescription && result.description.isEmpty()))
        DisplayMessage(frame.errorLog + result.description);
    if (!frame.errorStatus.isEmpty())
        StatusBarInfo(frame.errorStatus);
}

void frmMain::DragWindow()
{
    // The window manager moves the window. No handle exists before the window is first shown, and
    // then nothing happens.
    if (QWindow* handle = windowHandle())
        handle->startSystemMove();
}

void frmMain::Tray1_LeftClick()
{
    showNormal();
    raise();
    activateWindow();
}

void frmMain::Tray1_RightClick()
{
    // The tray menu opens at the mouse position.
    mnuPopup->popup(QCursor::pos());
}

// Restores the normal view: the log is shown and the command box is hidden behind it.
void frmMain::cmdCloseCommand_Click()
{
    frameQuickConnect->show();
    FrameMainLists->show();
    frameLog->show();
    frameCustomCommand->hide();
}
