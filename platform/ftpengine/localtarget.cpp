/*
 * Opens the local file that a download writes, then finishes or discards it. A resume opens the
 * existing file, cuts it to the start offset and writes from there. Any other download writes to a
 * temporary created beside the target; commit renames that temporary over the target, and the
 * destructor removes it when commit never ran. write and drainFrom both write through fd_, so
 * callers construct, write, then commit.
 */
#include "platform/ftpengine/localtarget.h"
#include "platform/ftpengine/ftperror.h"
#include "platform/ftpengine/ftptypes.h"
#include "platform/textfile/temporaries.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::ftpengine {

namespace {

// Every local failure becomes one FtpError carrying the action, the path and the system's text for
// the error number.
[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path, int error)
{
    throw FtpError(localFileError, what + " " + path.string() + ": " + std::strerror(error));
}

} // namespace

LocalTarget::LocalTarget(const std::filesystem::path& path, std::int64_t startOffset) : path_(path)
{
    namespace fs = std::filesystem;
    // In the resume case temporary_ stays empty. This tells write, drainFrom, commit and the
    // destructor that the file itself is being written.
    if (startOffset > 0) {
        fd_ = FileDescriptor(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
        if (!fd_.valid())
            fail("Cannot open", path, errno);
        struct stat info {};
        if (::fstat(fd_.get(), &info) != 0)
            fail("Cannot read", path, errno);
        if (info.st_size < startOffset)
            throw FtpError(localFileError, "Cannot resume " + path.string() + ": the local file has "
                                               + std::to_string(info.st_size) + " bytes, fewer than the start offset "
                                               + std::to_string(startOffset) + ".");
        // Truncating drops the bytes past the offset. For example, a 1500-byte file resumed at
        // 1000 keeps bytes 0 to 999, and the next write lands at byte 1000.
        if (::ftruncate(fd_.get(), startOffset) != 0 || ::lseek(fd_.get(), startOffset, SEEK_SET) < 0)
            fail("Cannot resume", path, errno);
        return;
    }
    // A name the folder cannot hold fails now, not once the whole file came.
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    // pathconf returns -1 when the limit is unknown or the folder cannot be queried. The check is
    // then skipped, and creating the file reports any failure.
    const long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (nameMax > 0 && path.filename().native().size() > std::size_t(nameMax))
        fail("Cannot create", path, ENAMETOOLONG);
    struct stat existing {};
    const bool replacing = ::stat(path.c_str(), &existing) == 0;
    if (replacing && S_ISDIR(existing.st_mode))
        throw FtpError(localFileError, "Cannot write " + path.string() + ": it is a folder.");
    const fs::perms perms = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read
        | fs::perms::group_write | fs::perms::others_read | fs::perms::others_write;
    // The temporary is asked for read and write by owner, group and others. When a file is being
    // replaced, its own mode is copied onto the temporary just below.
    fd_ = FileDescriptor(createTemporaryBeside(path, perms, temporary_));
    if (!fd_.valid())
        fail("Cannot create a file beside", path, errno);
    if (replacing)
        ::fchmod(fd_.get(), existing.st_mode & 07777);
}

LocalTarget::~LocalTarget()
{
    // Only an uncommitted temporary is deleted. A resumed file keeps whatever bytes were written
    // before the failure.
    if (!committed_ && !temporary_.empty()) {
        fd_.close();
        ::unlink(temporary_.c_str());
    }
}

void LocalTarget::write(std::string_view bytes)
{
    if (!writeAll(fd_.get(), bytes))
        fail("Cannot write", temporary_.empty() ? path_ : temporary_, errno);
}

platform::net::DrainResult LocalTarget::drainFrom(int socket, platform::net::SocketFileDrain& drain, std::int64_t offset,
                                                  platform::net::DrainBudget budget)
{
    // Passing the largest int64 as the limit leaves the amount moved to the socket and the budget.
    const platform::net::DrainResult result = drain.drain(socket, fd_.get(), offset, std::numeric_limits<std::int64_t>::max(), budget);
    if (result.stop == platform::net::DrainResult::Stop::FileError)
        fail("Cannot write", temporary_.empty() ? path_ : temporary_, result.error);
    return result;
}

void LocalTarget::commit()
{
    // The file is closed before it is renamed, so an error reported at close surfaces here and the
    // target is not replaced.
    if (!fd_.close())
        fail("Cannot write", path_, errno);
    // The temporary sits beside the target, so the rename replaces the old file in one step.
    if (!temporary_.empty() && ::rename(temporary_.c_str(), path_.c_str()) != 0)
        fail("Cannot put in place", path_, errno);
    committed_ = true;
}

} // namespace platform::ftpengine
