#pragma once

// Taking a URL apart and testing it against the user's lists. Standard library only: the click
// monitor builds the name routines too. Texts are UTF-8; letter case is folded for ASCII only.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// True when the URL begins with "http://" or "ftp://" (any letter case) and is more than that.
bool IsHttpOrFtpUrl(std::string_view URL);

// The text after the last "/" of the URL (unwrapped from an error page or local path, scheme
// removed); empty when there is no "/" or the URL ends with one.
std::string GetFileName(std::string_view URL);

// The server part: in http form everything before the first "/" (user, password and port kept);
// in ftp form the same after dropping a login part up to the first "@".
std::string GetServerName(std::string_view URL);

// False when ext holds any of : ? | " < > / and backslash. Empty is True.
bool IsValidExt(std::string_view ext);

// The text after the last "." of the last part of path (after its last "/" or "\"); empty without one.
std::string extensionOf(std::string_view path);

// The text before the last "/" of path; "/" for a file in the root, "" without a folder part.
std::string parentFolderOf(std::string_view path);

struct FileTypeRule {
    std::string type;   // an extension without its dot, compared with letter case
    std::string folder;
};

// The folder of the first rule whose type equals the extension of name, else of the last rule;
// lastSaveFolder when there are no rules.
std::string GetPathFromList(std::string_view name, const std::vector<FileTypeRule>& rules,
                            std::string_view lastSaveFolder);

// True while fewer downloads of the URL's server run than the limit of its protocol ("htt..."
// or "ftp..."; 0 for others) allows: runningUrls are the URLs of the downloads running now.
// nullopt when that limit text is not a whole number.
std::optional<bool> IsLimitOk(std::string_view URL, std::string_view limitHTTP, std::string_view limitFTP,
                              const std::vector<std::string>& runningUrls);

// False when the URL's server matches an entry of the ";"-separated excluded list: an entry with
// "*" matches a server containing it (each "*" taken as a blank, then trimmed), others the whole name.
bool IsServerPermitted(std::string_view URL, std::string_view excludedServers);

// True when "." + the extension of the URL's file name matches an entry of the ";"-separated list
// of monitored types: an entry with "?" matches an extension containing it ("?" taken as a blank,
// then trimmed), others the whole extension. Letter case is ignored.
bool IsExtPermitted(std::string_view URL, std::string_view monitoredTypes);
