// One-level folder synchronisation (FolderSync) between the folders the two panes show.

#include "ftpclient/frmmain.h"
#include "ftpclient/foldersync.h"
#include "platform/ui/moviepanel.h"

void frmMain::mnuDirSyncDown_Click()
{
    SyncLocalFromRemote();
}

void frmMain::mnuSyncDirUp_Click()
{
    SyncRemoteFromLocal();
}

namespace {

// Both directions: the Abort command on; a failure that is not the synchronisation's own
// logged with "Error: "; both panes listed again.
CommandFrame syncFrame(const QString& done)
{
    return {.abortable = true,
            .done = done,
            .errorLog = QStringLiteral("Error: "),
            .quietWithoutDescription = true,
            .resetProgress = true,
            .refresh = CommandFrame::BothPanes};
}

platform::ftpengine::FtpResult outcomeOf(const std::optional<QString>& failure)
{
    if (failure)
        return {platform::ftpengine::protocolError, *failure};
    return {};
}

} // namespace

void frmMain::SyncLocalFromRemote()
{
    const FtpResult result = runCommand(syncFrame(QStringLiteral("Local Directory Sync Complete")), [this] {
        return outcomeOf(FolderSync(xFtp, *this, m_colRemoteItems).SyncFolderDown(m_sCurrentLocalFolder,
                                                                                   m_sCurrentRemoteFolder));
    });
    if (result.code == platform::ftpengine::protocolError)
        Flash->SetVariable(platform::ui::MoviePanel::connectedVariable, QStringLiteral("0"));
}

void frmMain::SyncRemoteFromLocal()
{
    runCommand(syncFrame(QStringLiteral("Remote Directory Sync Complete")), [this] {
        // The remote pane keeps showing the old list while the engine works, until it is listed again.
        CopyRemoteListToDelList();
        showDeleteCover(true);
        return outcomeOf(
            FolderSync(xFtp, *this, m_colRemoteItems).SyncFolderUp(m_sCurrentLocalFolder, m_sCurrentRemoteFolder));
    });
    showDeleteCover(false);
}
