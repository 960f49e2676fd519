/*
 * Takes URLs apart into file name, server and extension, and tests them against ";"-separated
 * server and type lists, a per-server download limit and a list of extension-to-folder rules.
 * Helpers in the anonymous namespace fold ASCII letter case, trim blanks, split lists and remove
 * wildcards. The public routines build on one another: unwrapped feeds schemeless, schemeless
 * feeds GetFileName and GetServerName, and those feed IsLimitOk, IsServerPermitted and
 * IsExtPermitted. No state is kept between calls.
 */
#include "shared/urlnames.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace {

// Only A to Z are folded. The lambda takes unsigned char, so UTF-8 bytes (all 0x80 or above) pass
// through unchanged.
std::string asciiLower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); });
    return lower;
}

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// Strips only spaces and tabs. An empty or all-blank text gives an empty view, and the result
// points into text.
std::string_view trimBlanks(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Every occurrence of wildcard taken as a blank, then trimmed.
std::string withoutWildcard(std::string_view entry, char wildcard)
{
    std::string text(entry);
    std::replace(text.begin(), text.end(), wildcard, ' ');
    // The trimmed view points into the local text, so it is copied into a new string before that
    // text is destroyed.
    return std::string(trimBlanks(text));
}

// Split at every ";"; an empty text has no entries, a trailing ";" leaves an empty last one.
std::vector<std::string_view> entriesOf(std::string_view list)
{
    std::vector<std::string_view> entries;
    if (list.empty())
        return entries;
    for (std::size_t start = 0;;) {
        const auto end = list.find(';', start);
        // When no ";" is left, npos as the length takes the rest; "a;b;" gives "a", "b" and "".
        entries.push_back(list.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return entries;
}

// The browser's error page ("res://...") and a local path holding a URL carry the URL they
// failed on; cut to where it begins (found with letter case).
std::string unwrapped(std::string_view URL)
{
    std::string u(URL);
    const bool wrapped = asciiLower(u).starts_with("res://") || (u.size() >= 3 && u.compare(1, 2, ":\\") == 0);
    if (!wrapped)
        return u;
    for (const std::string_view scheme : {std::string_view("http://"), std::string_view("ftp://")}) {
        if (contains(asciiLower(u), scheme)) {
            const auto at = u.find(scheme);
            if (at != std::string::npos)
                u.erase(0, at);
        }
    }
    return u;
}

// The URL after unwrapping, without its scheme.
std::string schemeless(std::string_view URL)
{
    std::string u = unwrapped(URL);
    const auto scheme = u.find("://");
    if (scheme != std::string::npos)
        u.erase(0, scheme + 3);
    return u;
}

std::string_view lastPart(std::string_view path)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::optional<std::int16_t> wholeNumber(std::string_view text)
{
    // Blanks and one leading "+" are allowed. from_chars into 16 bits rejects anything outside
    // -32768..32767, and the end check rejects trailing text such as "5x".
    text = trimBlanks(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    std::int16_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

bool IsHttpOrFtpUrl(std::string_view URL)
{
    const std::string lower = asciiLower(URL.substr(0, 7));
    if (lower.starts_with("http://"))
        return URL.size() > 7;
    return lower.starts_with("ftp://") && URL.size() > 6;
}

std::string GetFileName(std::string_view URL)
{
    const std::string u = schemeless(URL);
    const auto slash = u.rfind('/');
    return slash == std::string::npos ? std::string() : u.substr(slash + 1);
}

std::string GetServerName(std::string_view URL)
{
    std::string u = schemeless(URL);
    const bool httpForm = contains(asciiLower(URL), "http://");
    if (!httpForm) {
        const auto at = u.find('@');
        if (at != std::string::npos)
            u.erase(0, at + 1);
    }
    return u.substr(0, u.find('/'));
}

bool IsValidExt(std::string_view ext)
{
    return ext.find_first_of(":?|\"<>/\\") == std::string_view::npos;
}

std::string extensionOf(std::string_view path)
{
    const std::string_view name = lastPart(path);
    const auto dot = name.rfind('.');
    // Only the last path part is searched, so "dir.d/readme" gives "" and "a.tar.gz" gives "gz".
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

std::string parentFolderOf(std::string_view path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    // Only "/" counts here: "/a" gives "/" and "x/y/z" gives "x/y".
    return slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
}

std::string GetPathFromList(std::string_view name, const std::vector<FileTypeRule>& rules,
                            std::string_view lastSaveFolder)
{
    if (rules.empty())
        return std::string(lastSaveFolder);
    const std::string ext = extensionOf(name);
    const auto rule = std::find_if(rules.begin(), rules.end(), [&](const FileTypeRule& r) { return r.type == ext; });
    // When no rule matches, the last rule serves as the default.
    return rule != rules.end() ? rule->folder : rules.back().folder;
}

std::optional<bool> IsLimitOk(std::string_view URL, std::string_view limitHTTP, std::string_view limitFTP,
                              const std::vector<std::string>& runningUrls)
{
    const std::string server = GetServerName(URL);
    const std::string scheme = asciiLower(URL.substr(0, 3));
    std::int16_t limit = 0;
    // Only the limit text of the URL's own protocol is parsed. Other schemes keep limit 0, and
    // because running is never below 0 they never pass. With limit "2" and two running URLs on the
    // same server, 2 < 2 is false.
    if (scheme == "htt" || scheme == "ftp") {
        const auto parsed = wholeNumber(scheme == "htt" ? limitHTTP : limitFTP);
        if (!parsed)
            return std::nullopt;
        limit = *parsed;
    }
    // Server names are compared with letter case here, unlike in the list checks.
    const auto running = std::count_if(runningUrls.begin(), runningUrls.end(),
                                       [&](const std::string& url) { return GetServerName(url) == server; });
    // The new download is not among them: it may start while fewer than the limit run.
    return running < limit;
}

bool IsServerPermitted(std::string_view URL, std::string_view excludedServers)
{
    const std::string server = asciiLower(GetServerName(URL));
    for (const std::string_view entry : entriesOf(excludedServers)) {
        // Entries are trimmed and folded, so " *b.example" becomes "b.example" and excludes both
        // "x.b.example" and "b.examples". An empty entry, as left by a trailing ";", matches only
        // an empty server name.
        const bool excluded = contains(entry, "*")
            ? contains(server, asciiLower(withoutWildcard(entry, '*')))
            : asciiLower(trimBlanks(entry)) == server;
        if (excluded)
            return false;
    }
    return true;
}

bool IsExtPermitted(std::string_view URL, std::string_view monitoredTypes)
{
    // The leading "." turns a file without an extension into ".", so empty entries never match.
    // "a.zip?id=1" gives ".zip?id=1", which equals no plain ".zip" entry, while ".R0?" becomes
    // ".r0" and matches ".r01".
    const std::string ext = asciiLower("." + extensionOf(GetFileName(URL)));
    for (const std::string_view entry : entriesOf(monitoredTypes)) {
        const bool monitored = contains(entry, "?")
            ? contains(ext, asciiLower(withoutWildcard(entry, '?')))
            : asciiLower(trimBlanks(entry)) == ext;
        if (monitored)
            return true;
    }
    return false;
}
