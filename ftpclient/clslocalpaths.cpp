#include "ftpclient/clslocalpaths.h"

#include "ftpclient/wildcard.h"
#include "platform/paths/owneddir.h"
#include "platform/ui/prompter.h"

#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QStorageInfo>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// One entry as a folder scan found it.
struct ScannedEntry {
    QString name;
    QDateTime date;
    qint64 size = 0;
    qint16 attributes = 0;
};

// A folder scan running: what its reading thread found and has not yet handed over.
struct FolderScan {
    enum Outcome { Reading, Finished, Failed, Stopped };
    std::mutex mutex;
    std::vector<ScannedEntry> ready;
    Outcome outcome = Reading;
    bool wakePending = false;
    std::atomic<bool> stop {false};
    QEventLoop* loop = nullptr;   // GUI thread; null once another scan ended this one
};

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

// In UTC: a local time would have the C library read the time zone again for every entry.
QDateTime modifiedOf(const struct stat& info)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000, Qt::UTC);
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

// Entries found per hand-over, and the longest the GUI thread waits for a hand-over.
constexpr std::size_t scanBatchSize = 1024;
constexpr auto scanBatchTime = std::chrono::milliseconds(20);

// Reads the folder on the reading thread: its entries (of the mask) into scan.ready, a batch at
// a time, waking the GUI thread with wake; then the outcome.
void readFolder(FolderScan& scan, const QByteArray& folder, const QString& mask, bool definedScan,
                const std::function<void()>& wake)
{
    std::vector<ScannedEntry> batch;
    auto handOver = [&](FolderScan::Outcome outcome) {
        bool wakeNow = false;
        {
            std::lock_guard lock(scan.mutex);
            std::move(batch.begin(), batch.end(), std::back_inserter(scan.ready));
            scan.outcome = outcome;
            wakeNow = !scan.wakePending;
            scan.wakePending = true;
        }
        batch.clear();
        if (wakeNow)
            wake();
    };
    OwnedDir dir(opendir(folder.constData()));
    if (!dir.get()) {
        handOver(FolderScan::Failed);
        return;
    }
    const bool everyName = mask == QLatin1String("*");
    auto lastHandOver = std::chrono::steady_clock::now();
    while (!scan.stop) {
        errno = 0;
        const dirent* entry = readdir(dir.get());
        if (!entry) {
            handOver(errno != 0 ? FolderScan::Failed : FolderScan::Finished);
            return;
        }
        const QByteArray rawName(entry->d_name);
        if (rawName == "." || rawName == "..")
            continue;
        const QString name = QFile::decodeName(rawName);
        if (!everyName && !MatchesMask(name, mask))
            continue;
        struct stat info {};
        if (fstatat(dirfd(dir.get()), entry->d_name, &info, 0) != 0) {
            // The pattern scan stops at an entry it cannot read; the plain scan reports it.
            if (definedScan) {
                handOver(FolderScan::Failed);
                return;
            }
            batch.push_back({name, QDateTime(), 0, clsLocalPaths::attrUnreadable});
        } else {
            batch.push_back({name, modifiedOf(info), qint64(info.st_size), attributesOf(name, info)});
        }
        if (batch.size() >= scanBatchSize || std::chrono::steady_clock::now() - lastHandOver > scanBatchTime) {
            handOver(FolderScan::Reading);
            lastHandOver = std::chrono::steady_clock::now();
        }
    }
    handOver(FolderScan::Stopped);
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

clsLocalPaths::~clsLocalPaths()
{
    stopRunningScan();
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
    // A scan still running (this call came from one of its handlers) ends here: its entries
    // would be mixed with these.
    stopRunningScan();
    const auto scan = std::make_shared<FolderScan>();
    running_ = scan;
    QEventLoop loop;
    scan->loop = &loop;
    const QPointer<clsLocalPaths> alive(this);
    QObject receiver;
    // The GUI thread takes what the reader found, a batch at a time, and stays responsive
    // meanwhile: a folder of many entries is read without freezing the window.
    const auto deliver = [&] {
        std::vector<ScannedEntry> entries;
        bool ended = false;
        {
            std::lock_guard lock(scan->mutex);
            entries.swap(scan->ready);
            scan->wakePending = false;
            ended = scan->outcome != FolderScan::Reading;
        }
        for (const ScannedEntry& entry : entries) {
            if (scan->stop)
                break;
            emit UpdateLocalEntry(entry.name, entry.date, entry.size, entry.attributes);
            if (!alive)
                return;
        }
        if (ended || scan->stop)
            loop.quit();
    };
    std::thread reader([scan, &receiver, &deliver, folder = QFile::encodeName(sPath), mask, definedScan] {
        readFolder(*scan, folder, mask, definedScan, [&] {
            QMetaObject::invokeMethod(&receiver, deliver, Qt::QueuedConnection);
        });
    });
    loop.exec();
    scan->stop = true;
    reader.join();
    if (!alive || scan->loop != &loop)
        return;
    running_.reset();
    if (scan->outcome == FolderScan::Failed)
        cannotRead(sPath, definedScan);
    else if (scan->outcome == FolderScan::Finished)
        emit AddToLocalPaths(sPath);
}

void clsLocalPaths::stopRunningScan()
{
    if (!running_)
        return;
    running_->stop = true;
    if (running_->loop)
        running_->loop->quit();
    // Marks the scan as ended by another: it reports nothing more.
    running_->loop = nullptr;
    running_.reset();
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
