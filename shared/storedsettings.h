#pragma once

// The download manager's settings as stored: text values under its one registry key. Standard
// library only, so the click monitor's installer step reads them the same way.

#include <string>
#include <string_view>

// defaultText when the value is missing or empty.
std::string storedSetting(std::string_view name, std::string_view defaultText = {});
bool storeSetting(std::string_view name, std::string_view text);

// What the browser's click monitor is while "ClickCapture" is missing or cannot be read.
inline constexpr const char* ClickCaptureDefault = "True";
