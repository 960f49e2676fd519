/*
 * Keeps the program's single settings holder. It holds the registry-backed form values, a snapshot
 * of the save-destination switches copied into globals, and the file-type rules and saved logins
 * of Settings.ini. load resets the form, reads the stored values, copies the destination switches
 * and then rereads the file; install hooks load into the settings-INI reader. The file reads as
 * the last save path, then type and folder line pairs, then, after a "Logins:" line, server, user
 * and password triples, up to the first empty line. saveToIni writes the same layout with the
 * passwords sealed.
 */
#include "manager/settingsholder.h"

#include "platform/paths/paths.h"
#include "platform/protect/protect.h"
#include "platform/textfile/atomicfile.h"
#include "platform/textfile/textcodec.h"
#include "shared/language.h"
#include "shared/modsettings.h"
#include "shared/urlnames.h"
#include "shared/utilities.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <system_error>

bool DestSameDir = false;
bool DestLastDir = false;
bool DestFileType = false;
bool DestFileInfo = false;
bool DestByServer = false;
bool DestByDate = false;
bool DestByExt = false;
QString DestSameDirPath;
QString DestParentDir;
QString LastSavePath;

namespace {

// Marks where the file-type pairs end and the login triples begin; a type line with exactly this
// text would be read as the marker.
const QString loginsMarker = QStringLiteral("Logins:");

QString clearPassword(const QString& line)
{
    const std::string text = line.toStdString();
    // Sealed passwords are opened; anything else goes through UnscrambleText. Either failure gives
    // an empty password and a log line, and the load goes on.
    if (platform::protect::isSealed(text)) {
        if (const auto clear = platform::protect::open(text))
            return QString::fromStdString(*clear);
        WriteErrorLog(QStringLiteral("A saved login's password in Settings.ini cannot be opened; it is left empty."));
        return {};
    }
    const QString clear = UnscrambleText(line);
    // An empty line is simply an empty password and is not logged.
    if (clear.isEmpty() && !line.isEmpty())
        WriteErrorLog(QStringLiteral("A saved login's password in Settings.ini is in no known form; it is left empty."));
    return clear;
}

// A line of the file stays one line whatever a value holds.
QString oneLine(QString text)
{
    // A CR or LF inside a value becomes a space, so the value cannot split into two lines and
    // shift every later pair or triple.
    for (QChar& ch : text) {
        if (ch == u'\r' || ch == u'\n')
            ch = u' ';
    }
    return text;
}

} // namespace

SettingsHolder& SettingsHolder::instance()
{
    static SettingsHolder holder;
    return holder;
}

void SettingsHolder::install()
{
    setSettingsIniReader([] { instance().load(); });
}

void SettingsHolder::load()
{
    // The form is reset first, so settings missing from the registry get the constructor's
    // defaults rather than values from an earlier load.
    stored = SettingsForm();
    ReadStoredSettings(stored);
    // The snapshot reads from stored, so it must come after ReadStoredSettings.
    takeSnapshot();
    loadFromIni();
    loaded_ = true;
}

void SettingsHolder::ensureLoaded()
{
    if (!loaded_)
        load();
}

void SettingsHolder::takeSnapshot() const
{
    DestByDate = stored.isOn(Setting::UseDate);
    DestByExt = stored.isOn(Setting::UseFileExt);
    DestByServer = stored.isOn(Setting::UseServer);
    DestFileInfo = stored.isOn(Setting::SaveFileInfo);
    DestFileType = stored.isOn(Setting::SaveFileType);
    DestSameDir = stored.isOn(Setting::SaveSameDir);
    // Last-directory is derived: it is on only when same-folder, file-type and file-info are all
    // off. Date, extension and server do not affect it.
    DestLastDir = !DestSameDir && !DestFileType && !DestFileInfo;
    DestSameDirPath = stored.text(Setting::TextSameDir);
    DestParentDir = stored.text(Setting::ParentDir);
}

void SettingsHolder::loadFromIni()
{
    // Both lists are cleared before the read, so a missing or unreadable file leaves them empty,
    // while LastSavePath keeps its earlier value.
    fileTypes.clear();
    logins.clear();
    std::error_code error;
    const auto bytes = platform::readFile(settingsIniPath(), error);
    if (!bytes) {
        // A missing file is not logged; other read errors are.
        if (error != std::errc::no_such_file_or_directory)
            WriteErrorLog(QStringLiteral("Settings.ini cannot be read: %1").arg(QString::fromStdString(error.message())));
        return;
    }
    QStringList lines = QString::fromStdString(platform::text::decodeFileText(*bytes)).split(u'\n');
    for (QString& line : lines) {
        // Splitting on LF and dropping a trailing CR reads files with either CRLF or LF line
        // endings.
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    // Reading ends at the first empty line.
    qsizetype i = 0;
    const qsizetype n = lines.size();
    // An empty first line gives no save path, and nothing after it is read.
    if (n == 0 || lines[0].isEmpty())
        return;
    LastSavePath = lines[i++];
    while (i < n && !lines[i].isEmpty()) {
        const QString line = lines[i++];
        if (line != loginsMarker) {
            if (i >= n)
                break; // a rule without its folder line
            fileTypes.push_back({line, lines[i++]});
            continue;
        }
        // After the marker, everything up to the empty line is logins, and a login cut short gets
        // an empty user or password. The outer loop then ends as well, since it stops at that same
        // line.
        while (i < n && !lines[i].isEmpty()) {
            engine::SavedLogin login;
            login.server = lines[i++];
            login.user = i < n ? lines[i++] : QString();
            login.password = i < n ? clearPassword(lines[i++]) : QString();
            logins.push_back(login);
        }
    }
}

bool SettingsHolder::saveToIni() const
{
    // An empty first line would end reading; without a folder the download folder stands in.
    const QString first = parentFolderOf(LastSavePath.toStdString()).empty() ? AddBackslash(defaultDownloadFolder())
                                                                             : LastSavePath;
    QStringList lines{oneLine(first)};
    for (const FileTypeRow& row : fileTypes)
        lines << oneLine(row.type) << oneLine(row.folder);
    // The marker is written even when there are no logins, so the layout is always the same.
    lines << loginsMarker;
    for (const engine::SavedLogin& login : logins) {
        // A single password that cannot be sealed stops the whole write, so no file is ever
        // written with a password left unsealed.
        const auto sealed = platform::protect::seal(login.password.toStdString());
        if (!sealed) {
            WriteErrorLog(QStringLiteral("Settings.ini is not written: a password cannot be sealed."));
            return false;
        }
        lines << oneLine(login.server) << oneLine(login.user) << QString::fromStdString(*sealed);
    }
    // Every line, including the last, ends in CRLF; on reading, the trailing CRLF yields an empty
    // last line, which just ends the read.
    const QByteArray bytes = (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
    if (!platform::writeFileAtomically(settingsIniPath(), std::string_view(bytes.constData(), bytes.size()))) {
        WriteErrorLog(QStringLiteral("Settings.ini cannot be written."));
        return false;
    }
    return true;
}

std::filesystem::path settingsIniPath()
{
    return platform::dataDir() / "Settings.ini";
}

QString defaultDownloadFolder()
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // The download location is used only when Qt reports one and it exists as a folder; cleanPath
    // removes trailing separators.
    if (!downloads.isEmpty() && QFileInfo(downloads).isDir())
        return QDir::cleanPath(downloads);
    return QDir::homePath();
}

QString lastSaveFolder()
{
    const QString folder = QString::fromStdString(parentFolderOf(LastSavePath.toStdString()));
    return folder.isEmpty() ? defaultDownloadFolder() : folder;
}
