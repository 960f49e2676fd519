#pragma once

// Connections through a SOCKS 4 or SOCKS 5 proxy: CONNECT for the control connection and
// passive data, BIND for active data. Credentials go to the proxy only, never to a log.

#include "platform/ftpengine/netio.h"

#include <cstdint>
#include <string>

namespace platform::ftpengine {

struct FirewallSettings {
    int kind = 0;   // FirewallKindValue
    std::string host;
    std::uint16_t port = 1080;
    std::string user;
    std::string password;

    bool used() const { return kind == 4 || kind == 5; }
};

// A connection to target through the proxy, ready for the target's protocol.
TcpSocket socksConnect(const FirewallSettings& firewall, const SocketAddress& target, const WaitLimits& limits);

// A port the proxy opened for server to connect to (BIND), and where it is.
struct SocksBinding {
    TcpSocket socket;
    SocketAddress announced;
};
SocksBinding socksBind(const FirewallSettings& firewall, const SocketAddress& server, const WaitLimits& limits);
// Waits for the proxy's second reply (the server connected); the socket then carries the data.
// Returns false when watchFd became readable first.
bool socksAwaitBoundPeer(SocksBinding& binding, const FirewallSettings& firewall, const WaitLimits& limits, int watchFd);

} // namespace platform::ftpengine
