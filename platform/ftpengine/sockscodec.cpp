/*
 * Encodes SOCKS 4 and SOCKS 5 requests as byte strings, and checks and decodes the proxy's
 * replies, with no I/O. Encoders return nullopt when the target or the credentials cannot be put
 * in the message. Decoders check length and version before they read any field. For SOCKS 5,
 * socks5ReplySize works out a reply's full length from its first five bytes, so the reader knows
 * how much to collect before calling decodeSocks5Reply.
 */
#include "platform/ftpengine/sockscodec.h"

namespace platform::ftpengine {

namespace {

// Writes the port high byte first: 1080 (0x0438) becomes the bytes 0x04, 0x38.
void appendPort(std::string& message, std::uint16_t port)
{
    message += char(port >> 8);
    message += char(port & 0xff);
}

std::uint16_t readPort(std::string_view bytes)
{
    // Callers pass at least two bytes; the casts to uint8_t stop a byte such as 0x80 from
    // sign-extending before the shift, so 0x04 0x38 reads back as 1080.
    return std::uint16_t((std::uint8_t(bytes[0]) << 8) | std::uint8_t(bytes[1]));
}

} // namespace

std::optional<std::string> socks4Request(SocksCommand command, const SocketAddress& target, std::string_view userId)
{
    if (!target.isV4() || userId.find('\0') != std::string_view::npos)
        return std::nullopt;
    // The layout is version 4, command, port, IPv4 address, user id, NUL; a CONNECT with user id
    // "ftp" gives 1 + 1 + 2 + 4 + 3 + 1 = 12 bytes.
    std::string message {char(4), char(command)};
    appendPort(message, target.port);
    message.append(reinterpret_cast<const char*>(target.bytes.data()), 4);
    message.append(userId);
    message += '\0';
    return message;
}

std::optional<SocksReply> decodeSocks4Reply(std::string_view reply)
{
    // A SOCKS 4 reply starts with 0, not 4; any other length or first byte is rejected before a
    // field is read.
    if (reply.size() != socks4ReplySize || reply[0] != 0)
        return std::nullopt;
    SocksReply decoded;
    decoded.code = std::uint8_t(reply[1]);
    decoded.granted = decoded.code == 90;
    decoded.address.family = SocketAddress::ipv4;
    decoded.address.port = readPort(reply.substr(2, 2));
    for (std::size_t i = 0; i < 4; ++i)
        decoded.address.bytes[i] = std::uint8_t(reply[4 + i]);
    return decoded;
}

std::string socks5Greeting(bool offerUserPassword)
{
    if (offerUserPassword)
        return {char(5), char(2), char(socks5NoAuthentication), char(socks5UserPassword)};
    return {char(5), char(1), char(socks5NoAuthentication)};
}

std::optional<int> decodeSocks5Method(std::string_view reply)
{
    // 0xff is the proxy saying none of the offered methods is acceptable, so it is folded into
    // nullopt together with malformed replies.
    if (reply.size() != socks5MethodReplySize || reply[0] != 5 || std::uint8_t(reply[1]) == 0xff)
        return std::nullopt;
    return std::uint8_t(reply[1]);
}

std::optional<std::string> socks5UserPasswordRequest(std::string_view user, std::string_view password)
{
    // Each length is sent in a single byte, hence the limit of 255; an empty password is accepted,
    // an empty user is not.
    if (user.empty() || user.size() > 255 || password.size() > 255)
        return std::nullopt;
    std::string message {char(1), char(user.size())};
    message.append(user);
    message += char(password.size());
    message.append(password);
    return message;
}

bool socks5AuthAccepted(std::string_view reply)
{
    return reply.size() == socks5AuthReplySize && reply[0] == 1 && reply[1] == 0;
}

std::string socks5Request(SocksCommand command, const SocketAddress& target)
{
    // Reserved byte 0, then address type 1 for IPv4 or 4 for IPv6, then the address, then the port
    // last, which is the reverse of the SOCKS 4 order.
    std::string message {char(5), char(command), char(0), char(target.isV4() ? 1 : 4)};
    message.append(reinterpret_cast<const char*>(target.bytes.data()), target.isV4() ? 4 : 16);
    appendPort(message, target.port);
    return message;
}

std::optional<std::size_t> socks5ReplySize(std::string_view head)
{
    if (head.size() < 5 || head[0] != 5)
        return std::nullopt;
    switch (head[3]) {
    case 1:
        return 4 + 4 + 2;
    case 4:
        return 4 + 16 + 2;
    case 3:
        // A domain comes as a length byte followed by the name: length 11 gives 4 + 1 + 11 + 2 =
        // 18 bytes.
        return 4 + 1 + std::size_t(std::uint8_t(head[4])) + 2;
    default:
        return std::nullopt;
    }
}

std::optional<SocksReply> decodeSocks5Reply(std::string_view reply)
{
    const auto size = socks5ReplySize(reply);
    if (!size || reply.size() != *size)
        return std::nullopt;
    SocksReply decoded;
    decoded.code = std::uint8_t(reply[1]);
    decoded.granted = decoded.code == 0;
    // Only numeric addresses are copied into address; for a domain reply only the port is decoded.
    if (reply[3] == 1 || reply[3] == 4) {
        const std::size_t length = reply[3] == 1 ? 4 : 16;
        decoded.address.family = reply[3] == 1 ? SocketAddress::ipv4 : SocketAddress::ipv6;
        for (std::size_t i = 0; i < length; ++i)
            decoded.address.bytes[i] = std::uint8_t(reply[4 + i]);
    }
    decoded.address.port = readPort(reply.substr(reply.size() - 2));
    return decoded;
}

std::string socksRefusalText(int version, int code)
{
    if (version == 4) {
        switch (code) {
        case 92:
            return "the proxy cannot reach the identd of this machine";
        case 93:
            return "the proxy's identd check refused the user name";
        default:
            return "the proxy refused or failed the request";
        }
    }
    switch (code) {
    case 1:
        return "general SOCKS server failure";
    case 2:
        return "connection not allowed by the proxy's rules";
    case 3:
        return "network unreachable";
    case 4:
        return "host unreachable";
    case 5:
        return "connection refused";
    case 6:
        return "TTL expired";
    case 7:
        return "command not supported by the proxy";
    case 8:
        return "address type not supported by the proxy";
    default:
        return "the proxy refused the request (code " + std::to_string(code) + ")";
    }
}

} // namespace platform::ftpengine
