/*
 * Builds and appends error-log records: errorLogRecord formats a fixed-form stamp and the message,
 * appendErrorLog stamps a message with the local time and appends it to errorlog.txt in the data
 * folder, and logDamagedFile words the damaged-file case.
 */
#include "shared/errorlog.h"

#include "platform/paths/paths.h"
#include "platform/textfile/atomicfile.h"

#include <cstdio>
#include <exception>

std::string errorLogRecord(const std::tm& when, std::string_view message)
{
    // 12-hour clock: hour 0 shows 12 AM, hour 12 shows 12 PM, hour 13 shows 1 PM.
    const int hour12 = when.tm_hour % 12 == 0 ? 12 : when.tm_hour % 12;
    char stamp[64];
    // The stamp carries the quote-comma-quote between date and time itself, so the two become
    // separate quoted fields.
    std::snprintf(stamp, sizeof stamp, "Date: %d/%d/%d\",\"Time: %d:%02d:%02d %s", when.tm_mon + 1, when.tm_mday,
                  when.tm_year + 1900, hour12, when.tm_min, when.tm_sec, when.tm_hour < 12 ? "AM" : "PM");
    std::string record = "\"\r\n";
    record += stamp;
    record += "\",\"";
    record += message;
    record += "\"\r\n";
    return record;
}

void appendErrorLog(std::string_view message)
{
    try {
        const std::time_t now = std::time(nullptr);
        std::tm local {};
        // A failed conversion to local time drops the record silently.
        if (!::localtime_r(&now, &local))
            return;
        platform::appendToFile(platform::dataDir() / "errorlog.txt", errorLogRecord(local, message));
    } catch (const std::exception&) {
        // the record is lost; the log must never stop its caller
    }
}

void logDamagedFile(const platform::DamagedFile& damaged)
{
    appendErrorLog("The file " + damaged.file.string() + " could not be read whole; it was kept as "
                   + damaged.keptAs.string());
}
