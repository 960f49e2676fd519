/*
 * Opens a download's target file through one POSIX descriptor and writes segments at explicit
 * offsets, so segments never share a file position. Each call that fails stores the system's error
 * text in error_ for errorString(). open first tries an exclusive create, so created() tells
 * whether the file is new, and only then opens an existing file without truncating it.
 */
#include "engine/targetfile.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Repeats the open while a signal interrupts it (EINTR). The mode 0666 is narrowed by the process
// umask.
int openRetried(const QByteArray& name, int flags)
{
    int fd = -1;
    do {
        fd = ::open(name.constData(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

std::shared_ptr<TargetFile> TargetFile::open(const QString& path, QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    // Made here, or opened as it was: the download learns which.
    const int made = openRetried(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC);
    if (made >= 0)
        return std::shared_ptr<TargetFile>(new TargetFile(made, true));
    // Only an existing file is opened a second time; any other failure keeps its errno for the
    // message.
    if (errno == EEXIST) {
        const int existing = openRetried(name, O_WRONLY | O_CREAT | O_CLOEXEC);
        if (existing >= 0)
            return std::shared_ptr<TargetFile>(new TargetFile(existing, false));
    }
    if (error)
        *error = systemError(errno);
    return nullptr;
}

qint64 TargetFile::writeAt(qint64 offset, const char* data, qint64 size)
{
    const qint64 written = qint64(platform::writeAllAt(fd_.get(), offset, std::string_view(data, std::size_t(size))));
    if (written < size)
        error_ = systemError(errno);
    return written;
}

platform::net::DrainResult TargetFile::drainFrom(platform::net::EventSocket& socket,
    platform::net::SocketFileDrain& drain, qint64 offset, qint64 end)
{
    const platform::net::DrainResult result = socket.drainInto(drain, fd_.get(), offset, end);
    if (result.stop == platform::net::DrainResult::Stop::FileError)
        error_ = systemError(result.error);
    return result;
}

bool TargetFile::truncate(qint64 size)
{
    if (::ftruncate(fd_.get(), off_t(size)) == 0)
        return true;
    error_ = systemError(errno);
    return false;
}

bool TargetFile::sync()
{
    if (::fdatasync(fd_.get()) == 0)
        return true;
    error_ = systemError(errno);
    return false;
}

platform::FileDescriptor TargetFile::duplicate() const
{
    // F_DUPFD_CLOEXEC returns the lowest free descriptor with close-on-exec set, or -1 when none
    // is left.
    return platform::FileDescriptor(::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0));
}

qint64 TargetFile::size() const
{
    struct stat info {};
    // -1 when fstat fails.
    return ::fstat(fd_.get(), &info) == 0 ? qint64(info.st_size) : -1;
}

bool TargetFile::isRegular() const
{
    struct stat info {};
    return ::fstat(fd_.get(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace engine
