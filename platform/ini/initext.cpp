/*
 * Splits INI text into classified lines with their offsets, and finds sections and entries by name
 * among them. The string_views in each IniLine point into the scanned text, so that text must
 * outlive the lines. Value quoting lives here too: encodeValue writes a form that processValue
 * turns back into the value.
 */
#include "platform/ini/initext.h"

#include "platform/textfile/textcodec.h"

namespace platform::ini {
namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isEnclosedInQuotes(std::string_view text)
{
    return text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front();
}

IniLine classify(std::string_view text, std::size_t begin, std::size_t end, std::size_t next)
{
    IniLine line{IniLine::Kind::Other, begin, end, next, {}, {}};
    const std::string_view trimmed = text::trimBlanks(text.substr(begin, end - begin));
    if (trimmed.empty()) {
        line.kind = IniLine::Kind::Blank;
    } else if (trimmed.front() == '[') {
        line.kind = IniLine::Kind::Section;
        // Without a "]", find gives npos and the name runs to the end of the line; "[ Main ]"
        // gives "Main".
        line.name = text::trimBlanks(trimmed.substr(1, trimmed.find(']') - 1));
    } else if (trimmed.front() == ';') {
        line.kind = IniLine::Kind::Comment;
    } else if (const std::size_t equals = trimmed.find('='); equals != std::string_view::npos) {
        line.kind = IniLine::Kind::Entry;
        line.name = text::trimBlanks(trimmed.substr(0, equals));
        // For "key = value" the name is "key" and rawValue is " value", with its blanks kept.
        line.rawValue = trimmed.substr(equals + 1);
    }
    return line;
}

} // namespace

std::vector<IniLine> scanLines(std::string_view text)
{
    std::vector<IniLine> lines;
    for (std::size_t begin = 0; begin < text.size();) {
        const std::size_t lineFeed = text.find('\n', begin);
        const std::size_t next = lineFeed == std::string_view::npos ? text.size() : lineFeed + 1;
        std::size_t end = lineFeed == std::string_view::npos ? text.size() : lineFeed;
        // A CR before the LF is left out of the line, so CR LF and LF files scan the same; empty
        // text gives no lines.
        if (end > begin && text[end - 1] == '\r')
            --end;
        lines.push_back(classify(text, begin, end, next));
        begin = next;
    }
    return lines;
}

std::optional<SectionLines> findSection(const std::vector<IniLine>& lines, std::string_view section)
{
    section = text::trimBlanks(section);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != IniLine::Kind::Section || !text::equalsIgnoreCase(lines[i].name, section))
            continue;
        std::size_t end = i + 1;
        // A section ends at the next header of any name, so a second section with the same name is
        // not merged into the first.
        while (end < lines.size() && lines[end].kind != IniLine::Kind::Section)
            ++end;
        return SectionLines{i, end};
    }
    return std::nullopt;
}

std::optional<std::size_t> findEntry(const std::vector<IniLine>& lines, SectionLines section, std::string_view key)
{
    key = text::trimBlanks(key);
    for (std::size_t i = section.header + 1; i < section.end; ++i)
        if (lines[i].kind == IniLine::Kind::Entry && text::equalsIgnoreCase(lines[i].name, key))
            return i;
    return std::nullopt;
}

std::string_view processValue(std::string_view rawValue)
{
    const std::string_view trimmed = text::trimBlanks(rawValue);
    // A pair is removed only when both ends carry the same quote: 'a b' gives a b, and a lone or
    // mismatched quote stays.
    return isEnclosedInQuotes(trimmed) ? trimmed.substr(1, trimmed.size() - 2) : trimmed;
}

std::string encodeValue(std::string_view value)
{
    // A value such as " a" or 'x' is wrapped in double quotes, which processValue removes again;
    // an empty value is written as it is.
    const bool needsQuotes =
        !value.empty() && (isBlank(value.front()) || isBlank(value.back()) || isEnclosedInQuotes(value));
    return needsQuotes ? '"' + std::string(value) + '"' : std::string(value);
}

} // namespace platform::ini
