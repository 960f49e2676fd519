#pragma once

// A hive file that cannot be parsed is kept aside under another name, so that writes go on
// with a new hive and the damaged one stays for the user to look at; the program is told.

#include <filesystem>
#include <functional>

namespace platform {

// Told once per damaged hive file set aside: the hive file and the name it is now kept under.
// It runs on the writing thread after the hive is unlocked. An empty report (the default)
// writes one line to standard error; the programs install one that tells the user.
using HiveDamageReport = std::function<void(const std::filesystem::path& hiveFile, const std::filesystem::path& keptAs)>;
void setHiveDamageReport(HiveDamageReport report);

// Renames the damaged hiveFile to "<name>.damaged-<local date and time>" (a number added when
// that is taken); the caller holds the hive's lock. The new name, or empty when the rename failed.
std::filesystem::path setAsideDamagedHive(const std::filesystem::path& hiveFile);

// Hands a set-aside hive to the installed report.
void reportDamagedHive(const std::filesystem::path& hiveFile, const std::filesystem::path& keptAs);

} // namespace platform
