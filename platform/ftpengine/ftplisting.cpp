/*
 * Turns the text of FTP folder listings into ListingEntry records, and their dates into seconds
 * since the epoch. parseListing cuts the data at newlines and hands each line either to
 * parseMlsdLine, which reads "fact=value;" pairs, or to parseListLine, which sends a line starting
 * with a digit to the DOS-style parser and any other line to the Unix ls-style parser; "." and
 * ".." are dropped. markLinks takes the result of an MLSD and the LIST text of the same folder,
 * marks as links the entries that the LIST shows as link lines, and appends the links MLSD did not
 * show. ListingClock converts a local listing time through the machine's time zone and caches the
 * offset of each day.
 */
#include "platform/ftpengine/ftplisting.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <ctime>

namespace platform::ftpengine {

namespace {

// Half-open range [begin, end) of one field within the line. The parsers use end to find where the
// text after a field starts.
struct Token {
    std::size_t begin, end;
};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool allDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), isDigit);
}

// Small unsigned numbers of date fields; -1 when not all digits.
int smallNumber(std::string_view text)
{
    // At most four digits keeps the value at or below 9999. For example, "07" gives 7, while "12a"
    // and "" give -1.
    if (!allDigits(text) || text.size() > 4)
        return -1;
    int value = 0;
    for (char c : text)
        value = value * 10 + (c - '0');
    return value;
}

std::optional<std::int64_t> sizeNumber(std::string_view text)
{
    // At most 18 digits stays below 10^18, inside the int64 range. A longer number is rejected
    // rather than overflowing.
    if (!allDigits(text) || text.size() > 18)
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : text)
        value = value * 10 + (c - '0');
    return value;
}

// Up to max tokens; the last one ends where the line's next blank is.
std::vector<Token> tokens(std::string_view line, std::size_t max)
{
    std::vector<Token> found;
    std::size_t at = 0;
    // Splitting stops after max fields, so fewer come back when the line runs out. tokens("a  b
    // c", 2) gives "a" and "b", and the parsers read the rest of the line by offset.
    while (found.size() < max) {
        while (at < line.size() && isBlank(line[at]))
            ++at;
        if (at >= line.size())
            break;
        const std::size_t begin = at;
        while (at < line.size() && !isBlank(line[at]))
            ++at;
        found.push_back({begin, at});
    }
    return found;
}

int monthNumber(std::string_view text)
{
    static constexpr std::array<std::string_view, 12> months = {"jan", "feb", "mar", "apr", "may", "jun",
                                                                "jul", "aug", "sep", "oct", "nov", "dec"};
    // Only three-letter names match, in any case: "Jan" gives 1, "DEC" gives 12, and "June" gives
    // 0.
    if (text.size() != 3)
        return 0;
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const auto found = std::find(months.begin(), months.end(), lower);
    return found == months.end() ? 0 : int(found - months.begin()) + 1;
}

// "HH:MM" or "HH:MM:SS"; false when it is neither.
bool parseClock(std::string_view text, ListingTime& time)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return false;
    // "12:30" gives 12, 30 and 0 seconds. "25:00" is refused, and a 60th second is allowed. An
    // empty or non-digit part becomes -1 and fails the range check.
    time.hour = smallNumber(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);
    const std::size_t second = rest.find(':');
    time.minute = smallNumber(rest.substr(0, second));
    time.second = second == std::string_view::npos ? 0 : smallNumber(rest.substr(second + 1));
    return time.hour >= 0 && time.hour < 24 && time.minute >= 0 && time.minute < 60 && time.second >= 0
        && time.second < 61;
}

bool isPermissions(std::string_view text)
{
    static constexpr std::string_view kinds = "-dlbcpsDn";
    static constexpr std::string_view modes = "rwxsStTlL-";
    // Only the first ten characters are checked, so a marker after the mode, such as "+" or "@",
    // does not stop a line like "drwxr-xr-x+".
    if (text.size() < 10 || kinds.find(text[0]) == std::string_view::npos)
        return false;
    return std::all_of(text.begin() + 1, text.begin() + 10,
                       [](char c) { return modes.find(c) != std::string_view::npos; });
}

// The year of a "Mon DD HH:MM" date: this year, unless that puts it after tomorrow.
int inferYear(int month, int day, const ListingDay& today)
{
    // Day is below 32, so month * 32 + day orders dates within a year. Take today as Jan 5, which
    // gives a tomorrow key of 38. "Dec 20" has key 404, so it is dated last year; "Jan 6" has key
    // 38, so it is dated this year.
    const int entry = month * 32 + day;
    const int tomorrow = today.month * 32 + today.day + 1;
    return entry > tomorrow ? today.year - 1 : today.year;
}

