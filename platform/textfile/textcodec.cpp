/*
 * Validates and converts UTF-8 text, compares ASCII names without regard to case, and splits text
 * into trimmed lines. utf8SequenceLength is the core: it checks the lead byte's range, then the
 * second byte against a range the lead narrows, which rejects overlong forms, surrogates and code
 * points beyond U+10FFFF, and then the remaining continuation bytes. isValidUtf8, decodeFileText
 * and utf8Left all walk text with it.
 */
#include "platform/textfile/textcodec.h"

#include <algorithm>

namespace platform::text {
namespace {

unsigned char byteAt(std::string_view text, std::size_t pos)
{
    return static_cast<unsigned char>(text[pos]);
}

bool isContinuation(std::string_view text, std::size_t pos)
{
    return pos < text.size() && (byteAt(text, pos) & 0xC0) == 0x80;
}

char foldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::size_t utf8SequenceLength(std::string_view text, std::size_t pos)
{
    const unsigned char lead = byteAt(text, pos);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    // The second byte defaults to the plain continuation range 0x80..0xBF; only the leads E0, ED,
    // F0 and F4 narrow it.
    unsigned char minSecond = 0x80, maxSecond = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            minSecond = 0xA0; // overlong
        if (lead == 0xED)
            maxSecond = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            minSecond = 0x90; // overlong
        if (lead == 0xF4)
            maxSecond = 0x8F; // beyond U+10FFFF
    } else {
        return 0;
    }
    // A lead at the last byte has no second byte, so a truncated sequence returns 0 instead of
    // reading past the end.
    if (pos + 1 >= text.size() || byteAt(text, pos + 1) < minSecond || byteAt(text, pos + 1) > maxSecond)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (!isContinuation(text, pos + i))
            return 0;
    return length;
}

bool isValidUtf8(std::string_view text)
{
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = utf8SequenceLength(text, pos);
        if (length == 0)
            return false;
        pos += length;
    }
    return true;
}

std::string latin1ToUtf8(std::string_view bytes)
{
    std::string utf8;
    utf8.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8 += c;
        } else {
            // Latin-1 bytes are U+0080..U+00FF, which always fit in two bytes: 0xE9 becomes 0xC3
            // 0xA9.
            utf8 += static_cast<char>(0xC0 | (byte >> 6));
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}

std::string decodeFileText(std::string_view bytes)
{
    if (bytes.starts_with(utf8Bom))
        bytes.remove_prefix(utf8Bom.size());
    // Once the BOM is dropped, text that fails validation anywhere is converted whole as Latin-1;
    // the two encodings are never mixed.
    return isValidUtf8(bytes) ? std::string(bytes) : latin1ToUtf8(bytes);
}

std::string_view utf8Left(std::string_view text, std::size_t maxCharacters)
{
    std::size_t pos = 0;
    for (std::size_t count = 0; count < maxCharacters && pos < text.size(); ++count)
        pos += std::max<std::size_t>(1, utf8SequenceLength(text, pos));
    return text.substr(0, std::min(pos, text.size()));
}

bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return foldAscii(x) == foldAscii(y); });
}

bool lessIgnoreCase(std::string_view a, std::string_view b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // Folded bytes compare as unsigned, so bytes above 0x7F sort after every ASCII character,
        // not before it as negative chars would.
        return static_cast<unsigned char>(foldAscii(x)) < static_cast<unsigned char>(foldAscii(y));
    });
}

std::string_view takeLine(std::string_view& text)
{
    // With no LF, find returns npos, which min turns into the whole text. The remove_prefix below
    // then empties text.
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return line;
}

std::string_view trimBlanks(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    // find_last_not_of cannot fail here, because a non-blank character was already found.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace platform::text
