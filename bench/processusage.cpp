/*
 * Reads what this process has used so far: CPU time and peak resident size from getrusage, and the
 * current resident size from the second field of /proc/self/statm, which counts pages.
 */
#include "bench/processusage.h"

#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

double cpuSeconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long peakRssKib()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long currentRssKib()
{
    long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        long size = 0;
        if (std::fscanf(statm, "%ld %ld", &size, &pages) != 2)
            pages = 0;
        std::fclose(statm);
    }
    // The page size is turned into KiB before multiplying, so with 4096-byte pages, 100 resident
    // pages give 400 KiB. A missing or unreadable statm gives 0.
    return pages * (::sysconf(_SC_PAGESIZE) / 1024);
}
