#pragma once

// The FTP client's stored settings: text values under HKEY_LOCAL_MACHINE FtpSettingsKey. Each
// value the program reads or stores by a fixed name is a row of the table below, with the text it
// reads while the value is missing or empty; every reader and the options window take the name
// and the default from there.

#include <QString>

class QWidget;

// The one key the FTP client's settings live under, in the form CRegister takes.
inline constexpr char FtpSettingsKey[] = "\\Software\\Quenmar\\FTP4.0\\";

struct FtpSetting {
    const char* name;
    const char* defaultText;
};

namespace ftpsettings {

// The options window's values, in the order "&Save" stores them.
inline constexpr FtpSetting AddToStartup{"ADD TO STARTUP", "0"};
inline constexpr FtpSetting LogFileName{"LOG FILE NAME", "FTP.LOG"};
inline constexpr FtpSetting DeleteLogOnStartup{"DELETE LOG ON STARTUP", "1"};
inline constexpr FtpSetting DeleteLogIfSizeExceeds{"DELETE LOG IF SIZE EXCEEDS", "0"};
inline constexpr FtpSetting LogFileSize{"LOG FILE SIZE", "1000"};
inline constexpr FtpSetting AutoModeTypes{"Auto Mode Types", "txt;htm;html;php;cgi;asp;ini;inf;log"};
inline constexpr FtpSetting FirewallHostName{"Firewall Host Name", ""};
inline constexpr FtpSetting FirewallProxyPort{"Firewall Proxy Port", "1080"};
inline constexpr FtpSetting FirewallUse{"Firewall Use", "0"};
inline constexpr FtpSetting FirewallUserName{"Firewall User Name", ""};
inline constexpr FtpSetting FirewallPassword{"Firewall Password", ""};
inline constexpr FtpSetting FirewallType{"Firewall Type", "SOCKS 4"};

// Read by the program, never stored by it.
inline constexpr FtpSetting Language{"Language", "English.ini"};
inline constexpr FtpSetting AnonymousPassword{"Anonymous Password", "guest"};
inline constexpr FtpSetting DirSyncByFileSize{"DIR SYNC BY FILE SIZE", "0"};

} // namespace ftpsettings

inline QString FtpSettingDefault(const FtpSetting& setting)
{
    return QString::fromLatin1(setting.defaultText);
}

// The stored text; the setting's default when the value is missing or empty.
QString ReadFtpSetting(const FtpSetting& setting);
// Stores the text; a failure is not reported.
void WriteFtpSetting(const FtpSetting& setting, const QString& value);

// The same for a value whose name is made at run time; fallback when it is missing or empty.
QString ReadFtpSetting(const QString& name, const QString& fallback = {});
void WriteFtpSetting(const QString& name, const QString& value);

// Stores a dialog's place and size in twips as "<prefix> TOP", "LEFT", "HEIGHT" and "WIDTH",
// unless the window is minimised.
void StoreWindowPosition(const QString& prefix, const QWidget& window);
