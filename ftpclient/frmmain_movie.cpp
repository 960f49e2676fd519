// The interface movie's commands, the hand-over to the download manager, the help file and the
// about page.

#include "ftpclient/clslocalpaths.h"
#include "ftpclient/filelistview.h"
#include "ftpclient/frmmain.h"
#include "ftpclient/frmoptions.h"
#include "platform/ui/moviepanel.h"
#include "shared/tray.h"
#include "shared/utilities.h"

#include <QDesktopServices>
#include <QGroupBox>
#include <QHash>
#include <QProcess>
#include <QUrl>

#include <functional>

// The second argument is ignored. The table is built once, on the first call, as a function-local
// static. Its lambdas take the window as a parameter instead of capturing this, so the one table
// serves whichever frmMain calls. "IDC_FS_Chmod" and "IDC_FS_FTPCommands" are known names with
// empty handlers. The B and C panel entries both touch frameLog, so "IDC_FS_HideC" after
// "IDC_FS_ShowB" hides the log again while the lists stay shown.
void frmMain::Flash_FSCommand(const QString& command, const QString&)
{
    // Each command runs its handler directly, whatever the enabled state of the menu entry or
    // button it stands for; names compare exactly, and what is not here does nothing.
    using Action = std::function<void(frmMain&)>;
    static const QHash<QString, Action> commands = {
        {QStringLiteral("IDC_FS_tray"), [](frmMain& w) { hideToTray(w, *w.Tray1); }},
        {QStringLiteral("IDC_FS_minimize"), [](frmMain& w) { w.showMinimized(); }},
        {QStringLiteral("IDC_FS_close"), [](frmMain& w) { w.Form_Unload(); }},
        {QStringLiteral("IDC_FS_drag"), [](frmMain& w) { w.DragWindow(); }},
        {QStringLiteral("IDC_FS_launchZq"), [](frmMain& w) { w.LaunchDownloadManager(); }},
        {QStringLiteral("IDC_FS_LocalUpLevel"), [](frmMain& w) { w.cmdUpLocal_Click(); }},
        {QStringLiteral("IDC_FS_LocalRefresh"), [](frmMain& w) { w.mnuLocalRefresh_Click(); }},
        {QStringLiteral("IDC_FS_Upload"), [](frmMain& w) { w.UploadSelectedItems(); }},
        {QStringLiteral("IDC_FS_RemoteUpLevel"), [](frmMain& w) { w.cmdUpFtp_Click(); }},
        {QStringLiteral("IDC_FS_RemoteRefresh"), [](frmMain& w) { w.mnuRemoteRefresh_Click(); }},
        {QStringLiteral("IDC_FS_Download"), [](frmMain& w) { w.DownloadSelectedItems(); }},
        {QStringLiteral("IDC_FS_LocalLargeIcons"), [](frmMain& w) { w.lstLocalFileList->setView(FileListView::BigIcons); }},
        {QStringLiteral("IDC_FS_LocalSmallIcons"), [](frmMain& w) { w.lstLocalFileList->setView(FileListView::SmallIcons); }},
        {QStringLiteral("IDC_FS_LocalListIcons"), [](frmMain& w) { w.lstLocalFileList->setView(FileListView::List); }},
        {QStringLiteral("IDC_FS_LocalDetailsIcons"), [](frmMain& w) { w.lstLocalFileList->setView(FileListView::Report); }},
        {QStringLiteral("IDC_FS_RemoteLargeIcons"), [](frmMain& w) { w.lstRemoteFileList->setView(FileListView::BigIcons); }},
        {QStringLiteral("IDC_FS_RemoteSmallIcons"), [](frmMain& w) { w.lstRemoteFileList->setView(FileListView::SmallIcons); }},
        {QStringLiteral("IDC_FS_RemoteListIcons"), [](frmMain& w) { w.lstRemoteFileList->setView(FileListView::List); }},
        {QStringLiteral("IDC_FS_RemoteDetailsIcons"), [](frmMain& w) { w.lstRemoteFileList->setView(FileListView::Report); }},
        {QStringLiteral("IDC_FS_ShowA"), [](frmMain& w) { w.frameQuickConnect->show(); }},
        {QStringLiteral("IDC_FS_ShowB"), [](frmMain& w) { w.FrameMainLists->show(); w.frameLog->show(); }},
        {QStringLiteral("IDC_FS_ShowC"), [](frmMain& w) { w.frameLog->show(); w.frameCustomCommand->show(); }},
        {QStringLiteral("IDC_FS_HideA"), [](frmMain& w) { w.frameQuickConnect->hide(); }},
        {QStringLiteral("IDC_FS_HideB"), [](frmMain& w) { w.FrameMainLists->hide(); w.frameLog->hide(); }},
        {QStringLiteral("IDC_FS_HideC"), [](frmMain& w) { w.frameLog->hide(); w.frameCustomCommand->hide(); }},
        {QStringLiteral("IDC_FS_Connect"), [](frmMain& w) { w.ConnectWithProfile(); }},
        {QStringLiteral("IDC_FS_Disconnect"), [](frmMain& w) { w.DisconnectFromServer(); }},
        {QStringLiteral("IDC_FS_Reconnect"), [](frmMain& w) { w.cmdQConnect_Click(); }},
        {QStringLiteral("IDC_FS_Abort"), [](frmMain& w) { w.Abort(); }},
        {QStringLiteral("IDC_FS_OpenFile"), [](frmMain& w) { w.mnuOpenFile_Click(); }},
        {QStringLiteral("IDC_FS_LDirSynchronize"), [](frmMain& w) { w.mnuSyncDirUp_Click(); }},
        {QStringLiteral("IDC_FS_Erase"), [](frmMain& w) { w.mnuErase_Click(); }},
        {QStringLiteral("IDC_FS_LDelete"), [](frmMain& w) { w.mnuRecycle_Click(); }},
        {QStringLiteral("IDC_FS_LRename"), [](frmMain& w) { w.mnuLocalRename_Click(); }},
        {QStringLiteral("IDC_FS_LCreateFolder"), [](frmMain& w) { w.mnuLocalCreateFolder_Click(); }},
        {QStringLiteral("IDC_FS_FindFile"), [](frmMain& w) { w.mnuFindFiles_Click(); }},
        {QStringLiteral("IDC_FS_Properties"), [](frmMain& w) { w.mnuProperties_Click(); }},
        {QStringLiteral("IDC_FS_LDirFilters"), [](frmMain& w) { w.mnuLocalDefineTypes_Click(); }},
        {QStringLiteral("IDC_FS_RDirSynchronize"), [](frmMain& w) { w.mnuDirSyncDown_Click(); }},
        {QStringLiteral("IDC_FS_FileReceive"), [](frmMain& w) { w.mnuManualReceive_Click(); }},
        {QStringLiteral("IDC_FS_ManualSend"), [](frmMain& w) { w.mnuManualSend_Click(); }},
        {QStringLiteral("IDC_FS_RDelete"), [](frmMain& w) { w.DeleteSelectedRemoteItems(); }},
        {QStringLiteral("IDC_FS_RRename"), [](frmMain& w) { w.RenameSelectedRemoteFile(); }},
        {QStringLiteral("IDC_FS_RCreateFolder"), [](frmMain& w) { w.CreateRemoteFolderPrompt(); }},
        {QStringLiteral("IDC_FS_MoveFileFolder"), [](frmMain& w) { w.MoveSelectedRemoteItems(); }},
        {QStringLiteral("IDC_FS_GoToRemoteDir"), [](frmMain& w) { w.mnuGoToRemoteDirectory_Click(); }},
        {QStringLiteral("IDC_FS_Chmod"), [](frmMain&) {}},
        {QStringLiteral("IDC_FS_RDirFilters"), [](frmMain& w) { w.mnuRemoteDefineTypes_Click(); }},
        {QStringLiteral("IDC_FS_CustomCommand"), [](frmMain& w) { w.mnuSendCustomCommand_Click(); }},
        {QStringLiteral("IDC_FS_FTPCommands"), [](frmMain&) {}},
        {QStringLiteral("IDC_FS_ClearLog"), [](frmMain& w) { w.mnuClearLog_Click(); }},
        {QStringLiteral("IDC_FS_Recycle"), [](frmMain& w) { w.mnuEmptyRecycleBin_Click(); }},
        {QStringLiteral("IDC_FS_options"), [](frmMain& w) { w.mnuOptions_Click(); }},
        {QStringLiteral("IDC_FS_UserGuide"), [](frmMain& w) { w.mnuUserGuide_Click(); }},
        {QStringLiteral("IDC_FS_about"), [](frmMain& w) { w.mnuAboutUs_Click(); }},
        {QStringLiteral("IDC_FS_closeAbout"), [](frmMain& w) { w.closeAbout(); }},
    };
    // The lookup is an exact, case-sensitive match on the whole command string.
    const auto action = commands.constFind(command);
    if (action != commands.constEnd())
        (*action)(*this);
}

