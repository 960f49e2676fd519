/*
 * Builds FTP command lines and reads the values FTP replies carry: it turns a verb and argument
 * into a CRLF-ended line, blanks a PASS argument for logging, parses PASV, EPSV, SIZE, PWD and
 * transfer-opening replies, and formats PORT and EPRT arguments. The functions are free and keep
 * no state, and each parser returns nullopt for text it cannot use rather than throwing.
 */
#include "platform/ftpengine/ftpwire.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace platform::ftpengine {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool holdsLineBreakOrNul(std::string_view text)
{
    // The explicit length 3 makes the view include the NUL; a view built from the literal alone
    // would stop before it.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Digits only, no sign, and no larger than max.
std::optional<std::int64_t> plainNumber(std::string_view text, std::int64_t max)
{
    // The 18-digit cap keeps the accumulation below the int64 limit (10^18 is under 9.2·10^18), so
    // the comparison with max cannot see an overflowed value.
    if (text.empty() || text.size() > 18 || !std::all_of(text.begin(), text.end(), isDigit))
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : text)
        value = value * 10 + (c - '0');
    return value <= max ? std::optional<std::int64_t>(value) : std::nullopt;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool isWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

} // namespace

std::optional<std::string> ftpCommandLine(std::string_view verb, std::string_view argument)
{
    // A CR, LF or NUL in either part would let the text end the command early and start another,
    // so the whole line is refused.
    if (verb.empty() || holdsLineBreakOrNul(verb) || holdsLineBreakOrNul(argument))
        return std::nullopt;
    std::string line(verb);
    if (!argument.empty())
        line.append(" ").append(argument);
    return line.append("\r\n");
}

std::string maskPassword(std::string_view line)
{
    // A match needs "PASS" in any case, not preceded by a letter, digit or underscore and followed
    // by a space: "pass secret" becomes "pass ****", while "PASSWORD x" and "MYPASS x" stay as
    // they are.
    for (std::size_t at = 0; at + 4 < line.size(); ++at) {
        const bool word = (at == 0 || !isWordChar(line[at - 1])) && line[at + 4] == ' ';
        if (!word)
            continue;
        std::string upper(line.substr(at, 4));
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        if (upper == "PASS")
            return std::string(line.substr(0, at + 5)) + "****";
    }
    return std::string(line);
}

std::optional<SocketAddress> parsePasvReply(std::string_view text)
{
    // The numbers stand in parentheses; servers that leave those out still put them after the code.
    std::string_view rest = text.size() > 3 ? text.substr(3) : std::string_view();
    const std::size_t open = rest.find('(');
    if (open != std::string_view::npos) {
        const std::size_t close = rest.find(')', open);
        if (close == std::string_view::npos)
            return std::nullopt;
        rest = rest.substr(open + 1, close - open - 1);
    } else {
        // Without parentheses, the run of digits and commas from the first digit after the code is
        // taken.
        const auto first = std::find_if(rest.begin(), rest.end(), isDigit);
        rest.remove_prefix(std::size_t(first - rest.begin()));
        std::size_t end = 0;
        while (end < rest.size() && (isDigit(rest[end]) || rest[end] == ','))
            ++end;
        rest = rest.substr(0, end);
    }
    std::array<std::int64_t, 6> numbers {};
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const std::size_t comma = rest.find(',');
        // The first five numbers must each be followed by a comma and the sixth must not, so
        // exactly six numbers are accepted.
        if ((comma == std::string_view::npos) != (i == numbers.size() - 1))
            return std::nullopt;
        const auto value = plainNumber(trimmed(rest.substr(0, comma)), 255);
        if (!value)
            return std::nullopt;
        numbers[i] = *value;
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    SocketAddress address;
    address.family = SocketAddress::ipv4;
    for (std::size_t i = 0; i < 4; ++i)
        address.bytes[i] = std::uint8_t(numbers[i]);
    address.port = std::uint16_t(numbers[4] * 256 + numbers[5]);
    // A port of 0 cannot be connected to, so such a reply is refused.
    if (address.port == 0)
        return std::nullopt;
    return address;
}

