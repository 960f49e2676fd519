/*
 * Implements the profile-string calls on top of the line scanner. Each call reads the whole file,
 * scans it into lines, finds the first matching section and entry, and works on byte offsets into
 * the text. Writers splice the text at those offsets and save it atomically, with the byte order
 * mark put back in front. No state is kept between calls.
 */
#include "platform/ini/ini.h"

#include "platform/ini/initext.h"
#include "platform/textfile/atomicfile.h"
#include "platform/textfile/textcodec.h"

#include <algorithm>

namespace platform::ini {
namespace {

constexpr std::string_view newline = "\r\n";

std::optional<std::string> readText(const std::filesystem::path& file)
{
    std::error_code error;
    const std::optional<std::string> bytes = readFile(file, error);
    return bytes ? std::optional<std::string>(text::decodeFileText(*bytes)) : std::nullopt;
}

// A file being changed: its byte order mark kept apart so the edits see only the text.
struct EditableFile {
    std::string bom;
    std::string text;
};

std::optional<EditableFile> readForEdit(const std::filesystem::path& file)
{
    std::error_code error;
    const std::optional<std::string> bytes = readFile(file, error);
    // A missing file counts as empty, so a write creates it and a delete finds nothing to remove;
    // any other read error fails the call.
    if (!bytes)
        return error == std::errc::no_such_file_or_directory ? std::optional<EditableFile>(EditableFile{})
                                                              : std::nullopt;
    return EditableFile{bytes->starts_with(text::utf8Bom) ? std::string(text::utf8Bom) : std::string(),
                        text::decodeFileText(*bytes)};
}

bool save(const std::filesystem::path& file, const EditableFile& editable)
{
    return writeFileAtomically(file, editable.bom + editable.text);
}

bool holdsLineBreakOrNul(std::string_view text)
{
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool isWritableSection(std::string_view section)
{
    // A "]" in the name would cut it short when read back, and a name of only blanks would trim to
    // nothing.
    return !holdsLineBreakOrNul(section) && !text::trimBlanks(section).empty()
        && section.find(']') == std::string_view::npos;
}

bool isWritableKey(std::string_view key)
{
    const std::string_view trimmed = text::trimBlanks(key);
    // An "=" would split the key when read back, and a leading "[" or ";" would make the line read
    // as a section or a comment.
    return !holdsLineBreakOrNul(key) && !trimmed.empty() && key.find('=') == std::string_view::npos
        && trimmed.front() != '[' && trimmed.front() != ';';
}

// Inserts a line after line index `after`, giving that line a line break when it has none.
void insertLineAfter(std::string& text, const IniLine& after, std::string_view line)
{
    // When end equals next, the line is the last one and has no break, so a break is added before
    // the new line.
    std::string inserted = after.end == after.next ? std::string(newline) : std::string();
    inserted.append(line).append(newline);
    text.insert(after.next, inserted);
}

} // namespace

std::optional<std::string> readString(const std::filesystem::path& file, std::string_view section,
                                      std::string_view key, std::size_t bufferSize)
{
    const std::optional<std::string> text = readText(file);
    if (!text)
        return std::nullopt;
    const std::vector<IniLine> lines = scanLines(*text);
    const std::optional<SectionLines> found = findSection(lines, section);
    const std::optional<std::size_t> entry = found ? findEntry(lines, *found, key) : std::nullopt;
    if (!entry)
        return std::nullopt;
    // bufferSize counts a terminator: 32767 allows 32766 characters, and 0 gives an empty string.
    const std::size_t maxCharacters = bufferSize == 0 ? 0 : bufferSize - 1;
    return std::string(text::utf8Left(processValue(lines[*entry].rawValue), maxCharacters));
}

bool writeString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                 std::string_view value)
{
    if (!isWritableSection(section) || !isWritableKey(key) || holdsLineBreakOrNul(value))
        return false;
    std::optional<EditableFile> editable = readForEdit(file);
    if (!editable)
        return false;
    std::string& text = editable->text;
    const std::vector<IniLine> lines = scanLines(text);
    const std::optional<SectionLines> found = findSection(lines, section);
    if (!found) {
        // A last line without a break gets one, so the new header starts a line of its own.
        if (!text.empty() && !text.ends_with('\n'))
            text += newline;
        text.append("[").append(section).append("]").append(newline);
        text.append(key).append("=").append(encodeValue(value)).append(newline);
    } else if (const std::optional<std::size_t> entry = findEntry(lines, *found, key)) {
        const IniLine& line = lines[*entry];
        // Only the span from begin to end is replaced, so the key keeps the spelling found in the
        // file and the line keeps its own line break.
        text.replace(line.begin, line.end - line.begin, std::string(line.name) + "=" + encodeValue(value));
    } else {
        // found->end is at least header + 1, so last starts inside the section; trailing blank
        // lines are stepped over so the new entry sits after the last non-blank line. Example:
        // header 2, entry 3, blanks at 4 and 5, next header at 6 gives last 3.
        std::size_t last = found->end - 1;
        while (last > found->header && lines[last].kind == IniLine::Kind::Blank)
            --last;
        insertLineAfter(text, lines[last], std::string(key) + "=" + encodeValue(value));
    }
    return save(file, *editable);
}

bool deleteKey(const std::filesystem::path& file, std::string_view section, std::string_view key)
{
    std::optional<EditableFile> editable = readForEdit(file);
    if (!editable)
        return false;
    const std::vector<IniLine> lines = scanLines(editable->text);
    const std::optional<SectionLines> found = findSection(lines, section);
    const std::optional<std::size_t> entry = found ? findEntry(lines, *found, key) : std::nullopt;
    // A key that is already absent counts as success, and the file is not rewritten.
    if (!entry)
        return true;
    // Erasing up to next removes the line break too, so no empty line is left behind.
    editable->text.erase(lines[*entry].begin, lines[*entry].next - lines[*entry].begin);
    return save(file, *editable);
}

bool deleteSection(const std::filesystem::path& file, std::string_view section)
{
    std::optional<EditableFile> editable = readForEdit(file);
    if (!editable)
        return false;
    const std::vector<IniLine> lines = scanLines(editable->text);
    const std::optional<SectionLines> found = findSection(lines, section);
    if (!found)
        return true;
    const std::size_t begin = lines[found->header].begin;
    // The section runs up to the start of the next header, or to the end of the text when it is
    // the last section.
    const std::size_t end = found->end < lines.size() ? lines[found->end].begin : editable->text.size();
    editable->text.erase(begin, end - begin);
    return save(file, *editable);
}

std::vector<std::string> sectionNames(const std::filesystem::path& file)
{
    std::vector<std::string> names;
    const std::optional<std::string> text = readText(file);
    if (!text)
        return names;
    for (const IniLine& line : scanLines(*text)) {
        if (line.kind != IniLine::Kind::Section)
            continue;
        // Names are compared case-insensitively, and the spelling of the first occurrence is kept.
        if (std::none_of(names.begin(), names.end(),
                         [&](const std::string& name) { return text::equalsIgnoreCase(name, line.name); }))
            names.emplace_back(line.name);
    }
    return names;
}

std::vector<std::pair<std::string, std::string>> sectionEntries(const std::filesystem::path& file,
                                                                std::string_view section)
{
    std::vector<std::pair<std::string, std::string>> entries;
    const std::optional<std::string> text = readText(file);
    if (!text)
        return entries;
    const std::vector<IniLine> lines = scanLines(*text);
    const std::optional<SectionLines> found = findSection(lines, section);
    if (!found)
        return entries;
    // Every entry line in the section is returned, repeated keys included.
    for (std::size_t i = found->header + 1; i < found->end; ++i)
        if (lines[i].kind == IniLine::Kind::Entry)
            entries.emplace_back(lines[i].name, processValue(lines[i].rawValue));
    return entries;
}

} // namespace platform::ini
