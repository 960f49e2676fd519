#include "platform/paths/removetree.h"

#include "platform/paths/owneddir.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace platform {
namespace {

std::error_code lastError()
{
    return {errno, std::generic_category()};
}

void keepFirst(std::error_code& first, std::error_code next)
{
    if (!first)
        first = next;
}

std::error_code removeEntry(int parent, const char* name);

// Removes the entries of the folder open as folderFd; takes the descriptor over.
std::error_code removeEntries(int folderFd)
{
    OwnedDir dir(fdopendir(folderFd));
    if (!dir.get()) {
        const std::error_code error = lastError();
        close(folderFd);
        return error;
    }
    std::error_code first;
    // Names are gathered first: removing while reading may make readdir skip entries.
    for (;;) {
        std::vector<std::string> names;
        errno = 0;
        while (const dirent* entry = readdir(dir.get())) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        if (errno != 0) {
            keepFirst(first, lastError());
            return first;
        }
        if (names.empty())
            return first;
        bool removedAny = false;
        for (const std::string& name : names) {
            const std::error_code error = removeEntry(dirfd(dir.get()), name.c_str());
            if (error)
                keepFirst(first, error);
            else
                removedAny = true;
        }
        if (!removedAny)
            return first;
        rewinddir(dir.get());
    }
}

std::error_code removeEntry(int parent, const char* name)
{
    struct stat info {};
    if (fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return lastError();
    if (!S_ISDIR(info.st_mode))
        return unlinkat(parent, name, 0) == 0 ? std::error_code() : lastError();
    const int folder = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return lastError();
    std::error_code first = removeEntries(folder);
    if (unlinkat(parent, name, AT_REMOVEDIR) != 0)
        keepFirst(first, lastError());
    return first;
}

// Opens base, then each folder of below but its last part without following links. Returns
// the descriptor of the folder that holds below's last part, or -1 with errno set.
int openHolder(const fs::path& base, const fs::path& below)
{
    int fd = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const fs::path folders = below.parent_path();
    for (const fs::path& part : folders) {
        if (fd < 0)
            break;
        const int next = openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int saved = errno;
        close(fd);
        errno = saved;
        fd = next;
    }
    return fd;
}

// below without "." parts and a trailing "/"; empty when it climbs out with "..".
fs::path cleanRelative(const fs::path& below)
{
    fs::path clean = below.lexically_normal();
    if (!clean.has_filename())
        clean = clean.parent_path();
    if (clean.is_absolute() || clean.empty() || *clean.begin() == ".." || clean == ".")
        return {};
    return clean;
}

// Opens the folder that holds below's last part (see openHolder) and acts on that part.
template <typename Act> std::error_code atLastPart(const fs::path& base, const fs::path& below, Act act)
{
    const fs::path clean = cleanRelative(below);
    if (clean.empty())
        return std::make_error_code(std::errc::invalid_argument);
    const int holder = openHolder(base, clean);
    if (holder < 0)
        return lastError();
    const std::error_code error = act(holder, clean.filename().c_str());
    close(holder);
    return error;
}

std::error_code removeContentsOf(int holder, const char* name)
{
    const int fd = openat(holder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return fd < 0 ? lastError() : removeEntries(fd);
}

// The folder of path and its last part.
std::pair<fs::path, fs::path> splitLast(const fs::path& path)
{
    fs::path clean = path.lexically_normal();
    if (!clean.has_filename())
        clean = clean.parent_path();
    return {clean.has_parent_path() ? clean.parent_path() : fs::path("."), clean.filename()};
}

} // namespace

std::error_code removeTree(const fs::path& base, const fs::path& below)
{
    return atLastPart(base, below, removeEntry);
}

std::error_code removeFolderContents(const fs::path& base, const fs::path& below)
{
    return atLastPart(base, below, removeContentsOf);
}

std::error_code removeTree(const fs::path& path)
{
    const auto [folder, name] = splitLast(path);
    return removeTree(folder, name);
}

std::error_code removeFolderContents(const fs::path& folder)
{
    const auto [holder, name] = splitLast(folder);
    return removeFolderContents(holder, name);
}

} // namespace platform