std::optional<ListingEntry> parseUnixLine(std::string_view line, const ListingDay& today)
{
    const std::vector<Token> fields = tokens(line, 9);
    const auto text = [&](std::size_t i) { return line.substr(fields[i].begin, fields[i].end - fields[i].begin); };
    if (fields.size() < 6 || !isPermissions(text(0)))
        return std::nullopt;
    // The date is three fields: month, day, time or year; the size stands before it. Owner and
    // group may be missing, so the month is looked for from the third field on.
    for (std::size_t m = 2; m + 2 < fields.size(); ++m) {
        const int month = monthNumber(text(m));
        const int day = smallNumber(text(m + 1));
        if (month == 0 || day < 1 || day > 31)
            continue;
        ListingEntry entry;
        entry.time.month = month;
        entry.time.day = day;
        const std::string_view yearOrClock = text(m + 2);
        if (parseClock(yearOrClock, entry.time)) {
            entry.time.year = inferYear(month, day, today);
        } else {
            entry.time.year = smallNumber(yearOrClock);
            // A year field must be four digits and at least 1900, otherwise the next position is
            // tried.
            if (yearOrClock.size() != 4 || entry.time.year < 1900)
                continue;
        }
        const std::string_view sizeText = text(m - 1);
        if (auto size = sizeNumber(sizeText))
            entry.size = *size;
        else if (text(0)[0] != 'b' && text(0)[0] != 'c')
            continue;   // device lines carry "major, minor" instead of a size
        // ls puts exactly one blank between the date and the name, which may begin with blanks.
        const std::size_t nameStart = fields[m + 2].end + 1;
        // A line that ends at its date yields no entry at all, and no later position is tried.
        if (nameStart >= line.size())
            return std::nullopt;
        entry.name = std::string(line.substr(nameStart));
        switch (text(0)[0]) {
        case 'd':
        case 'D':
            entry.kind = entryFolder;
            break;
        case 'l': {
            entry.kind = entryLink;
            // "a -> b" gives the name "a" and the target "b", cut at the first " -> ".
            const std::size_t arrow = entry.name.find(" -> ");
            if (arrow != std::string::npos) {
                entry.linkTarget = entry.name.substr(arrow + 4);
                entry.name.resize(arrow);
            }
            break;
        }
        default:
            entry.kind = entryFile;
        }
        return entry;
    }
    return std::nullopt;
}

// "MM-DD-YY" or "MM-DD-YYYY" (also with "/").
bool parseDosDate(std::string_view text, ListingTime& time)
{
    // The separator must sit at positions 2 and 5. "03-15-24" gives the year 2024, and "12/31/99"
    // gives 1999: a two-digit year below 70 is counted in the 2000s.
    if (text.size() != 8 && text.size() != 10)
        return false;
    const char separator = text[2];
    if ((separator != '-' && separator != '/') || text[5] != separator)
        return false;
    time.month = smallNumber(text.substr(0, 2));
    time.day = smallNumber(text.substr(3, 2));
    const int year = smallNumber(text.substr(6));
    if (time.month < 1 || time.month > 12 || time.day < 1 || time.day > 31 || year < 0)
        return false;
    time.year = text.size() == 10 ? year : (year < 70 ? 2000 + year : 1900 + year);
    return true;
}

// "03:04PM", "03:04 PM" handled by the caller, or "15:04".
bool parseDosClock(std::string_view text, ListingTime& time)
{
    std::string_view clock = text;
    int half = 0;   // 0 none, 1 AM, 2 PM
    if (clock.size() > 2) {
        const std::string_view suffix = clock.substr(clock.size() - 2);
        if (suffix == "AM" || suffix == "am")
            half = 1;
        else if (suffix == "PM" || suffix == "pm")
            half = 2;
        if (half)
            clock.remove_suffix(2);
    }
    if (!parseClock(clock, time))
        return false;
    if (half) {
        if (time.hour < 1 || time.hour > 12)
            return false;
        // "03:04PM" gives 15:04, "12:00AM" gives 0:00, and "12:00PM" gives 12:00.
        time.hour = time.hour % 12 + (half == 2 ? 12 : 0);
    }
    return true;
}

