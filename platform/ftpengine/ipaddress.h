#pragma once

// An IPv4 or IPv6 address with a port, as the FTP and SOCKS texts carry them. POSIX only.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sockaddr;
struct sockaddr_storage;

namespace platform::ftpengine {

struct SocketAddress {
    enum Family : std::uint8_t { none = 0, ipv4 = 4, ipv6 = 6 };
    Family family = none;
    std::array<std::uint8_t, 16> bytes {};   // IPv4 uses the first four
    std::uint16_t port = 0;

    bool isV4() const { return family == ipv4; }
    bool isV6() const { return family == ipv6; }
    // The address alone, compared byte for byte; an IPv4 address mapped into IPv6 counts as IPv4.
    bool sameHost(const SocketAddress& other) const;
    // "127.0.0.1" or "::1".
    std::string hostText() const;
    // "127.0.0.1:21" or "[::1]:21".
    std::string text() const;

    // Numeric text only: no name look-up.
    static std::optional<SocketAddress> fromText(std::string_view host, std::uint16_t port = 0);
    static SocketAddress fromSockaddr(const sockaddr* address);
    // Fills storage; returns the length for connect/bind.
    unsigned toSockaddr(sockaddr_storage& storage) const;
};

} // namespace platform::ftpengine
