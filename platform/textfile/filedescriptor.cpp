/*
 * Implements closing the owned descriptor and the write helpers the file stores share. Each helper
 * retries calls interrupted by signals and continues after short writes until every byte is
 * written or a call fails.
 */
#include "platform/textfile/filedescriptor.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool FileDescriptor::close()
{
    // Closing twice is harmless: a descriptor already closed or released reports success.
    if (fd_ < 0)
        return true;
    const bool ok = ::close(fd_) == 0;
    fd_ = -1;
    return ok;
}

bool makeOwnerOnly(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return false;
    // Only the permission bits are compared, so the file type bits in st_mode do not force a
    // needless fchmod.
    return (info.st_mode & 07777) == ownerOnlyMode || ::fchmod(fd, ownerOnlyMode) == 0;
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::size_t writeAllAt(int fd, long long offset, std::string_view bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + written, bytes.size() - written, off_t(offset + written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A pwrite that wrote nothing sets ENOSPC, so the caller still finds a reason in
            // errno.
            if (n == 0)
                errno = ENOSPC;
            break;
        }
        written += std::size_t(n);
    }
    return written;
}

} // namespace platform
