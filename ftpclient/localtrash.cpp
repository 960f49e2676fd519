/*
 * Moves local files to the desktop trash with QFile::moveToTrash and empties trash folders for
 * good. TrashFolders lists the candidate folders for the user's uid, and EmptyRecycleBin clears
 * the files, info and directorysizes of each of them through the platform removal helpers, passing
 * every removal the folder's base.
 */
#include "ftpclient/localtrash.h"

#include "platform/paths/removetree.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <unistd.h>

namespace {

std::filesystem::path fsPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

void keepFirst(std::error_code& first, std::error_code next)
{
    // Only the first real failure is kept; a missing entry is passed over, so a root that has no
    // trash folder does not count as a failure.
    if (!first && next && next != std::errc::no_such_file_or_directory)
        first = next;
}

} // namespace

std::optional<QString> SendToRecycleBin(const QString& path)
{
    // The trash of the data home is made inside it, which a fresh account may not have yet.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    QFile item(path);
    if (item.moveToTrash())
        return std::nullopt;
    return item.errorString();
}

QList<TrashFolder> TrashFolders(const QStringList& roots)
{
    QList<TrashFolder> folders{{QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                                QStringLiteral("Trash")}};
    // For uid 1000 and the root /media/usb this adds /media/usb/.Trash/1000 and
    // /media/usb/.Trash-1000, each as a trash below the base /media/usb.
    const QString uid = QString::number(getuid());
    for (const QString& root : roots) {
        folders.append({root, QStringLiteral(".Trash/") + uid});
        folders.append({root, QStringLiteral(".Trash-") + uid});
    }
    return folders;
}

std::optional<QString> EmptyRecycleBin(const QList<TrashFolder>& folders)
{
    std::error_code first;
    for (const TrashFolder& folder : folders) {
        const std::filesystem::path base = fsPath(folder.base);
        const std::filesystem::path trash = fsPath(folder.trash);
        keepFirst(first, platform::removeFolderContents(base, trash / "files"));
        keepFirst(first, platform::removeFolderContents(base, trash / "info"));
        keepFirst(first, platform::removeTree(base, trash / "directorysizes"));
    }
    if (!first)
        return std::nullopt;
    return QString::fromStdString(first.message());
}
