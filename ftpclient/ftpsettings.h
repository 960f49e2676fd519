#pragma once

// The FTP client's stored settings: text values under HKEY_LOCAL_MACHINE
// "\Software\Quenmar\FTP4.0\", read with a default at the place of use.

#include <QString>

class QWidget;

inline constexpr char FtpSettingsKey[] = "\\Software\\Quenmar\\FTP4.0\\";

// The stored text; fallback when the value is missing or empty.
QString ReadFtpSetting(const char* name, const QString& fallback = {});
// Stores the text; a failure is not reported.
void WriteFtpSetting(const char* name, const QString& value);

// Stores a dialog's place and size in twips as "<prefix> TOP", "LEFT", "HEIGHT" and "WIDTH",
// unless the window is minimised.
void StoreWindowPosition(const QString& prefix, const QWidget& window);