// Returns at once if an unload has started or finished, or if endAfterOperation, given this same
// method, returns true.
void frmMain::LaunchDownloadManager()
{
    if (unloading_ || unloaded_ || endAfterOperation(&frmMain::LaunchDownloadManager))
        return;
    // unloading_ is set before anything else, so a call that arrives again while the disconnect
    // below runs stops at the guard.
    unloading_ = true;
    DisconnectFromServer();
    // The local-path helper is released here, before the window hides and Unloaded is emitted.
    m_xLocalPaths.reset();
    Tray1->Show(false);
    // Started by its path, without a shell; the client ends whether or not it started.
    QProcess::startDetached(GetAppFilePath(QStringLiteral("Harlune")), {});
    // unloaded_ is set only after the external program has been started, so the guard above covers
    // both halves of the sequence.
    unloaded_ = true;
    hide();
    emit Unloaded();
}

void frmMain::mnuOptions_Click()
{
    // The dialog lives on the stack and is modal; it exists only until exec returns.
    frmOptions options(*Skin1, this);
    // m_options is set before exec, so code that runs while the dialog is open can reach the
    // dialog through it.
    m_options = &options;
    options.exec();
}

void frmMain::mnuUserGuide_Click()
{
    // The help file is found through GetAppFilePath and opened with the desktop's default handler.
    QDesktopServices::openUrl(QUrl::fromLocalFile(GetAppFilePath(QStringLiteral("Quillet.chm"))));
}

void frmMain::mnuAboutUs_Click()
{
    // All four frames are hidden while the about page shows.
    for (QGroupBox* frame : {frameQuickConnect, FrameMainLists, frameLog, frameCustomCommand})
        frame->hide();
    Flash->showAboutPage(true);
}

// Only three frames come back; frameCustomCommand stays hidden after the about page closes, even
// if it was shown before.
void frmMain::closeAbout()
{
    Flash->showAboutPage(false);
    frameQuickConnect->show();
    FrameMainLists->show();
    frameLog->show();
}
