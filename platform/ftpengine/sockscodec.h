#pragma once

// The messages of SOCKS 4 (RFC-less, with the user id) and SOCKS 5 (RFC 1928, user/password
// of RFC 1929): encoded requests and decoded replies. Pure functions, standard library only.

#include "platform/ftpengine/ipaddress.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::ftpengine {

enum class SocksCommand : std::uint8_t { connect = 1, bind = 2 };

struct SocksReply {
    bool granted = false;
    int code = 0;                 // the proxy's status byte
    SocketAddress address;        // bound address (BIND) or the proxy's outgoing one
};

// SOCKS 4 request: IPv4 target only; nullopt for another address or a user id with a NUL.
std::optional<std::string> socks4Request(SocksCommand command, const SocketAddress& target, std::string_view userId);
inline constexpr std::size_t socks4ReplySize = 8;
// Decodes the 8-byte reply; nullopt when it is no SOCKS 4 reply.
std::optional<SocksReply> decodeSocks4Reply(std::string_view reply);

// Greeting offering "no authentication", and user/password when credentials are given.
std::string socks5Greeting(bool offerUserPassword);
inline constexpr std::size_t socks5MethodReplySize = 2;
inline constexpr int socks5NoAuthentication = 0;
inline constexpr int socks5UserPassword = 2;
// The method the proxy chose; nullopt when the reply is no SOCKS 5 reply or refuses all (0xFF).
std::optional<int> decodeSocks5Method(std::string_view reply);
// User/password sub-negotiation; nullopt when a part is empty or longer than 255 bytes.
std::optional<std::string> socks5UserPasswordRequest(std::string_view user, std::string_view password);
inline constexpr std::size_t socks5AuthReplySize = 2;
bool socks5AuthAccepted(std::string_view reply);
std::string socks5Request(SocksCommand command, const SocketAddress& target);
// A reply's whole length, known once its first five bytes are in; nullopt when malformed.
std::optional<std::size_t> socks5ReplySize(std::string_view head);
std::optional<SocksReply> decodeSocks5Reply(std::string_view reply);

// Why the proxy refused, for the error text.
std::string socksRefusalText(int version, int code);

} // namespace platform::ftpengine
