#pragma once

// Folder listings of FTP servers: Unix "ls -l" lines (with or without the group column),
// DOS/IIS lines and MLSD facts. Pure functions, standard library only.

#include "platform/ftpengine/ftptypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ftpengine {

// A date and time as the listing gives it (server time, no zone); year 0 when unknown.
struct ListingTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool valid() const { return year > 0; }
    bool operator==(const ListingTime&) const = default;
};

struct ListingEntry {
    std::string name;
    EntryKind kind = entryFile;
    std::int64_t size = 0;
    ListingTime time;
    std::string linkTarget;   // of a Unix link line, "name -> target"
    bool operator==(const ListingEntry&) const = default;
};

// The day a listing was taken: Unix lines give the time of day instead of the year for recent
// files, and the year is the one that puts the date no later than tomorrow.
struct ListingDay {
    int year = 1970, month = 1, day = 1;
};

// One line of a LIST reply; nullopt for "total" lines, blank lines and what is not an entry.
std::optional<ListingEntry> parseListLine(std::string_view line, const ListingDay& today);
// One line of an MLSD reply; nullopt for the folder itself, its parent and what is not an entry.
std::optional<ListingEntry> parseMlsdLine(std::string_view line);
// A whole LIST or MLSD reply: entries in the server's order, without ".", ".." and lines that
// are not entries.
std::vector<ListingEntry> parseListing(std::string_view data, bool mlsd, const ListingDay& today);

// Whether a name matches a mask with * and ?; an empty mask, "*" and "*.*" match every name.
bool matchesMask(std::string_view name, std::string_view mask);

} // namespace platform::ftpengine
