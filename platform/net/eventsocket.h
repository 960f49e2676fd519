#pragma once

// One TCP connection driven by events, the way the download windows use their sockets:
// connect, send, data arrival, peer close and error, all on the GUI thread.
//
// Contract:
// - Every connectToHost() or accept() starts on a fresh socket. After it, or after close(), no
//   event of the earlier connection is raised, not even one already queued.
// - close() raises nothing. Bytes already handed to send() are still sent before the shutdown.
// - peerClosed() is raised only when the peer closed the connection, and only once every byte it
//   sent has been raised with dataArrived() and read by the owner. The state is then Closing
//   until the owner calls close() or connects again.
// - dataArrived() carries the number of bytes buffered (0 after a drain that stopped at its
//   budget with more in the kernel). The owner may read part of them; as long
//   as it keeps reading, dataArrived() comes again for the rest, so a reader of fixed-size chunks
//   (readChunkSize) sees every byte without joining buffers. An owner that reads nothing in the
//   event gets the next one only when more data arrives or when it reads again.
// - errorOccurred() ends the connection: no peerClosed() follows. There is no connect time-out
//   here; the callers count their own.
// - The owner may close, reconnect or delete the socket inside any of its signals.
//
// Flow control: with reading paused no dataArrived() or peerClosed() is raised; the socket takes
// at most its read buffer's size from the kernel and TCP then holds the peer back.
//
// Bulk bodies: an owner that has read every buffered byte may move the rest straight from the
// kernel into a file with drainInto(). A close or an error met there is raised afterwards as
// peerClosed() or errorOccurred(), the same as one the socket saw itself; dataArrived() keeps
// coming while the kernel holds bytes. A drain that stopped on its budget is continued on the
// socket's next turn (DrainTurns): the sockets of a thread take their turns one per pass of the
// event loop, so the timers due meanwhile run between two drains. Such an owner sets a small read
// buffer: body bytes the socket buffers cost an extra copy.

#include "platform/net/ownedsocket.h"
#include "platform/net/socketfiledrain.h"
#include "platform/net/socketstate.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>

namespace platform::net {

class DrainTurns;
class PendingConnection;

class EventSocket : public QObject {
    Q_OBJECT
public:
    // Bytes buffered from the kernel before the socket stops reading, unless set otherwise.
    static constexpr qint64 readBufferSize = 4 * 1024 * 1024;
    // A good size for the owner's reads of bulk data.
    static constexpr qint64 readChunkSize = 256 * 1024;
    // The read buffer for an owner that drains bodies with drainInto(): enough for headers and
    // replies; body bytes that land here cost an extra copy.
    static constexpr qint64 drainedReadBufferSize = 16 * 1024;

    explicit EventSocket(QObject* parent = nullptr);
    ~EventSocket() override;

    // Drops any current connection and connects anew; host is a name or an address.
    void connectToHost(const QString& host, quint16 port,
        QAbstractSocket::NetworkLayerProtocol protocol = QAbstractSocket::AnyIPProtocol);
    // Takes over a connection offered by a ListeningSocket, dropping any current one. False when
    // the request was already accepted or rejected.
    bool accept(PendingConnection& request);
    void close();

    // Queues the bytes for sending. False (nothing queued) unless connected.
    bool send(QByteArrayView data);

    qint64 bytesAvailable() const;
    // Reads up to max waiting bytes straight into dst; returns the count, 0 when none wait.
    qint64 read(char* dst, qint64 max);
    // All waiting bytes; meant for short control replies.
    QByteArray readAll();
    // Moves bytes from the kernel into file at offset, never at or past end (see the head).
    // Moves nothing while buffered bytes wait, reading is paused or the connection is not up.
    DrainResult drainInto(SocketFileDrain& drain, int file, qint64 offset, qint64 end, DrainBudget budget = {});

    SocketState state() const;
    // Addresses of the last connection; they stay readable after it ends.
    QHostAddress localAddress() const { return localAddress_; }
    quint16 localPort() const { return localPort_; }
    QHostAddress peerAddress() const { return peerAddress_; }
    quint16 peerPort() const { return peerPort_; }

    // Disables Nagle's algorithm, for this and every later connection.
    void setLowDelay(bool on);
    // The read buffer's size for this and every later connection.
    void setReadBufferSize(qint64 bytes);
    void setReadingPaused(bool paused);
    bool isReadingPaused() const { return paused_; }

signals:
    void connected();
    void dataArrived(qint64 bytesAvailable);
    void peerClosed();
    void errorOccurred(int code, const QString& description);

private:
    friend class DrainTurns;

    void adopt(OwnedSocket socket);
    void drop();
    void noteAddresses();
    void applyLowDelay();
    void onConnected();
    void onDisconnected();
    void onError(QAbstractSocket::SocketError error);
    void onReadyRead();
    void deliver();
    void scheduleDelivery();
    void waitForTurn();
    void leaveTurns();
    void takeTurn();
    void raiseErrorLater(int code, const QString& description);

    OwnedSocket socket_;
    bool deliveryScheduled_ = false;
    bool peerGone_ = false;
    bool closeReported_ = false;
    bool failed_ = false;
    bool kernelPending_ = false;   // a drain stopped at its budget with bytes left
    QPointer<DrainTurns> turns_;   // while the socket waits for its turn
    bool paused_ = false;
    bool lowDelay_ = false;
    qint64 readBufferSize_ = readBufferSize;
    quint64 connection_ = 0;       // counts adopted connections
    QHostAddress localAddress_;
    QHostAddress peerAddress_;
    quint16 localPort_ = 0;
    quint16 peerPort_ = 0;
};

} // namespace platform::net
