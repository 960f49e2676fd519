/*
 * Checks paths with lstat, so a symbolic link never passes, and requires the effective user as
 * owner.
 */
#include "platform/winbus/busfolder.h"

#include "platform/paths/paths.h"

#include <sys/stat.h>
#include <unistd.h>

namespace platform::winbus {

bool isPrivateFolder(const std::filesystem::path& folder)
{
    struct stat info {};
    // Mode bits 077 are group and others; any of them set, as in 0750, fails the check.
    return lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid()
        && (info.st_mode & 077) == 0;
}

bool isOwnSocket(const std::filesystem::path& file)
{
    struct stat info {};
    return lstat(file.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == geteuid();
}

std::optional<std::filesystem::path> busFolder()
{
    const std::filesystem::path runtime = runtimeDir();
    if (!isPrivateFolder(runtime))
        return std::nullopt;
    const std::filesystem::path folder = runtime / "winbus";
    // The result is not checked: mkdir fails when the folder already exists, and the check below
    // decides in every case.
    mkdir(folder.c_str(), 0700);
    if (!isPrivateFolder(folder))
        return std::nullopt;
    return folder;
}

} // namespace platform::winbus
