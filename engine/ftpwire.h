#pragma once

// The download engine's own rules for its FTP downloads: the active data ports and the move back
// of a resume. The texts on the wire are the FTP engine's (platform/ftpengine/ftpwire.h); these
// helpers hand it the window's addresses.

#include "platform/ftpengine/ipaddress.h"

#include <QHostAddress>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <random>

namespace engine {

// A control connection over IPv6: PORT and PASV cannot name its addresses, EPRT and EPSV are
// used instead (RFC 2428). An IPv4 address written as IPv6 counts as IPv4.
bool isIpv6Control(const QHostAddress& localAddress);
// The address and port as the wire routines take them; an IPv4 address written as IPv6 becomes
// IPv4.
platform::ftpengine::SocketAddress socketAddress(const QHostAddress& address, quint16 port);

// Active data ports: 12 * 256 + k for k from 6 to 139, announced as the bytes 12 and k.
inline constexpr int activePortHigh = 12;
inline constexpr int activePortLowFirst = 6;
inline constexpr int activePortLowCount = 134;
// A port of that range picked at random.
quint16 FindPort(std::mt19937& random);
// The port to listen on: from FindPort's pick, every port of the range in turn until listen
// takes one; nullopt when none can be taken.
std::optional<quint16> chooseActivePort(std::mt19937& random, const std::function<bool(quint16)>& listen);

// Segment 0 of a resumed FTP download moved back by rollback bytes, never before offset 0.
struct FtpRestart {
    qint64 start;      // offset asked for with REST
    qint64 position;   // 1-based write position: start + 1
};
FtpRestart ftpRollBack(qint64 writePosition, qint64 rollback);

} // namespace engine
