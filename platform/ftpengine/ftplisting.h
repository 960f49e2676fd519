#pragma once

// Folder listings of FTP servers: Unix "ls -l" lines (with or without the group column),
// DOS/IIS lines and MLSD facts. Pure functions, standard library only.

#include "platform/ftpengine/ftptypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform::ftpengine {

// A date and time as the listing gives it; year 0 when unknown. LIST shows the server's local
// time without its zone; MLSD gives UTC.
struct ListingTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool utc = false;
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

// Listing times as seconds since 1970 UTC. LIST times are the server's local time, read as this
// machine's; the local offset is learnt once per calendar day and kept, since the C library's
// mktime reads the time zone again on every call. One clock per thread.
class ListingClock {
public:
    std::optional<std::int64_t> secondsSinceEpoch(const ListingTime& time);

private:
    // Days whose offset is the same all day long, by day number since 1970.
    std::unordered_map<std::int64_t, long> dayOffsets_;
};

// One line of a LIST reply; nullopt for "total" lines, blank lines and what is not an entry.
std::optional<ListingEntry> parseListLine(std::string_view line, const ListingDay& today);
// One line of an MLSD reply; nullopt for the folder itself, its parent and what is not an entry.
std::optional<ListingEntry> parseMlsdLine(std::string_view line);
// A whole LIST or MLSD reply: entries in the server's order, without ".", ".." and lines that
// are not entries.
std::vector<ListingEntry> parseListing(std::string_view data, bool mlsd, const ListingDay& today);
// Most servers' MLSD shows a link as what it leads to. Marks the MLSD entries that the LIST
// reply of the same folder shows as links, and adds the links MLSD left out (those leading
// nowhere), in LIST's order.
void markLinks(std::vector<ListingEntry>& mlsdEntries, std::string_view listData, const ListingDay& today);

} // namespace platform::ftpengine
