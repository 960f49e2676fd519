/*
 * Reads files whole and writes them in two ways: replaced whole through a locked temporary created
 * beside the target, or appended to in place. writeFileAtomically runs its steps in a fixed order:
 * temporary creation, mode setting, the write, fsync, a checked close and the rename. Only after
 * the rename does it flush the folder, so that the new name also survives a crash. readFile and
 * appendToFile report failures as errno-based error codes.
 */
#include "platform/textfile/atomicfile.h"
#include "platform/textfile/filedescriptor.h"
#include "platform/textfile/temporaries.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace platform {
namespace {

bool syncFolder(const std::filesystem::path& folder)
{
    // An empty parent path means the file was named relative to the working folder, so "." is
    // flushed in that case.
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
            // A read interrupted by a signal is retried instead of being reported as a failure.
            if (errno == EINTR)
                continue;
            error = std::error_code(errno, std::generic_category());
            return std::nullopt;
        }
        // A read of zero bytes is the end of the file, so an empty file gives an empty string, not
        // nullopt.
        if (got == 0)
            return bytes;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes)
{
    std::filesystem::path temporary;
    FileDescriptor fd(createTemporaryBeside(file, static_cast<std::filesystem::perms>(ownerOnlyMode), temporary));
    if (!fd.valid())
        return false;
    // Whatever the umask left, and whatever mode the file had before.
    const bool written = makeOwnerOnly(fd.get()) && writeAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
    // The close is checked before the rename because a failed close can mean data never reached
    // the file. On any failure the temporary is unlinked, so the target keeps its old content.
    if (!fd.close() || !written || ::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The new content is in place; a failed folder flush only weakens durability after a crash.
    syncFolder(file.parent_path());
    return true;
}

std::error_code appendToFile(const std::filesystem::path& file, std::string_view bytes)
{
    const auto lastError = [] { return std::error_code(errno, std::generic_category()); };
    FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, ownerOnlyMode));
    if (!fd.valid())
        return lastError();
    // A file another user made keeps that user's choice; the record still goes in.
    makeOwnerOnly(fd.get());
    if (!writeAll(fd.get(), bytes))
        return lastError();
    if (!fd.close())
        return lastError();
    return {};
}

} // namespace platform
