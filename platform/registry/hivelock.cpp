/*
 * Takes an exclusive flock on "<hive>.lock", created with mode 0600, and holds it until
 * destruction; when open or flock fails, fd_ stays -1 and locked() is false.
 */
#include "platform/registry/hivelock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

HiveLock::HiveLock(const std::filesystem::path& hiveFile)
{
    std::filesystem::path lockFile = hiveFile;
    lockFile += ".lock";
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    int result;
    // Waits for the lock, retrying when a signal interrupts.
    do
        result = ::flock(fd, LOCK_EX);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

HiveLock::~HiveLock()
{
    if (fd_ >= 0)
        ::close(fd_); // releases the lock
}

} // namespace platform
