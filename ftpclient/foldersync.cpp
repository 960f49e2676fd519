/*
 * Compares one local folder with one remote folder and copies the plain files that are missing or
 * differ, downloading or uploading. Both directions run through synchronise: the comparison mode
 * is read from the stored setting, the remote folder is listed into the caller's remoteItems_
 * list, the local folder is read, and then the direction's copy loop runs. A failure to read
 * either side is logged through the host and ends the run with nullopt. Only an unreadable
 * comparison setting comes back as a message, and a copy loop stops at its first failed transfer.
 */
#include "ftpclient/foldersync.h"

#include "ftpclient/ftpsettings.h"
#include "ftpclient/operationhost.h"
#include "ftpclient/syncrules.h"
#include "ftpclient/remotepaths.h"

using namespace platform::ftpengine;

FolderSync::FolderSync(RemoteOperations& remote, OperationHost& host, QList<FtpFolderItem>& remoteItems)
    : remote_(remote), host_(host), remoteItems_(remoteItems)
{
}

// A message means the stored text is not a number, and bySize is left as it was; nullopt means
// bySize was set.
std::optional<QString> FolderSync::comparison(bool& bySize) const
{
    const QString stored = ReadFtpSetting(ftpsettings::DirSyncByFileSize);
    const auto mode = SyncBySize(stored);
    if (!mode)
        return QStringLiteral("The value of \"%1\" is not a number: ").arg(QLatin1String(ftpsettings::DirSyncByFileSize.name))
               + stored;
    bySize = *mode;
    return std::nullopt;
}

namespace {

// The remote folder's items into items and the local folder's entries; nullopt after a logged
// failure to read either.
std::optional<QList<LocalEntry>> readSides(RemoteOperations& remote, OperationHost& host, const QString& localFolder,
                                           const QString& remoteFolder, QList<FtpFolderItem>& items)
{
    // The remote folder becomes the server's current folder first, and the listing is then taken
    // from it with an empty name. items is filled in place.
    FtpResult result = remote.ChangeFolder(remoteFolder);
    if (result.ok())
        result = remote.FolderItems(QString(), 0, items);
    if (!result.ok()) {
        host.DisplayMessage(QStringLiteral("Cannot read the contents of ") + remoteFolder + QStringLiteral(": ")
                            + result.description);
        return std::nullopt;
    }
    // The local side is read only after the remote one succeeded; a failure here is logged without
    // a reason.
    auto local = ReadLocalEntries(localFolder);
    if (!local)
        host.DisplayMessage(QStringLiteral("Cannot read the contents of ") + localFolder);
    return local;
}

// Logs a failed copy (its description, when it has one); true when it failed.
bool copyFailed(OperationHost& host, const FtpResult& result)
{
    if (result.ok())
        return false;
    if (!result.description.isEmpty())
        host.DisplayMessage(result.description);
    return true;
}

} // namespace

std::optional<QString> FolderSync::SyncFolderDown(const QString& localFolder, const QString& remoteFolder)
{
    return synchronise(localFolder, remoteFolder, [&](const QList<LocalEntry>& local, bool bySize) {
        for (const FtpFolderItem& item : std::as_const(remoteItems_)) {
            // Only plain files are copied; the listing's "." and ".." entries are skipped.
            if (item.kind != entryFile || item.name == QLatin1String(".") || item.name == QLatin1String(".."))
                continue;
            const bool missing = MissingLocally(item, local);
            const bool differs = RemoteFileDiffers(item, local, bySize);
            if (!missing && !differs)
                continue;
            // A remote name with no local path is logged and skipped, and the loop goes on with
            // the next item.
            const auto path = LocalPathOfRemoteName(localFolder, item.name);
            if (!path) {
                host_.DisplayMessage(SkippedRemoteNameLine(item.name));
                continue;
            }
            // The first failed download ends the loop, so later files are not tried.
            if (copyFailed(host_, remote_.DownloadFile(item.name, 0, *path)))
                return;
        }
    });
}

std::optional<QString> FolderSync::SyncFolderUp(const QString& localFolder, const QString& remoteFolder)
{
    return synchronise(localFolder, remoteFolder, [&](const QList<LocalEntry>& local, bool bySize) {
        for (const LocalEntry& entry : local) {
            if (entry.folder)
                continue;
            const bool missing = MissingRemotely(entry.name, remoteItems_);
            const bool differs = LocalFileDiffers(entry, remoteItems_, bySize);
            if (!missing && !differs)
                continue;
            // The local path is the folder and the name joined directly, so localFolder must end
            // with "/".
            if (copyFailed(host_, remote_.UploadFile(localFolder + entry.name, 0, entry.name, false)))
                return;
        }
    });
}

std::optional<QString> FolderSync::synchronise(const QString& localFolder, const QString& remoteFolder,
                                               const std::function<void(const QList<LocalEntry>&, bool)>& copy)
{
    // Progress is reset before the run and again after a run that got past the comparison mode.
    host_.ResetProgress();
    bool bySize = false;
    if (const auto failure = comparison(bySize))
        return failure;
    if (const auto local = readSides(remote_, host_, localFolder, remoteFolder, remoteItems_))
        copy(*local, bySize);
    host_.ResetProgress();
    return std::nullopt;
}
