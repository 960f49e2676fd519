/*
 * Stores and reads the FTP client's settings as text under FtpSettingsKey in HKEY_LOCAL_MACHINE
 * through CRegister, converting between QString and the std::string it takes. The table-row
 * overloads pass a row's name and default to the name-based pair, and StoreWindowPosition writes a
 * window's frame as four values in twips.
 */
#include "ftpclient/ftpsettings.h"

#include "shared/cregister.h"

#include <QWidget>

namespace {

// Twips are 1/1440 inch: 15 to a pixel at the 96 dots per inch the positions were kept in.
constexpr int twipsPerPixel = 15;

} // namespace

QString ReadFtpSetting(const QString& name, const QString& fallback)
{
    return QString::fromStdString(
        CRegister().REGGetSetting(HKEY_LOCAL_MACHINE, FtpSettingsKey, name.toStdString(), fallback.toStdString()));
}

void WriteFtpSetting(const QString& name, const QString& value)
{
    CRegister().REGSaveSetting(HKEY_LOCAL_MACHINE, FtpSettingsKey, name.toStdString(), value.toStdString());
}

QString ReadFtpSetting(const FtpSetting& setting)
{
    return ReadFtpSetting(QString::fromLatin1(setting.name), FtpSettingDefault(setting));
}

void WriteFtpSetting(const FtpSetting& setting, const QString& value)
{
    WriteFtpSetting(QString::fromLatin1(setting.name), value);
}

void StoreWindowPosition(const QString& prefix, const QWidget& window)
{
    // A minimised window's frame is not its normal place, so nothing is written and the last
    // stored position stays.
    if (window.isMinimized())
        return;
    const QRect frame = window.frameGeometry();
    const std::pair<const char*, int> values[] = {{" TOP", frame.top()},
                                                  {" LEFT", frame.left()},
                                                  {" HEIGHT", frame.height()},
                                                  {" WIDTH", frame.width()}};
    for (const auto& [suffix, pixels] : values)
        WriteFtpSetting(prefix + QLatin1String(suffix), QString::number(pixels * twipsPerPixel));
}
