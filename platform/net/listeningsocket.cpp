/*
 * Listens through a QTcpServer and offers each incoming connection to the owner as a
 * PendingConnection that lives on the stack only while connectionRequested() runs. A generation
 * counter, bumped by every close() and so by every listen(), lets offerPending() notice a handler
 * that closed or replaced the server.
 */
#include "platform/net/listeningsocket.h"

#include <QPointer>

namespace platform::net {

PendingConnection::PendingConnection(OwnedSocket socket)
    : socket_(std::move(socket))
    , peerAddress_(plainAddress(socket_->peerAddress()))
    , peerPort_(socket_->peerPort())
{
    // The server's children die with it; the connection may outlive the listening.
    socket_->setParent(nullptr);
}

void PendingConnection::reject()
{
    socket_.reset();
}

void ListeningSocket::ReleaseServer::operator()(QTcpServer* server) const
{
    // Disconnecting first keeps newConnection from reaching offerPending once closed; deleteLater
    // is needed because close() may run inside the server's own signal.
    server->disconnect();
    server->close();
    server->deleteLater();
}

ListeningSocket::ListeningSocket(QObject* parent)
    : QObject(parent)
{
}

ListeningSocket::~ListeningSocket() = default;

bool ListeningSocket::listen(quint16 port, const QHostAddress& address)
{
    close();
    auto server = std::unique_ptr<QTcpServer, ReleaseServer>(new QTcpServer);
    if (!server->listen(address, port)) {
        // server_ stays empty here, so state() reports Error.
        errorCode_ = socketErrorCode(server->serverError());
        errorText_ = server->errorString();
        return false;
    }
    server_ = std::move(server);
    connect(server_.get(), &QTcpServer::newConnection, this, &ListeningSocket::offerPending);
    return true;
}

void ListeningSocket::close()
{
    ++generation_;
    server_.reset();
    offering_ = false;
    errorCode_ = 0;
    errorText_.clear();
}

SocketState ListeningSocket::state() const
{
    if (server_)
        return offering_ ? SocketState::ConnectionPending : SocketState::Listening;
    return errorCode_ != 0 ? SocketState::Error : SocketState::Closed;
}

QHostAddress ListeningSocket::localAddress() const
{
    return server_ ? plainAddress(server_->serverAddress()) : QHostAddress();
}

quint16 ListeningSocket::localPort() const
{
    return server_ ? server_->serverPort() : 0;
}

void ListeningSocket::offerPending()
{
    const QPointer<ListeningSocket> self(this);
    const quint64 generation = generation_;
    while (server_ && server_->hasPendingConnections()) {
        PendingConnection request(OwnedSocket(server_->nextPendingConnection()));
        // offering_ makes state() report ConnectionPending during the handler. A request left open
        // is released when it leaves scope at the end of the pass.
        offering_ = true;
        emit connectionRequested(&request);
        // The handler may have closed, listened anew or deleted this object.
        if (!self || generation != generation_)
            return;
        offering_ = false;
    }
}

} // namespace platform::net