std::optional<ListingEntry> parseDosLine(std::string_view line)
{
    const std::vector<Token> fields = tokens(line, 3);
    if (fields.size() < 3)
        return std::nullopt;
    const auto text = [&](std::size_t i) { return line.substr(fields[i].begin, fields[i].end - fields[i].begin); };
    ListingEntry entry;
    if (!parseDosDate(text(0), entry.time) || !parseDosClock(text(1), entry.time))
        return std::nullopt;
    std::string_view sizeText = text(2);
    if (sizeText == "<DIR>") {
        entry.kind = entryFolder;
    } else {
        // Both ',' and '.' are dropped as digit-group marks, so "1,234,567" and "1.234.567" both
        // give 1234567.
        std::string digits;
        for (char c : sizeText)
            if (c != ',' && c != '.')
                digits += c;
        const auto size = sizeNumber(digits);
        if (!size)
            return std::nullopt;
        entry.size = *size;
    }
    // Unlike the Unix parser, all blanks after the size are skipped, so a name's leading blanks
    // are lost.
    std::size_t nameStart = fields[2].end;
    while (nameStart < line.size() && isBlank(line[nameStart]))
        ++nameStart;
    if (nameStart >= line.size())
        return std::nullopt;
    entry.name = std::string(line.substr(nameStart));
    return entry;
}

std::string lowered(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower;
}

// "YYYYMMDDHHMMSS" with optional fraction.
ListingTime parseMlsdTime(std::string_view text)
{
    ListingTime time;
    // With fewer than 14 leading digits, the ListingTime comes back default-constructed. Anything
    // after the 14 digits, such as a fraction, is ignored.
    if (text.size() < 14 || !allDigits(text.substr(0, 14)))
        return time;
    time.year = smallNumber(text.substr(0, 4));
    time.month = smallNumber(text.substr(4, 2));
    time.day = smallNumber(text.substr(6, 2));
    time.hour = smallNumber(text.substr(8, 2));
    time.minute = smallNumber(text.substr(10, 2));
    time.second = smallNumber(text.substr(12, 2));
    // Marked as UTC, so secondsSinceEpoch uses it as it is, without a time-zone conversion.
    time.utc = true;
    return time;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t year, int month, int day)
{
    // Counts years from March, so a leap day falls at the end of the year. For 1970-01-01: the
    // year becomes 1969, era is 4, yearOfEra is 369, dayOfYear is 306, and dayOfEra is 135080.
    // Then 4 * 146097 + 135080 - 719468 gives 0.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The machine's offset from UTC at the moment t, in seconds.
long localOffsetAt(std::int64_t t)
{
    const std::time_t moment = std::time_t(t);
    std::tm local {};
    // If localtime_r fails, the offset is taken as 0, that is, UTC. tm_gmtoff is the POSIX-system
    // extension that holds the zone's east-of-UTC offset.
    if (!::localtime_r(&moment, &local))
        return 0;
    return local.tm_gmtoff;
}

// The moment at which the local clock shows localSeconds (a local time counted as if it were UTC).
std::int64_t localToUtc(std::int64_t localSeconds)
{
    // Two passes: a guess from the offset at the local value read as UTC, then the offset at the
    // corrected moment. In a UTC+2 zone both give 7200, so the result is localSeconds - 7200.
    const long guess = localOffsetAt(localSeconds);
    return localSeconds - localOffsetAt(localSeconds - guess);
}

} // namespace

std::optional<std::int64_t> ListingClock::secondsSinceEpoch(const ListingTime& time)
{
    if (!time.valid() || time.month < 1 || time.month > 12 || time.day < 1 || time.day > 31)
        return std::nullopt;
    const std::int64_t day = daysFromCivil(time.year, time.month, time.day);
    const std::int64_t seconds = day * 86400 + time.hour * 3600 + time.minute * 60 + time.second;
    if (time.utc)
        return seconds;
    // dayOffsets_ is keyed by day number. It holds only days whose offset is the same at their
    // first and last second.
    if (const auto known = dayOffsets_.find(day); known != dayOffsets_.end())
        return seconds - known->second;
    const std::int64_t dayStart = day * 86400;
    const std::int64_t startOffset = dayStart - localToUtc(dayStart);
    const std::int64_t endOffset = dayStart + 86399 - localToUtc(dayStart + 86399);
    // A day on which the clocks change is worked out entry by entry.
    if (startOffset != endOffset)
        return localToUtc(seconds);
    dayOffsets_.emplace(day, long(startOffset));
    return seconds - startOffset;
}

