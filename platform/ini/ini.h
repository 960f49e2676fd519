#pragma once

// Profile strings: INI files read and written with the rules the programs rely on.
// Readers take LF or CR LF line ends and a UTF-8 byte order mark; a file that is not UTF-8 is
// read as Latin-1. Writers replace the file atomically, keep every other line as it stands and
// end new lines with CR LF; a file that was not UTF-8 is written back converted to UTF-8.
// Standard library only.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::ini {

// nullopt when the file, section or key is missing; the value is trimmed of blanks and one
// pair of enclosing quotes is removed (blanks inside kept); at most bufferSize - 1 characters.
// Section and key names compare case-insensitively; the first matching section and key count.
std::optional<std::string> readString(const std::filesystem::path& file, std::string_view section,
                                      std::string_view key, std::size_t bufferSize = 32767);
// Replaces the key in place or appends it to its section (a missing section is added at the
// end); refuses CR, LF and NUL, and names that would not read back as written (empty, a key
// holding "=" or starting with "[" or ";", a section holding "]"). A value with blanks at its
// ends or enclosed in quotes is written in quotes so that it reads back unchanged. Atomic.
bool writeString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                 std::string_view value);
// True when the key (section) is not in the file afterwards.
bool deleteKey(const std::filesystem::path& file, std::string_view section, std::string_view key);
bool deleteSection(const std::filesystem::path& file, std::string_view section);
// Each section name once, in file order.
std::vector<std::string> sectionNames(const std::filesystem::path& file);
// Key and processed value of each entry, in file order.
std::vector<std::pair<std::string, std::string>> sectionEntries(const std::filesystem::path& file,
                                                                std::string_view section);

} // namespace platform::ini
