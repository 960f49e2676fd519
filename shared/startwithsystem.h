#pragma once

// Start at logon: the registry Run value the program has always written, and the desktop's
// autostart entry, which is what actually starts the program here. Both are made and removed together.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

inline const std::string RunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Creates or opens the key and sets the text value; false when the key or value cannot be written.
bool WriteReg(std::uint32_t Group, const std::string& section, const std::string& key, const std::string& val);

// $XDG_CONFIG_HOME/autostart, else ~/.config/autostart.
std::filesystem::path autostartDir();
// The autostart entry of the value name, or nothing when the name cannot be a file name.
std::optional<std::filesystem::path> autostartFile(std::string_view name);

// Exec value that starts the program at programPath with no arguments: the path quoted and escaped
// so that blanks, quotes, "$", "`", "\" and "%" reach the program as they are. Nothing for a path
// holding control characters, which an entry cannot carry.
std::optional<std::string> desktopExecValue(std::string_view programPath);

// Run value and autostart entry; when either cannot be made, neither is left. True on success.
bool registerStartUp(const std::string& programPath, const std::string& name);
// Removes both; true when neither is left.
bool unregisterStartUp(const std::string& name);
// True while the Run value or the autostart entry exists.
bool isStartUpRegistered(const std::string& name);
