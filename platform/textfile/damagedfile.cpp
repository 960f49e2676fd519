#include "platform/registry/hivedamage.h"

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
    HiveDamageReport report;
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
    char text[32] = "";
    if (::localtime_r(&now, &local))
        std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

} // namespace

void setHiveDamageReport(HiveDamageReport report)
{
    InstalledReport& target = installed();
    const std::lock_guard lock(target.mutex);
    target.report = std::move(report);
}

std::filesystem::path setAsideDamagedHive(const std::filesystem::path& hiveFile)
{
    const std::string base = hiveFile.string() + ".damaged-" + localTimestamp();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path keptAs = attempt == 0 ? base : base + "-" + std::to_string(attempt + 1);
        // Under the hive's lock nobody else sets this hive aside, so the name stays free until the rename.
        struct stat existing {};
        if (::lstat(keptAs.c_str(), &existing) == 0)
            continue;
        return errno == ENOENT && ::rename(hiveFile.c_str(), keptAs.c_str()) == 0 ? keptAs : std::filesystem::path();
    }
    return {};
}

void reportDamagedHive(const std::filesystem::path& hiveFile, const std::filesystem::path& keptAs)
{
    HiveDamageReport report;
    {
        InstalledReport& source = installed();
        const std::lock_guard lock(source.mutex);
        report = source.report;
    }
    if (report)
        report(hiveFile, keptAs);
    else
        std::cerr << "Quenmar: the registry file " << hiveFile.string() << " could not be read; it was kept as "
                  << keptAs.string() << " and a new one was started.\n";
}

} // namespace platform
