/*
 * Reads and writes site profiles as keys of one INI section, converting between Qt strings and the
 * standard paths and strings that the platform INI and protect helpers take. The user name and
 * password go through readSecret when read and through sealed when written, so a SiteProfile holds
 * them in clear while the file holds them sealed. Plain keys go through readValue, whose buffer
 * size bounds how long a value can be. The folder helpers find, create and list profile files and
 * check a name before a path is built from it.
 */
#include "ftpclient/siteprofile.h"

#include "platform/ini/ini.h"
#include "platform/paths/paths.h"
#include "platform/protect/protect.h"
#include "shared/utilities.h"

#include <QDir>

#include <filesystem>

namespace {

constexpr char section[] = "PROFILE";
// Read buffer for most keys; a value read through it is kept to 49 characters, and 74 for the host
// with hostBuffer.
constexpr std::size_t valueBuffer = 50;
constexpr std::size_t hostBuffer = 75;

std::filesystem::path fsPath(const QString& path)
{
    // toStdString yields UTF-8, so non-ASCII folder and file names reach the filesystem path in
    // that encoding.
    return std::filesystem::path(path.toStdString());
}

// The large default is for values with no short limit, such as sealed secrets, which would stop
// opening if they were cut.
QString readValue(const QString& path, const char* key, std::size_t buffer = 32767)
{
    return QString::fromStdString(platform::ini::readString(fsPath(path), section, key, buffer).value_or(""));
}

// A sealed value is opened (empty when it cannot be); any other is the old scrambled form,
// read within the old buffer.
QString readSecret(const QString& path, const char* key)
{
    const QString stored = readValue(path, key);
    const std::string text = stored.toStdString();
    if (platform::protect::isSealed(text))
        return QString::fromStdString(platform::protect::open(text).value_or(""));
    // An old value is cut to valueBuffer - 1, which is 49 characters, so it reads as much as the
    // old buffer held; it is then cut at any NUL and unscrambled.
    return UnscrambleProfileValue(stored.left(valueBuffer - 1));
}

std::optional<std::string> sealed(const QString& clear)
{
    // An empty clear value is stored as an empty string rather than sealed, so an empty field
    // reads back empty; a failed seal gives nullopt, which WriteProfile turns into false.
    if (clear.isEmpty())
        return std::string();
    return platform::protect::seal(clear.toStdString());
}

} // namespace

QString PrivateProfilesFolder()
{
    return QString::fromStdString((platform::dataDir() / "Profiles").string());
}

QString StandardProfilesFolder()
{
    return GetAppFilePath(QStringLiteral("SProfiles"));
}

void EnsureProfileFolders()
{
    // mkpath also makes missing parent folders; its result is not checked.
    QDir().mkpath(StandardProfilesFolder());
    QDir().mkpath(PrivateProfilesFolder());
}

QStringList ProfileFileNames(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.Profile")}, QDir::Files | QDir::Hidden,
                                  QDir::Name | QDir::IgnoreCase);
}

std::optional<QString> ProfileFilePath(const QString& folder, const QString& fileName)
{
    const auto path = platform::childPath(fsPath(folder), fileName.toStdString());
    if (!path)
        return std::nullopt;
    return QString::fromStdString(path->string());
}

bool IsValidProfileName(const QString& name)
{
    return platform::isSafeName(name.toStdString());
}

SiteProfile ReadProfile(const QString& path)
{
    SiteProfile profile;
    profile.name = readValue(path, "sname", valueBuffer);
    profile.host = readValue(path, "adresa", hostBuffer);
    profile.user = readSecret(path, "ID");
    profile.password = readSecret(path, "pass");
    profile.port = readValue(path, "port", valueBuffer);
    // Text that does not trim to a nonzero integer reads as false: " 1 " gives true, while "yes"
    // or an empty value gives false.
    profile.passive = readValue(path, "Passive", valueBuffer).trimmed().toInt() != 0;
    return profile;
}

bool WriteProfile(const QString& path, const SiteProfile& profile)
{
    // Both secrets are sealed before any key is written, so a seal failure leaves the file
    // untouched; a write that fails part-way leaves the keys before it already written.
    const auto user = sealed(profile.user);
    const auto password = sealed(profile.password);
    if (!user || !password)
        return false;
    const std::filesystem::path file = fsPath(path);
    const std::pair<const char*, std::string> entries[] = {
        {"sname", profile.name.toStdString()}, {"adresa", profile.host.toStdString()},
        {"ID", *user},                         {"Passive", profile.passive ? "1" : "0"},
        {"pass", *password},                   {"port", profile.port.toStdString()},
    };
    for (const auto& [key, value] : entries) {
        if (!platform::ini::writeString(file, section, key, value))
            return false;
    }
    return true;
}

QString CutAtNul(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? text : text.left(nul);
}

QString UnscrambleProfileValue(const QString& value)
{
    return UnscrambleText(CutAtNul(value));
}
