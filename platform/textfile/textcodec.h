#pragma once

// UTF-8 helpers for the text stores. Names compare without regard to the case of ASCII
// letters, which is all the names of the system use.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::text {

// Length in bytes of the well-formed UTF-8 sequence starting at text[pos], 0 when there is none.
std::size_t utf8SequenceLength(std::string_view text, std::size_t pos);
bool isValidUtf8(std::string_view text);
std::string latin1ToUtf8(std::string_view bytes);
// Bytes of a file that may predate UTF-8: the text without a UTF-8 byte order mark, converted
// from Latin-1 when it is not valid UTF-8.
std::string decodeFileText(std::string_view bytes);
// The first maxCharacters characters of UTF-8 text.
std::string_view utf8Left(std::string_view text, std::size_t maxCharacters);

bool equalsIgnoreCase(std::string_view a, std::string_view b);
bool lessIgnoreCase(std::string_view a, std::string_view b);

// The first line of text without its LF or CR LF; text keeps what follows it.
std::string_view takeLine(std::string_view& text);

// Blanks are spaces and tabs.
std::string_view trimBlanks(std::string_view text);

inline constexpr std::string_view utf8Bom = "\xEF\xBB\xBF";

// The value of a hexadecimal digit in either letter case, -1 for any other character.
constexpr int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace platform::text
