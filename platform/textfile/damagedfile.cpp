/*
 * Keeps a damaged file aside by renaming it with a local timestamp, then hands the event to a
 * report the program installs, or writes a line to standard error when none is installed. The
 * report lives in one process-wide instance guarded by a mutex. reportDamagedFile copies it under
 * the lock and calls it after the lock is released, so a report that installs another report does
 * not deadlock.
 */
#include "platform/textfile/damagedfile.h"

#include <cerrno>
#include <ctime>
#include <iostream>
#include <mutex>
#include <string>
#include <sys/stat.h>

namespace platform {
namespace {

struct InstalledReport {
    std::mutex mutex;
    DamagedFileReport report;
};

InstalledReport& installed()
{
    static InstalledReport instance;
    return instance;
}

std::string localTimestamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    // If localtime_r fails, the text stays empty and the name ends in a bare ".damaged-".
    char text[32] = "";
    if (::localtime_r(&now, &local))
        std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

} // namespace

void setDamagedFileReport(DamagedFileReport report)
{
    InstalledReport& target = installed();
    const std::lock_guard lock(target.mutex);
    target.report = std::move(report);
}

std::filesystem::path setAsideDamagedFile(const std::filesystem::path& file)
{
    const std::string base = file.string() + ".damaged-" + localTimestamp();
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Attempt 0 uses the bare name; later attempts add "-2" through "-100", so a taken
        // "<base>" is followed by "<base>-2".
        const std::filesystem::path keptAs = attempt == 0 ? base : base + "-" + std::to_string(attempt + 1);
        // With the file's other writers kept away, nobody else sets it aside, so the name stays free until the rename.
        struct stat existing {};
        if (::lstat(keptAs.c_str(), &existing) == 0)
            continue;
        // A name is used only when lstat reports it missing (ENOENT). Any other lstat error gives
        // up with an empty path instead of trying the next number.
        return errno == ENOENT && ::rename(file.c_str(), keptAs.c_str()) == 0 ? keptAs : std::filesystem::path();
    }
    return {};
}

void reportDamagedFile(const DamagedFile& damaged)
{
    DamagedFileReport report;
    {
        InstalledReport& source = installed();
        const std::lock_guard lock(source.mutex);
        report = source.report;
    }
    if (report)
        report(damaged);
    else
        std::cerr << "Quenmar: the file " << damaged.file.string() << " could not be read whole; it was kept as "
                  << damaged.keptAs.string() << ".\n";
}

} // namespace platform
