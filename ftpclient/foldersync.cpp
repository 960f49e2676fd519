#include "ftpclient/foldersync.h"

#include "ftpclient/ftpsettings.h"
#include "ftpclient/operationhost.h"
#include "ftpclient/syncrules.h"
#include "platform/paths/paths.h"

#include <QFile>

using namespace platform::ftpengine;

FolderSync::FolderSync(RemoteOperations& remote, OperationHost& host, QList<FtpFolderItem>& remoteItems)
    : remote_(remote), host_(host), remoteItems_(remoteItems)
{
}

std::optional<QString> FolderSync::comparison(bool& bySize) const
{
    const QString stored = ReadFtpSetting("DIR SYNC BY FILE SIZE", QStringLiteral("0"));
    const auto mode = SyncBySize(stored);
    if (!mode)
        return QStringLiteral("The value of \"DIR SYNC BY FILE SIZE\" is not a number: ") + stored;
    bySize = *mode;
    return std::nullopt;
}

namespace {

// The remote folder's items into items and the local folder's entries; nullopt after a logged
// failure to read either.
std::optional<QList<LocalEntry>> readSides(RemoteOperations& remote, OperationHost& host, const QString& localFolder,
                                           const QString& remoteFolder, QList<FtpFolderItem>& items)
{
    FtpResult result = remote.ChangeFolder(remoteFolder);
    if (result.ok())
        result = remote.FolderItems(QString(), 0, items);
    if (!result.ok()) {
        host.DisplayMessage(QStringLiteral("Cannot read the contents of ") + remoteFolder + QStringLiteral(": ")
                            + result.description);
        return std::nullopt;
    }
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
    host_.ResetProgress();
    bool bySize = false;
    if (const auto failure = comparison(bySize))
        return failure;
    const auto local = readSides(remote_, host_, localFolder, remoteFolder, remoteItems_);
    if (local) {
        for (const FtpFolderItem& item : std::as_const(remoteItems_)) {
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
                host_.DisplayMessage(QStringLiteral("Skipped '") + item.name
                                     + QStringLiteral("': the name cannot be a file name in the local folder."));
                continue;
            }
            const QString path = QFile::decodeName(QByteArray::fromStdString(target->string()));
            if (copyFailed(host_, remote_.DownloadFile(item.name, 0, path)))
                break;
        }
    }
    host_.ResetProgress();
    return std::nullopt;
}

std::optional<QString> FolderSync::SyncFolderUp(const QString& localFolder, const QString& remoteFolder)
{
    host_.ResetProgress();
    bool bySize = false;
    if (const auto failure = comparison(bySize))
        return failure;
    const auto local = readSides(remote_, host_, localFolder, remoteFolder, remoteItems_);
    if (local) {
        for (const LocalEntry& entry : *local) {
            if (entry.folder)
                continue;
            const bool missing = MissingRemotely(entry.name, remoteItems_);
            const bool differs = LocalFileDiffers(entry, remoteItems_, bySize);
            if (!missing && !differs)
                continue;
            if (copyFailed(host_, remote_.UploadFile(localFolder + entry.name, 0, entry.name, false)))
                break;
        }
    }
    host_.ResetProgress();
    return std::nullopt;
}