std::optional<std::uint16_t> parseEpsvReply(std::string_view text)
{
    const std::size_t open = text.find('(');
    // When there is no opening parenthesis, close stays npos and the reply is refused.
    const std::size_t close = open == std::string_view::npos ? open : text.find(')', open);
    if (close == std::string_view::npos)
        return std::nullopt;
    std::string_view inside = text.substr(open + 1, close - open - 1);
    // d<proto>d<address>d port d, the delimiter being any printable character but a digit;
    // protocol and address are left empty by RFC 2428, and not used when a server names them.
    if (inside.size() < 5 || isDigit(inside[0]) || inside.back() != inside[0])
        return std::nullopt;
    const char delimiter = inside[0];
    inside = inside.substr(1, inside.size() - 2);
    const std::size_t second = inside.find(delimiter);
    const std::size_t third = second == std::string_view::npos ? second : inside.find(delimiter, second + 1);
    if (third == std::string_view::npos)
        return std::nullopt;
    const auto port = plainNumber(inside.substr(third + 1), 65535);
    if (!port || *port == 0)
        return std::nullopt;
    return std::uint16_t(*port);
}

std::optional<std::string> portArgument(const SocketAddress& address)
{
    if (!address.isV4())
        return std::nullopt;
    std::string text;
    for (int i = 0; i < 4; ++i)
        text += std::to_string(address.bytes[std::size_t(i)]) + ',';
    // The port goes out as high byte then low byte, so port 5001 ends the argument with "19,137".
    return text + std::to_string(address.port >> 8) + ',' + std::to_string(address.port & 0xff);
}

std::optional<std::string> eprtArgument(const SocketAddress& address)
{
    if (address.family == SocketAddress::none)
        return std::nullopt;
    // 1 marks an IPv4 address and 2 an IPv6 one, giving for example "|1|<host>|5001|".
    return std::string(address.isV4() ? "|1|" : "|2|") + address.hostText() + '|' + std::to_string(address.port) + '|';
}

std::optional<std::int64_t> sizeFromOpening(std::string_view text)
{
    static constexpr std::string_view unit = " bytes)";
    std::size_t end = text.size();
    // The search runs backwards, taking the last " bytes)" with a plain number after a "(": "150
    // Opening data connection for a.txt (1234 bytes)" gives 1234. When a candidate has no valid
    // number, earlier ones are tried.
    while (end > 0) {
        const std::size_t close = text.substr(0, end).rfind(unit);
        if (close == std::string_view::npos)
            return std::nullopt;
        const std::size_t open = text.substr(0, close).rfind('(');
        if (open != std::string_view::npos)
            if (auto size = plainNumber(text.substr(open + 1, close - open - 1), std::int64_t(1) << 62))
                return size;
        end = close;
    }
    return std::nullopt;
}

std::optional<std::int64_t> parseSizeReply(std::string_view text)
{
    // Only the first line is read, and it must start with "213 ".
    const std::string_view first = text.substr(0, text.find('\n'));
    if (first.size() < 5 || first.substr(0, 4) != "213 ")
        return std::nullopt;
    return plainNumber(trimmed(first.substr(4)), std::int64_t(1) << 62);
}

std::optional<std::string> parsePwdReply(std::string_view text)
{
    const std::size_t open = text.find('"');
    if (open == std::string_view::npos) {
        // With no quotes, the first space-delimited word of the trimmed text is taken as the
        // folder.
        const std::string_view word = trimmed(text).substr(0, trimmed(text).find(' '));
        return word.empty() ? std::nullopt : std::optional<std::string>(std::string(word));
    }
    std::string path;
    for (std::size_t at = open + 1; at < text.size(); ++at) {
        if (text[at] != '"') {
            path += text[at];
            continue;
        }
        // A doubled quote stands for one quote inside the path, so "/a""b" gives /a"b. An unclosed
        // quote yields nullopt.
        if (at + 1 < text.size() && text[at + 1] == '"') {
            path += '"';
            ++at;
            continue;
        }
        return path.empty() ? std::nullopt : std::optional<std::string>(path);
    }
    return std::nullopt;
}

} // namespace platform::ftpengine
