#pragma once

// A socket that listens for incoming connections (the active FTP data connection). Each request
// is offered to the owner through connectionRequested(); the owner checks the peer and accepts it
// into an EventSocket or rejects it. A request neither accepted nor rejected by the time the
// handler returns is rejected.

#include "platform/net/ownedsocket.h"
#include "platform/net/socketstate.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <memory>

namespace platform::net {

class PendingConnection {
public:
    explicit PendingConnection(OwnedSocket socket);
    PendingConnection(const PendingConnection&) = delete;
    PendingConnection& operator=(const PendingConnection&) = delete;

    QHostAddress peerAddress() const { return peerAddress_; }
    quint16 peerPort() const { return peerPort_; }
    // Closes the connection at once.
    void reject();
    bool isOpen() const { return socket_ != nullptr; }

private:
    friend class EventSocket;
    OwnedSocket take() { return std::move(socket_); }

    OwnedSocket socket_;
    QHostAddress peerAddress_;
    quint16 peerPort_ = 0;
};

class ListeningSocket : public QObject {
    Q_OBJECT
public:
    explicit ListeningSocket(QObject* parent = nullptr);
    ~ListeningSocket() override;

    // Stops any earlier listening and listens anew; port 0 picks a free port. On failure the
    // state is Error and errorCode()/errorText() tell why.
    bool listen(quint16 port = 0, const QHostAddress& address = QHostAddress::Any);
    // Stops listening; raises nothing.
    void close();

    SocketState state() const;
    QHostAddress localAddress() const;
    quint16 localPort() const;
    int errorCode() const { return errorCode_; }
    QString errorText() const { return errorText_; }

signals:
    // request is valid only during the call.
    void connectionRequested(platform::net::PendingConnection* request);

private:
    struct ReleaseServer {
        void operator()(QTcpServer* server) const;
    };

    void offerPending();

    std::unique_ptr<QTcpServer, ReleaseServer> server_;
    quint64 generation_ = 0;
    bool offering_ = false;
    int errorCode_ = 0;
    QString errorText_;
};

} // namespace platform::net
