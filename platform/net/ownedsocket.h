#pragma once

#include <QTcpSocket>
#include <memory>

namespace platform::net {

// Releasing a socket silences it at once: it raises no further signals to anyone. Bytes already
// handed to send still go out before the connection is shut; the object itself goes with
// deleteLater, since a release often happens inside one of the socket's own signals.
struct ReleaseSocket {
    void operator()(QTcpSocket* socket) const;
};
using OwnedSocket = std::unique_ptr<QTcpSocket, ReleaseSocket>;

} // namespace platform::net
