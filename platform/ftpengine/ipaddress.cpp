/*
 * Converts SocketAddress between its byte form, numeric text and the system's sockaddr structures,
 * and compares hosts. The bytes hold the address in network order, the layout inet_pton, inet_ntop
 * and sin_addr or sin6_addr use, so each conversion is a plain copy. Ports are kept in host order
 * and swapped only at the sockaddr boundary.
 */
#include "platform/ftpengine/ipaddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace platform::ftpengine {

namespace {

// ::ffff:a.b.c.d as a.b.c.d.
SocketAddress unmapped(SocketAddress address)
{
    static constexpr std::uint8_t prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (address.isV6() && std::equal(prefix, prefix + 12, address.bytes.begin())) {
        std::copy(address.bytes.begin() + 12, address.bytes.end(), address.bytes.begin());
        // Zeroing the tail makes the bytes equal to those of an address built as IPv4, so the
        // whole-array compare in sameHost matches.
        std::fill(address.bytes.begin() + 4, address.bytes.end(), 0);
        address.family = SocketAddress::ipv4;
    }
    return address;
}

} // namespace

bool SocketAddress::sameHost(const SocketAddress& other) const
{
    const SocketAddress a = unmapped(*this);
    const SocketAddress b = unmapped(other);
    // Two addresses of family none never count as the same host, although their bytes are equal.
    return a.family == b.family && a.family != none && a.bytes == b.bytes;
}

std::string SocketAddress::hostText() const
{
    char buffer[INET6_ADDRSTRLEN] = {};
    if (family == ipv4)
        ::inet_ntop(AF_INET, bytes.data(), buffer, sizeof buffer);
    else if (family == ipv6)
        ::inet_ntop(AF_INET6, bytes.data(), buffer, sizeof buffer);
    // An address of family none yields an empty string, because the buffer starts zeroed.
    return buffer;
}

std::string SocketAddress::text() const
{
    const std::string host = hostText();
    return (family == ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::optional<SocketAddress> SocketAddress::fromText(std::string_view host, std::uint16_t port)
{
    std::string bare(host);
    // Accepts the bracketed form that text() writes, so "[::1]" parses as ::1.
    if (bare.size() >= 2 && bare.front() == '[' && bare.back() == ']')
        bare = bare.substr(1, bare.size() - 2);
    SocketAddress address;
    address.port = port;
    // IPv4 is tried first and IPv6 second. A name such as "localhost" fails both, since neither
    // call looks names up.
    if (::inet_pton(AF_INET, bare.c_str(), address.bytes.data()) == 1)
        address.family = ipv4;
    else if (::inet_pton(AF_INET6, bare.c_str(), address.bytes.data()) == 1)
        address.family = ipv6;
    else
        return std::nullopt;
    return address;
}

SocketAddress SocketAddress::fromSockaddr(const sockaddr* address)
{
    SocketAddress result;
    // The address is copied into a local sockaddr_in rather than read through a cast pointer. Any
    // other family leaves the result at family none with port 0.
    if (address->sa_family == AF_INET) {
        sockaddr_in v4 {};
        std::memcpy(&v4, address, sizeof v4);
        result.family = ipv4;
        std::memcpy(result.bytes.data(), &v4.sin_addr, 4);
        result.port = ntohs(v4.sin_port);
    } else if (address->sa_family == AF_INET6) {
        sockaddr_in6 v6 {};
        std::memcpy(&v6, address, sizeof v6);
        result.family = ipv6;
        std::memcpy(result.bytes.data(), &v6.sin6_addr, 16);
        result.port = ntohs(v6.sin6_port);
    }
    return result;
}

unsigned SocketAddress::toSockaddr(sockaddr_storage& storage) const
{
    std::memset(&storage, 0, sizeof storage);
    if (family == ipv4) {
        sockaddr_in v4 {};
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        std::memcpy(&v4.sin_addr, bytes.data(), 4);
        std::memcpy(&storage, &v4, sizeof v4);
        return sizeof v4;
    }
    // Every family but ipv4 takes this path.
    sockaddr_in6 v6 {};
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(port);
    std::memcpy(&v6.sin6_addr, bytes.data(), 16);
    std::memcpy(&storage, &v6, sizeof v6);
    return sizeof v6;
}

} // namespace platform::ftpengine
