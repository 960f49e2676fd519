// One-level folder synchronisation between the folders the two panes show: plain files only,
// copied when the other side lacks them or when they differ by size or by date.

#include "ftpclient/commandrun.h"
#include "ftpclient/frmmain.h"
#include "ftpclient/ftpsettings.h"
#include "ftpclient/syncrules.h"
#include "ftpclient/waitcursor.h"
#include "platform/paths/paths.h"
#include "platform/ui/moviepanel.h"

#include <QFile>

namespace {

using namespace platform::ftpengine;

} // namespace

void frmMain::mnuDirSyncDown_Click()
{
    SyncLocalFromRemote();
}

void frmMain::mnuSyncDirUp_Click()
{
    SyncRemoteFromLocal();
}

std::optional<QString> frmMain::syncComparison(bool& bySize)
{
    const QString stored = ReadFtpSetting("DIR SYNC BY FILE SIZE", QStringLiteral("0"));
    const auto mode = SyncBySize(stored);
    if (!mode)
        return QStringLiteral("The value of \"DIR SYNC BY FILE SIZE\" is not a number: ") + stored;
    bySize = *mode;
    return std::nullopt;
}

std::optional<QList<LocalEntry>> frmMain::readSyncSides(const QString& localFolder, const QString& remoteFolder)
{
    FtpResult result = xFtp.ChangeFolder(remoteFolder);
    if (result.ok())
        result = xFtp.FolderItems(QString(), 0, m_colRemoteItems);
    if (!result.ok()) {
        DisplayMessage(QStringLiteral("Cannot read the contents of ") + remoteFolder + QStringLiteral(": ")
                       + result.description);
        return std::nullopt;
    }
    auto local = ReadLocalEntries(localFolder);
    if (!local)
        DisplayMessage(QStringLiteral("Cannot read the contents of ") + localFolder);
    return local;
}

void frmMain::SyncLocalFromRemote()
{
    if (!commandMayStart())
        return;
    const CommandRun running(m_commandRunning);
    {
        WaitCursor wait;
        SetAbortEnabled(true);
        if (const auto failure = SyncFolderDown(m_sCurrentLocalFolder, m_sCurrentRemoteFolder)) {
            Flash->SetVariable(platform::ui::MoviePanel::connectedVariable, QStringLiteral("0"));
            if (!failure->isEmpty())
                DisplayMessage(QStringLiteral("Error: ") + *failure);
        } else {
            UpdateAction(QStringLiteral("Local Directory Sync Complete"));
        }
    }
    SetAbortEnabled(false);
    RefreshRemoteList();
    RefreshLocalList();
    ResetProgress();
}

std::optional<QString> frmMain::SyncFolderDown(const QString& localFolder, const QString& remoteFolder)
{
    ResetProgress();
    bool bySize = false;
    if (const auto failure = syncComparison(bySize))
        return failure;
    const auto local = readSyncSides(localFolder, remoteFolder);
    if (!local)
        return std::nullopt;
    for (const FtpFolderItem& item : std::as_const(m_colRemoteItems)) {
        if (item.kind != entryFile || item.name == QLatin1String(".") || item.name == QLatin1String(".."))
            continue;
        const bool missing = MissingLocally(item, *local);
        const bool differs = RemoteFileDiffers(item, *local, bySize);
        if (!missing && !differs)
            continue;
        // A name from the server becomes a local path only when it stays inside the local folder.
        const auto target = platform::childPath(QFile::encodeName(localFolder).toStdString(),
                                                QFile::encodeName(item.name).toStdString());
        if (!target) {
            DisplayMessage(QStringLiteral("Skipped '") + item.name
                           + QStringLiteral("': the name cannot be a file name in the local folder."));
            continue;
        }
        const FtpResult result = xFtp.DownloadFile(item.name, 0, QFile::decodeName(QByteArray::fromStdString(target->string())));
        if (!result.ok()) {
            if (!result.description.isEmpty())
                DisplayMessage(result.description);
            return std::nullopt;
        }
    }
    return std::nullopt;
}

void frmMain::SyncRemoteFromLocal()
{
    if (!commandMayStart())
        return;
    const CommandRun running(m_commandRunning);
    {
        WaitCursor wait;
        SetAbortEnabled(true);
        CopyRemoteListToDelList();
        showDeleteCover(true);
        if (const auto failure = SyncFolderUp(m_sCurrentLocalFolder, m_sCurrentRemoteFolder)) {
            if (!failure->isEmpty())
                DisplayMessage(QStringLiteral("Error: ") + *failure);
        } else {
            UpdateAction(QStringLiteral("Remote Directory Sync Complete"));
        }
    }
    SetAbortEnabled(false);
    RefreshRemoteList();
    RefreshLocalList();
    showDeleteCover(false);
    ResetProgress();
}

std::optional<QString> frmMain::SyncFolderUp(const QString& localFolder, const QString& remoteFolder)
{
    ResetProgress();
    bool bySize = false;
    if (const auto failure = syncComparison(bySize))
        return failure;
    const auto local = readSyncSides(localFolder, remoteFolder);
    if (!local)
        return std::nullopt;
    for (const LocalEntry& entry : *local) {
        if (entry.folder)
            continue;
        const bool missing = MissingRemotely(entry.name, m_colRemoteItems);
        const bool differs = LocalFileDiffers(entry, m_colRemoteItems, bySize);
        if (!missing && !differs)
            continue;
        const FtpResult result = xFtp.UploadFile(localFolder + entry.name, 0, entry.name, false);
        if (!result.ok()) {
            if (!result.description.isEmpty())
                DisplayMessage(result.description);
            return std::nullopt;
        }
    }
    return std::nullopt;
}
