/*
 * Keeps a hive in memory as a tree of HiveKey nodes and converts it to and from its line-based
 * text form. serialize writes the header, then walks the tree depth-first, writing each key's full
 * path and its quoted values; parse checks the header, every key header and every name=data line,
 * and rebuilds the tree through createKey. Key and value names are matched ignoring case, sub-keys
 * are kept sorted that way, and values keep the order they were set. appendQuoted and takeQuoted
 * are an escaping pair, so every byte value comes back unchanged.
 */
#include "platform/registry/hive.h"

#include "platform/textfile/textcodec.h"

#include <algorithm>
#include <set>

namespace platform {
namespace {

// Text form: a header line, then per key a line "[path]" followed by its values as
// "name"="text" lines, "@" naming the default value. Quoted texts escape \ " CR LF TAB as
// \\ \" \r \n \t, and other control characters and bytes that are not UTF-8 as \xHH, so every
// value is stored whole and the file stays readable UTF-8.
constexpr std::string_view header = "Quenmar registry hive 1";
constexpr std::string_view newline = "\r\n";

bool isControl(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

void appendQuoted(std::string& out, std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    out += '"';
    for (std::size_t pos = 0; pos < text.size();) {
        const char c = text[pos];
        const auto byte = static_cast<unsigned char>(c);
        // A result of 0 means no valid UTF-8 sequence starts at pos, and that byte is escaped by
        // itself.
        const std::size_t length = text::utf8SequenceLength(text, pos);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (length == 0 || isControl(byte)) {
            // For example, a lone byte 0xC3 becomes \xC3: hex[0xC3 >> 4] is 'C' and hex[0x03] is
            // '3'.
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        } else {
            // A valid sequence is copied whole and skipped, so its continuation bytes are never
            // escaped one by one.
            out.append(text.substr(pos, length));
            pos += length;
            continue;
        }
        ++pos;
    }
    out += '"';
}

// Reads a quoted text at the start of line and removes it from line.
std::optional<std::string> takeQuoted(std::string_view& line)
{
    // line is shortened only once the closing quote is found, so on any failure it is left
    // unchanged.
    if (line.empty() || line.front() != '"')
        return std::nullopt;
    std::string text;
    for (std::size_t pos = 1; pos < line.size(); ++pos) {
        const char c = line[pos];
        if (c == '"') {
            line.remove_prefix(pos + 1);
            return text;
        }
        // Any other byte, control bytes included, is taken as it is, so the reader accepts more
        // than appendQuoted writes.
        if (c != '\\') {
            text += c;
            continue;
        }
        if (++pos == line.size())
            return std::nullopt;
        switch (line[pos]) {
        case '\\': text += '\\'; break;
        case '"': text += '"'; break;
        case 'r': text += '\r'; break;
        case 'n': text += '\n'; break;
        case 't': text += '\t'; break;
        case 'x': {
            // Both hex digits must lie inside the line; for a line ending in "\x4", pos+2 is past
            // the end.
            if (pos + 2 >= line.size())
                return std::nullopt;
            const int high = text::hexDigitValue(line[pos + 1]), low = text::hexDigitValue(line[pos + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            // For example, \x41 gives 4*16+1 = 65, the byte 'A'.
            text += static_cast<char>(high * 16 + low);
            pos += 2;
            break;
        }
        default: return std::nullopt;
        }
    }
    return std::nullopt;
}

// Orders header paths ignoring case for the set of declared headers in Hive::parse.
struct LessIgnoreCase {
    bool operator()(const std::string& a, const std::string& b) const { return text::lessIgnoreCase(a, b); }
};

void serializeKey(std::string& out, const HiveKey& key, const std::string& path)
{
    // Every key starts with a blank line and its full path, so a key with no values still survives
    // a round trip.
    out += newline;
    out += '[';
    out += path;
    out += ']';
    out += newline;
    for (const auto& [name, data] : key.values) {
        // The empty name is the default value, written as an unquoted @.
        if (name.empty())
            out += '@';
        else
            appendQuoted(out, name);
        out += '=';
        appendQuoted(out, data);
        out += newline;
    }
    for (const HiveKey& sub : key.subKeys)
        serializeKey(out, sub, path + '\\' + sub.name);
}

} // namespace

// The names point into path, so a KeyPath must not outlive its text. For example, "A\B\" gives A
// and B, "A\\B" fails on the empty middle name, and both "" and "\" give the root.
std::optional<KeyPath> parseKeyPath(std::string_view path)
{
    KeyPath names;
    if (path.ends_with('\\'))
        path.remove_suffix(1);
    if (path.empty())
        return names;
    for (;;) {
        // For the last name, find returns npos, which min turns into the end of path.
        const std::size_t end = std::min(path.find('\\'), path.size());
        const std::string_view name = path.substr(0, end);
        if (name.empty() || std::any_of(name.begin(), name.end(), [](char c) { return isControl(static_cast<unsigned char>(c)); }))
            return std::nullopt;
        names.push_back(name);
        if (end == path.size())
            return names;
        path.remove_prefix(end + 1);
    }
}

HiveKey* HiveKey::subKey(std::string_view subKeyName)
{
    return const_cast<HiveKey*>(std::as_const(*this).subKey(subKeyName));
}

const HiveKey* HiveKey::subKey(std::string_view subKeyName) const
{
    const auto it = std::find_if(subKeys.begin(), subKeys.end(),
                                 [&](const HiveKey& k) { return text::equalsIgnoreCase(k.name, subKeyName); });
    return it == subKeys.end() ? nullptr : &*it;
}

HiveKey& HiveKey::addSubKey(std::string_view subKeyName)
{
    if (HiveKey* existing = subKey(subKeyName))
        return *existing;
    // Inserts before the first name that sorts after the new one, which keeps subKeys ordered
    // ignoring case. Because the vector may move, pointers to siblings taken earlier must not be
    // used afterwards.
    const auto at = std::find_if(subKeys.begin(), subKeys.end(),
                                 [&](const HiveKey& k) { return text::lessIgnoreCase(subKeyName, k.name); });
    return *subKeys.insert(at, HiveKey{std::string(subKeyName), {}, {}});
}

namespace {

template <class Values>
auto findValue(Values& values, std::string_view valueName)
{
    return std::find_if(values.begin(), values.end(),
                        [&](const auto& v) { return text::equalsIgnoreCase(v.first, valueName); });
}

} // namespace

const std::string* HiveKey::value(std::string_view valueName) const
{
    const auto it = findValue(values, valueName);
    return it == values.end() ? nullptr : &it->second;
}

void HiveKey::setValue(std::string_view valueName, std::string_view text)
{
    // An existing value keeps its place and its stored spelling; only its text changes.
    if (const auto it = findValue(values, valueName); it != values.end())
        it->second = text;
    else
        values.emplace_back(valueName, text);
}

bool HiveKey::deleteValue(std::string_view valueName)
{
    const auto it = findValue(values, valueName);
    if (it == values.end())
        return false;
    values.erase(it);
    return true;
}

std::optional<Hive> Hive::parse(std::string_view text)
{
    Hive hive;
    if (text.starts_with(text::utf8Bom))
        text.remove_prefix(text::utf8Bom.size());
    // Empty text, or text that is only a BOM, is an empty hive and needs no header.
    if (text.empty())
        return hive;
    std::set<std::string, LessIgnoreCase> declared;
    HiveKey* current = nullptr;
    bool first = true;
    while (!text.empty()) {
        std::string_view line = text::takeLine(text);
        if (first) {
            if (line != header)
                return std::nullopt;
            first = false;
            continue;
        }
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            if (!line.ends_with(']'))
                return std::nullopt;
            const std::string_view path = line.substr(1, line.size() - 2);
            const auto names = parseKeyPath(path);
            // Refuses "[]", a path ending in a backslash (which parseKeyPath alone would accept),
            // and a second header for the same path in any case.
            if (!names || names->empty() || path.ends_with('\\') || !declared.emplace(path).second)
                return std::nullopt;
            // Missing parents are created too. current is reset at every header, before a later
            // createKey could move the vector it points into.
            current = &hive.createKey(*names);
            continue;
        }
        if (!current)
            return std::nullopt;
        std::optional<std::string> name;
        if (line.front() == '@') {
            name.emplace();
            line.remove_prefix(1);
        } else {
            name = takeQuoted(line);
        }
        // A value name that appears twice in one key, in any case, makes the text invalid.
        if (!name || !line.starts_with('=') || current->value(*name))
            return std::nullopt;
        line.remove_prefix(1);
        std::optional<std::string> data = takeQuoted(line);
        if (!data || !line.empty())
            return std::nullopt;
        // Appending directly keeps the order from the file, since duplicates were already refused.
        current->values.emplace_back(std::move(*name), std::move(*data));
    }
    return hive;
}

std::string Hive::serialize() const
{
    std::string out(header);
    out += newline;
    // Only the root's sub-keys are written, and each one's name starts its path.
    for (const HiveKey& key : root_.subKeys)
        serializeKey(out, key, key.name);
    return out;
}

const HiveKey* Hive::key(const KeyPath& path) const
{
    const HiveKey* key = &root_;
    for (const std::string_view name : path) {
        key = key->subKey(name);
        if (!key)
            return nullptr;
    }
    return key;
}

HiveKey* Hive::key(const KeyPath& path)
{
    return const_cast<HiveKey*>(std::as_const(*this).key(path));
}

HiveKey& Hive::createKey(const KeyPath& path)
{
    HiveKey* key = &root_;
    // Missing keys along the path are added, and existing ones are reused whatever the case of the
    // given name.
    for (const std::string_view name : path)
        key = &key->addSubKey(name);
    return *key;
}

bool Hive::deleteKey(const KeyPath& path)
{
    if (path.empty())
        return false;
    HiveKey* parent = key(KeyPath(path.begin(), path.end() - 1));
    const HiveKey* target = parent ? parent->subKey(path.back()) : nullptr;
    if (!target || !target->subKeys.empty())
        return false;
    // target is a const pointer into subKeys, so its distance from data() gives the index that
    // erase needs.
    parent->subKeys.erase(parent->subKeys.begin() + (target - parent->subKeys.data()));
    return true;
}

} // namespace platform
