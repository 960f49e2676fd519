/*
 * Works out the folders the programs use and checks outside names before they become paths. Each
 * environment lookup goes through absoluteEnv, so an unset, empty or relative variable falls
 * through to the next choice, with homeDir and xdgDir giving the fallbacks. dataDir, registryDir
 * and runtimeDir create their folder on every call and ignore errors there, so a caller learns
 * that a folder is missing only when it uses it.
 */
#include "platform/paths/paths.h"

#include <cstdlib>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {
namespace {

std::optional<fs::path> absoluteEnv(const char* name)
{
    const char* value = std::getenv(name);
    // Relative XDG values are invalid by the base-directory rules; treat them as unset.
    if (value == nullptr || *value == '\0' || value[0] != '/')
        return std::nullopt;
    return fs::path(value);
}

fs::path homeDir()
{
    if (auto home = absoluteEnv("HOME"))
        return *home;
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr)
        return pw->pw_dir;
    // When neither HOME nor the password entry gives a folder, the fallbacks end up under the root
    // folder.
    return "/";
}

fs::path xdgDir(const char* variable, const char* fallbackUnderHome)
{
    if (auto dir = absoluteEnv(variable))
        return *dir;
    return homeDir() / fallbackUnderHome;
}

fs::path ensured(fs::path dir)
{
    std::error_code ignored;
    fs::create_directories(dir, ignored);
    return dir;
}

bool isWritableDir(const fs::path& dir)
{
    // Creating entries in a folder takes both write and search permission, and access checks them
    // for the real user ID.
    return access(dir.c_str(), W_OK | X_OK) == 0;
}

} // namespace

fs::path programDir()
{
    if (auto dir = absoluteEnv("QUENMAR_PROGRAM_DIR"))
        return *dir;
    std::error_code error;
    fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (error)
        return fs::current_path(error);
    return exe.parent_path();
}

fs::path dataDir()
{
    if (auto dir = absoluteEnv("QUENMAR_DATA_DIR"))
        return ensured(*dir);
    fs::path program = programDir();
    if (isWritableDir(program))
        return program;
    return ensured(xdgDir("XDG_DATA_HOME", ".local/share") / "Quenmar");
}

fs::path registryDir()
{
    if (auto dir = absoluteEnv("QUENMAR_REGISTRY_DIR"))
        return ensured(*dir);
    return ensured(xdgDir("XDG_CONFIG_HOME", ".config") / "Quenmar" / "registry");
}

fs::path runtimeDir()
{
    fs::path dir;
    if (auto overridden = absoluteEnv("QUENMAR_RUNTIME_DIR"))
        dir = *overridden;
    else if (auto xdg = absoluteEnv("XDG_RUNTIME_DIR"))
        dir = *xdg / "Quenmar";
    else
        dir = fs::path("/tmp") / ("Quenmar-" + std::to_string(getuid()));

    std::error_code ignored;
    fs::create_directories(dir.parent_path(), ignored);
    // If the folder already exists, mkdir fails and that is ignored; its mode is then handled
    // below.
    mkdir(dir.c_str(), 0700);
    // Only tighten a folder that is really ours; never follow a planted link.
    struct stat info {};
    if (lstat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid()
        && (info.st_mode & 0777) != 0700)
        chmod(dir.c_str(), 0700);
    return dir;
}

bool isSafeName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (unsigned char c : name) {
        // Bytes of 0x80 and above pass, so UTF-8 names are kept.
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\')
            return false;
    }
    return true;
}

std::optional<fs::path> childPath(const fs::path& parent, std::string_view name)
{
    if (!isSafeName(name))
        return std::nullopt;
    return parent / fs::path(std::string(name));
}

} // namespace platform
