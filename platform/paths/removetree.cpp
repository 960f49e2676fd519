#include "platform/paths/removetree.h"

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

class OwnedDir {
public:
    explicit OwnedDir(DIR* dir) : dir_(dir) {}
    OwnedDir(const OwnedDir&) = delete;
    OwnedDir& operator=(const OwnedDir&) = delete;
    ~OwnedDir()
    {
        if (dir_)
            closedir(dir_);
    }
    DIR* get() const { return dir_; }

private:
    DIR* dir_;
};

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

int openParent(const fs::path& path)
{
    const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
    return open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

} // namespace

std::error_code removeTree(const fs::path& path)
{
    fs::path clean = path.lexically_normal();
    if (!clean.has_filename())
        clean = clean.parent_path();
    const fs::path name = clean.filename();
    if (name.empty() || name == "." || name == "..")
        return std::make_error_code(std::errc::invalid_argument);
    const int parent = openParent(clean);
    if (parent < 0)
        return lastError();
    const std::error_code error = removeEntry(parent, name.c_str());
    close(parent);
    return error;
}

std::error_code removeFolderContents(const fs::path& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return lastError();
    return removeEntries(fd);
}

} // namespace platform
