#pragma once

// The plug-in routine for the other browser family: puts the download manager's plug-in file
// into that browser's plug-in folder or takes it out. Nothing in the program calls it.

#include <QString>

#include <filesystem>
#include <optional>

// The plug-in folder named by the browser's per-user registry keys: the value "Plugins" of the
// "Extensions" key under the last sub-key of "Software\Netscape" whose name holds "netscape".
// nullopt when there is none, it does not name "plugins", or is not an existing folder.
std::optional<std::filesystem::path> netscapePluginFolder();

// capture copies the plug-in file of the program folder into the plug-in folder unless it is
// there; otherwise deletes it from there. Only that one file, only in that folder.
void netscapeClicks(bool capture);
