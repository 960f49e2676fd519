#pragma once

// The lines of an INI text as the profile-string functions see them.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ini {

struct IniLine {
    enum class Kind { Blank, Comment, Section, Entry, Other };
    Kind kind;
    std::size_t begin; // offset of the line in the text
    std::size_t end;   // offset of its line break (or of the end of the text)
    std::size_t next;  // offset of the following line
    std::string_view name;     // section name or key, trimmed
    std::string_view rawValue; // an entry's text after "=", as it stands
};

std::vector<IniLine> scanLines(std::string_view text);

// Line indexes of the first section with that name: its header and one past its last line.
struct SectionLines {
    std::size_t header;
    std::size_t end;
};
std::optional<SectionLines> findSection(const std::vector<IniLine>& lines, std::string_view section);
std::optional<std::size_t> findEntry(const std::vector<IniLine>& lines, SectionLines section, std::string_view key);

// Blanks around the value dropped, then one pair of enclosing quotes (" or ') removed.
std::string_view processValue(std::string_view rawValue);
// The form to write so that processValue gives value back.
std::string encodeValue(std::string_view value);

} // namespace platform::ini
