/*
 * Reads the per-user key file and creates it when missing. A new key is written to a 0600 temp
 * file beside the final name and synced, then linked into place without replacing an existing
 * file, so racing creators all read back the first key published. readKey accepts the file only
 * when it is a regular file that is not a link, is owned by the effective user and is exactly
 * Key::size() bytes long.
 */
#include "platform/protect/keyfile.h"

#include "platform/paths/paths.h"
#include "platform/textfile/filedescriptor.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform::protect {
namespace {

bool readAll(int fd, unsigned char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t got = ::read(fd, data, size);
        if (got < 0 && errno == EINTR)
            continue;
        // A read of 0 means the file ended before size bytes arrived, so a short file fails.
        if (got <= 0)
            return false;
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

void syncDirectory(const fs::path& dir)
{
    FileDescriptor fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid())
        ::fsync(fd.get());
}

// Publishes a complete temp file under the final name without ever replacing one that is
// already there: whoever comes second keeps the first key, so every process agrees on it.
bool publishNoReplace(const fs::path& temp, const fs::path& file)
{
    if (::link(temp.c_str(), file.c_str()) == 0 || errno == EEXIST)
        return true;
    // Some file systems have no hard links.
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE) == 0 || errno == EEXIST)
        return true;
    return false;
}

bool createKeyFile(const fs::path& file)
{
    std::string pattern = (file.parent_path() / (file.filename().string() + ".XXXXXX")).string();
    // mkostemp fills in the six X's in pattern, so afterwards pattern holds the temp file's name.
    FileDescriptor fd(::mkostemp(pattern.data(), O_CLOEXEC)); // mode 0600
    if (!fd.valid())
        return false;
    const fs::path temp = pattern;

    Key key;
    randombytes_buf(key.data(), key.size());
    const bool written = ::fchmod(fd.get(), 0600) == 0 && writeAll(fd.get(), std::string_view(reinterpret_cast<const char*>(key.data()), key.size()))
        && ::fsync(fd.get()) == 0;
    const bool published = written && publishNoReplace(temp, file);
    ::unlink(temp.c_str());
    if (published)
        syncDirectory(file.parent_path());
    return published;
}

} // namespace

fs::path keyFilePath()
{
    return registryDir() / "protect.key";
}

std::optional<Key> readKey(const fs::path& file)
{
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid())
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()
        || info.st_size != static_cast<off_t>(Key::size()))
        return std::nullopt;
    Key key;
    if (!readAll(fd.get(), key.data(), key.size()))
        return std::nullopt;
    return key;
}

std::optional<Key> readOrCreateKey(const fs::path& file)
{
    std::error_code exists;
    // Only a missing name leads to creation; a link or a file owned by someone else is left as it
    // is, and readKey then refuses it.
    if (!fs::exists(fs::symlink_status(file, exists)) && !createKeyFile(file))
        return std::nullopt;
    return readKey(file);
}

} // namespace platform::protect
