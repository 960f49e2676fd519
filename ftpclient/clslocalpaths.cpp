#include "ftpclient/clslocalpaths.h"

#include "ftpclient/wildcard.h"
#include "platform/paths/owneddir.h"
#include "platform/ui/prompter.h"

#include <QFile>
#include <QStorageInfo>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::OwnedDir;
using platform::ui::Buttons;
using platform::ui::Icon;

qint16 attributesOf(const QString& name, const struct stat& info)
{
    qint16 attributes = 0;
    if (!(info.st_mode & S_IWUSR))
        attributes |= clsLocalPaths::attrReadOnly;
    if (name.startsWith(u'.'))
        attributes |= clsLocalPaths::attrHidden;
    if (S_ISDIR(info.st_mode))
        attributes |= clsLocalPaths::attrFolder;
    else if (S_ISREG(info.st_mode))
        attributes |= clsLocalPaths::attrArchive;
    else
        attributes |= clsLocalPaths::attrSystem;
    return attributes;
}

QDateTime modifiedOf(const struct stat& info)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000);
}

// File systems that hold the user's files: those on a block device or a network share, not the
// kernel's own (proc, sysfs, tmpfs and the like) nor read-only images of packages.
bool holdsUserFiles(const QStorageInfo& volume)
{
    const QByteArray type = volume.fileSystemType();
    if (type == "squashfs" || type == "overlay")
        return false;
    const QByteArray device = volume.device();
    return device.startsWith("/dev/") || type.startsWith("nfs") || type == "cifs" || type == "smb3"
           || type.startsWith("fuse.");
}

// The failure notice of a single-item operation; false, for the operation to return.
bool notice(const QString& text)
{
    platform::ui::messageBox(text, Buttons::OkCancel, Icon::Critical, QStringLiteral("FTP Client[Notice]"));
    return false;
}

bool renameWithoutReplacing(const QByteArray& from, const QByteArray& to)
{
    if (renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: refuse an existing target ourselves.
    struct stat existing {};
    if (lstat(to.constData(), &existing) == 0)
        return false;
    return std::rename(from.constData(), to.constData()) == 0;
}

} // namespace

QStringList FolderRoots()
{
    QStringList roots{QStringLiteral("/")};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        if (root == QLatin1String("/") || !holdsUserFiles(volume))
            continue;
        // A file mounted over a file (as containers do) is no folder root.
        struct stat info {};
        if (stat(QFile::encodeName(root).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
            continue;
        const QString folder = root.endsWith(u'/') ? root : root + u'/';
        if (!roots.contains(folder))
            roots << folder;
    }
    return roots;
}

clsLocalPaths::clsLocalPaths(std::function<void(const QString&)> displayMessage, QObject* parent)
    : QObject(parent), displayMessage_(std::move(displayMessage))
{
}

void clsLocalPaths::RetrieveLocalFolderContents(const QString& sPath)
{
    scan(sPath, QStringLiteral("*"), false);
}

void clsLocalPaths::RetrieveDefinedLocalFolderContents(const QString& sPath, const QString& definedType)
{
    scan(sPath, definedType, true);
}

void clsLocalPaths::scan(const QString& sPath, const QString& mask, bool definedScan)
{
    OwnedDir dir(opendir(QFile::encodeName(sPath).constData()));
    if (!dir.get()) {
        cannotRead(sPath, definedScan);
        return;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir.get());
        if (!entry) {
            if (errno != 0) {
                cannotRead(sPath, definedScan);
                return;
            }
            break;
        }
        const QByteArray rawName(entry->d_name);
        if (rawName == "." || rawName == "..")
            continue;
        const QString name = QFile::decodeName(rawName);
        if (!MatchesMask(name, mask))
            continue;
        struct stat info {};
        if (fstatat(dirfd(dir.get()), entry->d_name, &info, 0) != 0) {
            // The pattern scan stops at an entry it cannot read; the plain scan reports it.
            if (definedScan) {
                cannotRead(sPath, definedScan);
                return;
            }
            emit UpdateLocalEntry(name, QDateTime(), 0, attrUnreadable);
            continue;
        }
        emit UpdateLocalEntry(name, modifiedOf(info), qint64(info.st_size), attributesOf(name, info));
    }
    emit AddToLocalPaths(sPath);
}

void clsLocalPaths::cannotRead(const QString& sPath, bool definedScan)
{
    const QString text = QStringLiteral("Cannot read the contents of ") + sPath;
    platform::ui::messageBox(text, Buttons::Ok, Icon::Critical, QStringLiteral("FTP Client[Error]"));
    if (definedScan && displayMessage_)
        displayMessage_(text);
}

void clsLocalPaths::RetrieveLogicalDrives()
{
    for (const QString& root : FolderRoots())
        emit LogicalDriveFound(root);
}

bool clsLocalPaths::DeleteLocalFile(const QString& sFileToDelete)
{
    return unlink(QFile::encodeName(sFileToDelete).constData()) == 0
           || notice(QStringLiteral("Cannot delete ") + sFileToDelete);
}

bool clsLocalPaths::RenameLocalFile(const QString& sCurrentName, const QString& sNewName)
{
    return renameWithoutReplacing(QFile::encodeName(sCurrentName), QFile::encodeName(sNewName))
           || notice(QStringLiteral("Cannot rename ") + sCurrentName);
}

bool clsLocalPaths::RemoveLocalFolder(const QString& sFolderToDelete)
{
    return rmdir(QFile::encodeName(sFolderToDelete).constData()) == 0
           || notice(QStringLiteral("Cannot remove ") + sFolderToDelete);
}

bool clsLocalPaths::CreateLocalFolder(const QString& sFolderToCreate)
{
    return mkdir(QFile::encodeName(sFolderToCreate).constData(), 0777) == 0
           || notice(QStringLiteral("Cannot create ") + sFolderToCreate);
}
