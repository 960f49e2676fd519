/*
 * Makes a program start at logon through two records: a registry Run value written via CRegister,
 * and a desktop autostart entry file. registerStartUp writes the entry atomically first and the
 * Run value second. If either step fails, it rolls back through unregisterStartUp.
 * isStartUpRegistered counts either record as present, and unregisterStartUp uses it to judge
 * success.
 */
#include "shared/startwithsystem.h"

#include "platform/paths/paths.h"
#include "platform/textfile/atomicfile.h"
#include "shared/cregister.h"

#include <cstdlib>
#include <system_error>

namespace {

// String values of a desktop entry escape the backslash (and line breaks, refused earlier).
std::string escapeString(std::string_view text)
{
    std::string out;
    for (const char ch : text) {
        if (ch == '\\')
            out += "\\\\";
        else
            out += ch;
    }
    return out;
}

bool hasControlCharacter(std::string_view text)
{
    for (const char ch : text) {
        const auto code = static_cast<unsigned char>(ch);
        // The cast makes bytes of 0x80 and above, such as UTF-8 text, pass; only bytes below 0x20
        // and DEL count.
        if (code < 0x20 || code == 0x7F)
            return true;
    }
    return false;
}

} // namespace

bool WriteReg(std::uint32_t Group, const std::string& section, const std::string& key, const std::string& val)
{
    return CRegister().REGSaveSetting(Group, section, key, val);
}

std::filesystem::path autostartDir()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // An unset or relative XDG_CONFIG_HOME falls back to the home directory, as the XDG base
    // directory rules require.
    if (config && std::filesystem::path(config).is_absolute())
        return std::filesystem::path(config) / "autostart";
    const char* home = std::getenv("HOME");
    // Without HOME, the entry goes under /.config/autostart.
    return std::filesystem::path(home ? home : "/") / ".config" / "autostart";
}

std::optional<std::filesystem::path> autostartFile(std::string_view name)
{
    return platform::childPath(autostartDir(), std::string(name) + ".desktop");
}

std::optional<std::string> desktopExecValue(std::string_view programPath)
{
    if (programPath.empty() || hasControlCharacter(programPath))
        return std::nullopt;
    // Quoting first, then the string escape on top, as a reader undoes them in the other order.
    std::string quoted = "\"";
    // Example: /opt/my app/$x becomes "/opt/my app/\$x" inside quotes, and escapeString then turns
    // that into "/opt/my app/\\$x". A "%" is doubled because the Exec line treats "%" as the start
    // of a field code.
    for (const char ch : programPath) {
        if (ch == '"' || ch == '`' || ch == '$' || ch == '\\')
            quoted += '\\';
        if (ch == '%')
            quoted += '%';
        quoted += ch;
    }
    quoted += '"';
    return escapeString(quoted);
}

bool registerStartUp(const std::string& programPath, const std::string& name)
{
    const auto file = autostartFile(name);
    const auto exec = desktopExecValue(programPath);
    // The name also goes on the Name= line, so it may not carry control characters either.
    if (!file || !exec || hasControlCharacter(name))
        return false;
    // The desktop reads its own format: LF line ends.
    const std::string entry = "[Desktop Entry]\nType=Application\nName=" + escapeString(name) + "\nExec=" + *exec
        + "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
    std::error_code error;
    // A failed directory creation leaves its error code set, which stops both writes below.
    std::filesystem::create_directories(file->parent_path(), error);
    // Short-circuiting means the Run value is written only after the entry file exists.
    const bool made = !error && platform::writeFileAtomically(*file, entry)
        && WriteReg(HKEY_LOCAL_MACHINE, RunKey, name, programPath);
    if (!made)
        unregisterStartUp(name);
    return made;
}

bool unregisterStartUp(const std::string& name)
{
    // The delete's own result is ignored, since the final check decides the answer.
    CRegister().REGDeleteSetting(HKEY_LOCAL_MACHINE, RunKey, name);
    if (const auto file = autostartFile(name)) {
        std::error_code error;
        std::filesystem::remove(*file, error);
    }
    return !isStartUpRegistered(name);
}

bool isStartUpRegistered(const std::string& name)
{
    const auto file = autostartFile(name);
    std::error_code error;
    const bool entry = file && std::filesystem::exists(*file, error);
    // A Run value that reads back empty counts as absent.
    return entry || !CRegister().REGGetSetting(HKEY_LOCAL_MACHINE, RunKey, name).empty();
}
