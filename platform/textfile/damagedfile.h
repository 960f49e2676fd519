#pragma once

// A stored file that cannot be read whole is kept aside under another name, never written over
// nor deleted, so the user can look at it; the program goes on without it and is told once.

#include <filesystem>
#include <functional>

namespace platform {

// What the program goes on with once the damaged file is kept aside.
enum class DamageRecovery {
    StartsAnew,       // nothing of it: a new one is started
    ReadablePartKept, // what could be read of it
};

struct DamagedFile {
    std::filesystem::path file;   // where it was
    std::filesystem::path keptAs; // where it is kept now
    DamageRecovery recovery;
};

// Told once per damaged file kept aside, on the thread that found it. An empty report (the
// default) writes one line to standard error; the programs install one that tells the user.
using DamagedFileReport = std::function<void(const DamagedFile&)>;
void setDamagedFileReport(DamagedFileReport report);

// Renames the damaged file to "<name>.damaged-<local date and time>" (a number added when that
// is taken). The caller keeps other writers of the file away meanwhile. The new name, or empty
// when the rename failed.
std::filesystem::path setAsideDamagedFile(const std::filesystem::path& file);

// Hands a file kept aside to the installed report.
void reportDamagedFile(const DamagedFile& damaged);

} // namespace platform
