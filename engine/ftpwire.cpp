/*
 * Changes the window's addresses into the wire's form, picks the port to listen on in active mode
 * and works out the REST offset after a rollback.
 */
#include "engine/ftpwire.h"

#include <algorithm>

namespace engine {

bool isIpv6Control(const QHostAddress& localAddress)
{
    bool isV4 = false;
    // An IPv4-mapped IPv6 address sets isV4, so it counts as IPv4.
    localAddress.toIPv4Address(&isV4);
    return !isV4 && localAddress.protocol() == QAbstractSocket::IPv6Protocol;
}

platform::ftpengine::SocketAddress socketAddress(const QHostAddress& address, quint16 port)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    QHostAddress plain = isV4 ? QHostAddress(v4) : address;
    // The scope id is cleared so that the address text carries no zone suffix.
    plain.setScopeId({});
    return platform::ftpengine::SocketAddress::fromText(plain.toString().toStdString(), port)
        .value_or(platform::ftpengine::SocketAddress{});
}

quint16 FindPort(std::mt19937& random)
{
    std::uniform_int_distribution<int> low(activePortLowFirst, activePortLowFirst + activePortLowCount - 1);
    // This gives ports 3078 (12*256+6) through 3211 (12*256+139).
    return quint16(activePortHigh * 256 + low(random));
}

std::optional<quint16> chooseActivePort(std::mt19937& random, const std::function<bool(quint16)>& listen)
{
    // The loop starts at the random pick and wraps around. A pick of 3100 gives first = 16, so it
    // tries 3100 to 3211 and then 3078 to 3099, each port once.
    const int first = FindPort(random) - activePortHigh * 256 - activePortLowFirst;
    for (int i = 0; i < activePortLowCount; ++i) {
        const auto port = quint16(activePortHigh * 256 + activePortLowFirst + (first + i) % activePortLowCount);
        if (listen(port))
            return port;
    }
    return std::nullopt;
}

FtpRestart ftpRollBack(qint64 writePosition, qint64 rollback)
{
    const qint64 start = std::max<qint64>(writePosition - rollback, 0);
    // writePosition 5000 with rollback 1000 gives start 4000 and position 4001. A rollback larger
    // than writePosition clamps start to 0.
    return {start, start + 1};
}

} // namespace engine
