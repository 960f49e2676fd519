#include "platform/net/ownedsocket.h"

#include <QTimer>

namespace platform::net {

namespace {
// A peer that stops reading must not keep a released socket alive for ever.
constexpr int flushGraceMs = 30000;

void dropNow(QTcpSocket* socket)
{
    socket->abort();
    socket->deleteLater();
}
} // namespace

void ReleaseSocket::operator()(QTcpSocket* socket) const
{
    socket->disconnect();
    if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesToWrite() == 0) {
        dropNow(socket);
        return;
    }
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QAbstractSocket::errorOccurred, socket, [socket] { dropNow(socket); });
    QTimer::singleShot(flushGraceMs, socket, [socket] { dropNow(socket); });
    socket->disconnectFromHost();
}

} // namespace platform::net
