#include "platform/textfile/atomicfile.h"
#include "platform/textfile/filedescriptor.h"
#include "platform/textfile/temporaries.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

bool syncFolder(const std::filesystem::path& folder)
{
    FileDescriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir.valid() && ::fsync(dir.get()) == 0;
}

} // namespace

std::optional<std::string> readFile(const std::filesystem::path& file, std::error_code& error)
{
    error.clear();
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        error = std::error_code(errno, std::generic_category());
        return std::nullopt;
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            error = std::error_code(errno, std::generic_category());
            return std::nullopt;
        }
        if (got == 0)
            return bytes;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                         std::filesystem::perms newFilePerms)
{
    struct stat existing {};
    const bool keepMode = ::stat(file.c_str(), &existing) == 0;
    std::filesystem::path temporary;
    FileDescriptor fd(createTemporaryBeside(file, newFilePerms, temporary));
    if (!fd.valid())
        return false;
    const bool written = (!keepMode || ::fchmod(fd.get(), existing.st_mode & 07777) == 0)
        && writeAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
    if (!fd.close() || !written || ::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The new content is in place; a failed folder flush only weakens durability after a crash.
    syncFolder(file.parent_path());
    return true;
}

} // namespace platform
