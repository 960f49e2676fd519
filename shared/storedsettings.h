#pragma once

// The download manager's settings as stored: text values under its one registry key. Standard
// library only, so the click monitor's installer step reads them the same way.

#include <string>
#include <string_view>

// The one key the download manager's settings live under, in the form CRegister takes.
inline constexpr const char* SettingsKey = "\\Software\\Quenmar\\Zq4.0\\";

// defaultText when the value is missing or empty.
std::string storedSetting(std::string_view name, std::string_view defaultText = {});
bool storeSetting(std::string_view name, std::string_view text);

// What the browser's click monitor is while "ClickCapture" is missing or cannot be read.
inline constexpr const char* ClickCaptureDefault = "True";
