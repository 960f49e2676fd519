#include "platform/textfile/temporaries.h"

#include "platform/textfile/filedescriptor.h"
#include "platform/textfile/textcodec.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr std::string_view suffix = ".quenmar-tmp";
constexpr std::size_t randomDigits = 16;
// Keeps the whole name within the 255 bytes a file name may have.
constexpr std::size_t keptNameCharacters = 48;

bool isLowerHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

struct FolderCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

bool isStale(const struct stat& info, std::chrono::seconds unchangedFor)
{
    const auto changed = std::chrono::system_clock::from_time_t(info.st_mtim.tv_sec);
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid()
        && std::chrono::system_clock::now() - changed >= unchangedFor;
}

// Removes one temporary of the folder when it is stale. The age comes first, so a new file is
// never locked here; the lock then proves that no writer holds it.
void removeIfStale(int folder, const char* name, std::chrono::seconds unchangedFor)
{
    const FileDescriptor fd(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !isStale(info, unchangedFor)
        || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return;
    struct stat named {};
    if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == info.st_ino
        && named.st_dev == info.st_dev)
        ::unlinkat(folder, name, 0);
}

} // namespace

std::string temporaryName(std::string_view fileName, std::uint64_t random)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::string name = ".";
    name += text::utf8Left(fileName, keptNameCharacters);
    name += '.';
    for (int shift = 60; shift >= 0; shift -= 4)
        name += hex[(random >> shift) & 0xF];
    name += suffix;
    return name;
}

bool isTemporaryName(std::string_view name)
{
    if (name.size() < 1 + 1 + randomDigits + suffix.size() || !name.starts_with('.') || !name.ends_with(suffix))
        return false;
    name.remove_suffix(suffix.size());
    const std::string_view digits = name.substr(name.size() - randomDigits);
    name.remove_suffix(randomDigits);
    return name.ends_with('.') && std::all_of(digits.begin(), digits.end(), isLowerHex);
}

void removeStaleTemporaries(const std::filesystem::path& folder, std::chrono::seconds unchangedFor)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    const std::unique_ptr<DIR, FolderCloser> dir(::fdopendir(fd));
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        if (isTemporaryName(entry->d_name))
            removeIfStale(fd, entry->d_name, unchangedFor);
    }
}

int createTemporaryBeside(const std::filesystem::path& file, std::filesystem::perms perms,
                          std::filesystem::path& temporary)
{
    removeStaleTemporaries(file.parent_path());
    std::random_device device;
    std::uniform_int_distribution<std::uint64_t> random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = file.parent_path() / temporaryName(file.filename().string(), random(device));
        FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(perms)));
        if (!fd.valid()) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        // Held until the writer closes it, so a cleaner never takes a live writer's file. Where
        // the file system has no locks, the age alone keeps cleaners off.
        while (::flock(fd.get(), LOCK_EX) != 0 && errno == EINTR) {
        }
        return fd.release();
    }
    return -1;
}

} // namespace platform