std::optional<ListingEntry> parseListLine(std::string_view line, const ListingDay& today)
{
    // Trailing CR and LF are removed, so listings with CRLF line ends parse the same as LF ones.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    if (line.empty())
        return std::nullopt;
    // The first character alone picks the format, and a line the chosen parser refuses is not
    // tried with the other.
    if (isDigit(line[0]))
        return parseDosLine(line);
    return parseUnixLine(line, today);
}

std::optional<ListingEntry> parseMlsdLine(std::string_view line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    // The facts end at the first space, and the name is all that follows, spaces included.
    // "type=file;size=12; a b.txt" gives the name "a b.txt".
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos || space + 1 >= line.size())
        return std::nullopt;
    ListingEntry entry;
    entry.name = std::string(line.substr(space + 1));
    std::string_view facts = line.substr(0, space);
    bool typed = false;
    while (!facts.empty()) {
        const std::size_t semicolon = facts.find(';');
        const std::string_view fact = facts.substr(0, semicolon);
        facts = semicolon == std::string_view::npos ? std::string_view() : facts.substr(semicolon + 1);
        const std::size_t equals = fact.find('=');
        // A fact without '=' is skipped, as is the empty piece after a trailing ';'.
        if (equals == std::string_view::npos)
            continue;
        const std::string name = lowered(fact.substr(0, equals));
        const std::string_view value = fact.substr(equals + 1);
        if (name == "type") {
            const std::string type = lowered(value);
            // Entries for the listed folder itself and its parent are dropped.
            if (type == "cdir" || type == "pdir")
                return std::nullopt;
            typed = true;
            if (type == "dir")
                entry.kind = entryFolder;
            else if (type.starts_with("os.unix=slink") || type.starts_with("os.unix=symlink"))
                entry.kind = entryLink;
            else
                entry.kind = entryFile;
        } else if (name == "size" || name == "sizd") {
            // A size that is not a number is ignored, and the entry keeps its default size.
            if (auto size = sizeNumber(value))
                entry.size = *size;
        } else if (name == "modify") {
            entry.time = parseMlsdTime(value);
        }
    }
    // A line without a type fact gives no entry.
    if (!typed)
        return std::nullopt;
    return entry;
}

std::vector<ListingEntry> parseListing(std::string_view data, bool mlsd, const ListingDay& today)
{
    std::vector<ListingEntry> entries;
    while (!data.empty()) {
        const std::size_t newline = data.find('\n');
        const std::string_view line = data.substr(0, newline);
        // A last line without a newline is still parsed.
        data = newline == std::string_view::npos ? std::string_view() : data.substr(newline + 1);
        auto entry = mlsd ? parseMlsdLine(line) : parseListLine(line, today);
        // Both LIST formats can return "." and "..", so they are filtered here for either path.
        if (entry && entry->name != "." && entry->name != "..")
            entries.push_back(std::move(*entry));
    }
    return entries;
}

void markLinks(std::vector<ListingEntry>& mlsdEntries, std::string_view listData, const ListingDay& today)
{
    // Only link lines are parsed: a LIST of a big folder costs little more than its scan.
    std::vector<ListingEntry> links;
    while (!listData.empty()) {
        const std::size_t newline = listData.find('\n');
        const std::string_view line = listData.substr(0, newline);
        listData = newline == std::string_view::npos ? std::string_view() : listData.substr(newline + 1);
        if (line.empty() || line.front() != 'l')
            continue;
        if (auto entry = parseListLine(line, today); entry && entry->kind == entryLink)
            links.push_back(std::move(*entry));
    }
    if (links.empty())
        return;
    // The keys view the names held in links, which stays unchanged while the map is used. emplace
    // keeps the first of two links with the same name.
    std::unordered_map<std::string_view, std::size_t> byName;
    for (std::size_t i = 0; i < links.size(); ++i)
        byName.emplace(links[i].name, i);
    std::vector<bool> seen(links.size());
    for (ListingEntry& entry : mlsdEntries) {
        const auto found = byName.find(entry.name);
        if (found == byName.end())
            continue;
        // The LIST line overrules the kind MLSD gave, whatever type fact it had.
        entry.kind = entryLink;
        entry.linkTarget = links[found->second].linkTarget;
        seen[found->second] = true;
    }
    // Links that LIST shows but MLSD left out are appended, so a caller still sees them as links.
    for (std::size_t i = 0; i < links.size(); ++i)
        if (!seen[i])
            mlsdEntries.push_back(std::move(links[i]));
}

} // namespace platform::ftpengine
