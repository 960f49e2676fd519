#pragma once

// The FTP client's stored settings: text values under HKEY_LOCAL_MACHINE
// "\Software\Quenmar\FTP4.0\", read with a default at the place of use.

#include <QString>

inline constexpr char FtpSettingsKey[] = "\\Software\\Quenmar\\FTP4.0\\";

// The stored text; fallback when the value is missing or empty.
QString ReadFtpSetting(const char* name, const QString& fallback = {});
