#pragma once

#include <QAbstractSocket>
#include <QHostAddress>

namespace platform::net {

// The socket states the callers test, numbered as they were on the old control.
// HostResolved is passed through inside one call and never observed; Open is unused by TCP.
enum class SocketState {
    Closed = 0,
    Open = 1,
    Listening = 2,
    ConnectionPending = 3,
    ResolvingHost = 4,
    HostResolved = 5,
    Connecting = 6,
    Connected = 7,
    Closing = 8,
    Error = 9,
};

// The error numbers the callers show, in the classic socket numbering (10061 refused, 11001 host
// not found, ...), so messages and logs keep the numbers users know.
int socketErrorCode(QAbstractSocket::SocketError error);

// An IPv4 peer seen through a dual-stack socket comes as ::ffff:a.b.c.d; callers compare and
// announce plain IPv4, so such addresses are given back as IPv4.
QHostAddress plainAddress(const QHostAddress& address);

} // namespace platform::net
