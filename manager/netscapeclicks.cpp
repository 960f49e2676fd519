/*
 * Finds the browser's per-user plug-in folder through the registry, then installs or removes the
 * download manager's plug-in file there. netscapePluginFolder goes through the sub-keys of the
 * browser key and reads the folder value of the last matching profile. It accepts that value only
 * as an existing absolute folder. netscapeClicks first records the program's own path under the
 * browser key. It then warns and stops when no folder is found, and otherwise copies or deletes
 * the one file.
 */
#include "manager/netscapeclicks.h"

#include "platform/ui/prompter.h"
#include "shared/cregister.h"
#include "shared/language.h"
#include "shared/utilities.h"

#include <QCoreApplication>

#include <string>

namespace {

const std::string BrowserKey = "Software\\Netscape";
const QString PluginFile = QStringLiteral("NPCorvane.dll");

bool containsIgnoringCase(const QString& text, QLatin1StringView part)
{
    return text.contains(part, Qt::CaseInsensitive);
}

} // namespace

std::optional<std::filesystem::path> netscapePluginFolder()
{
    CRegister registry;
    std::string profile;
    // Each matching sub-key overwrites the one before, so when there are several profiles, the one
    // listed last is used.
    for (const std::string& name : registry.GetAllKeys(HKEY_CURRENT_USER, BrowserKey)) {
        if (containsIgnoringCase(QString::fromStdString(name), QLatin1StringView("netscape")))
            profile = name;
    }
    if (profile.empty())
        return std::nullopt;
    const QString folder = QString::fromStdString(
        registry.REGGetSetting(HKEY_CURRENT_USER, BrowserKey + "\\" + profile + "\\Extensions", "Plugins"));
    if (!containsIgnoringCase(folder, QLatin1StringView("plugins")))
        return std::nullopt;
    // The stored path may use the system's "\"; a relative path would depend on where we run.
    const std::filesystem::path path(QString(folder).replace(u'\\', u'/').toStdString());
    std::error_code error;
    // The error_code overload does not throw; a path that cannot be checked reads as not a folder.
    if (!path.is_absolute() || !std::filesystem::is_directory(path, error))
        return std::nullopt;
    return path;
}

void netscapeClicks(bool capture)
{
    // The program's path is stored before the folder lookup, so it is written even when the lookup
    // fails and the warning is shown.
    CRegister().REGSaveSetting(HKEY_CURRENT_USER, BrowserKey, "CorvanePath",
                               QCoreApplication::applicationFilePath().toStdString());
    const auto folder = netscapePluginFolder();
    if (!folder) {
        platform::ui::messageBox(SetCaptionfromINI(QStringLiteral("13020"),
                                                   QStringLiteral("Netscape Browser is not installed in your system "
                                                                  "or Netsacpe Plugin not found!!")),
                                 platform::ui::Buttons::Ok, platform::ui::Icon::Warning);
        return;
    }
    const QString target = QString::fromStdString((*folder / PluginFile.toStdString()).string());
    if (capture) {
        // A plug-in file already in the folder is left as it is and is not replaced by the program
        // folder's copy.
        if (!FileExists(target))
            CopyFileTo(GetAppFilePath(QStringLiteral("System\\") + PluginFile), target);
    } else {
        KillFile(target);
    }
}
