#pragma once

// "errorlog.txt" in the data folder: one record per failure, appended, never truncated.
// Standard library only, so the stand-in browser logs where the programs do.

#include "platform/textfile/damagedfile.h"

#include <ctime>
#include <string>
#include <string_view>

// The bytes of one record (UTF-8): '"' CR LF "Date: M/d/yyyy" '"' ',' '"' "Time: h:mm:ss AP" '"'
// ',' '"' message '"' CR LF. Date and time use these fixed forms whatever the locale.
std::string errorLogRecord(const std::tm& when, std::string_view message);

// Appends one record at the current local time; failures to write are ignored.
void appendErrorLog(std::string_view message);

// The record of a stored file kept aside because it could not be read whole.
void logDamagedFile(const platform::DamagedFile& damaged);
