#include "platform/net/eventsocket.h"

#include "platform/net/drainturns.h"
#include "platform/net/listeningsocket.h"

#include <QTimer>

#include <cerrno>
#include <cstring>

namespace platform::net {

EventSocket::EventSocket(QObject* parent)
    : QObject(parent)
{
}

EventSocket::~EventSocket() = default;

void EventSocket::connectToHost(const QString& host, quint16 port, QAbstractSocket::NetworkLayerProtocol protocol)
{
    drop();
    localAddress_.clear();
    peerAddress_.clear();
    localPort_ = 0;
    peerPort_ = 0;
    adopt(OwnedSocket(new QTcpSocket));
    socket_->connectToHost(host, port, QIODevice::ReadWrite, protocol);
}

bool EventSocket::accept(PendingConnection& request)
{
    if (!request.isOpen())
        return false;
    drop();
    adopt(request.take());
    noteAddresses();
    applyLowDelay();
    if (socket_->bytesAvailable() > 0)
        scheduleDelivery();
    return true;
}

void EventSocket::close()
{
    drop();
}

void EventSocket::adopt(OwnedSocket socket)
{
    socket_ = std::move(socket);
    ++connection_;
    socket_->setReadBufferSize(readBufferSize_);
    connect(socket_.get(), &QAbstractSocket::connected, this, &EventSocket::onConnected);
    connect(socket_.get(), &QIODevice::readyRead, this, &EventSocket::onReadyRead);
    connect(socket_.get(), &QAbstractSocket::disconnected, this, &EventSocket::onDisconnected);
    connect(socket_.get(), &QAbstractSocket::errorOccurred, this, &EventSocket::onError);
}

void EventSocket::drop()
{
    leaveTurns();
    socket_.reset();
    peerGone_ = false;
    closeReported_ = false;
    failed_ = false;
    kernelPending_ = false;
}

bool EventSocket::send(QByteArrayView data)
{
    if (state() != SocketState::Connected)
        return false;
    return socket_->write(data.data(), data.size()) == data.size();
}

qint64 EventSocket::bytesAvailable() const
{
    return socket_ ? socket_->bytesAvailable() : 0;
}

qint64 EventSocket::read(char* dst, qint64 max)
{
    if (!socket_ || max <= 0)
        return 0;
    const qint64 count = socket_->read(dst, max);
    // Keep the events coming while the owner drains the buffer in pieces, and raise the peer's
    // close once it is empty.
    if (socket_->bytesAvailable() > 0 || peerGone_)
        scheduleDelivery();
    return count < 0 ? 0 : count;
}

QByteArray EventSocket::readAll()
{
    QByteArray bytes(bytesAvailable(), Qt::Uninitialized);
    bytes.truncate(read(bytes.data(), bytes.size()));
    return bytes;
}

DrainResult EventSocket::drainInto(SocketFileDrain& drain, int file, qint64 offset, qint64 end, DrainBudget budget)
{
    if (state() != SocketState::Connected || paused_ || socket_->bytesAvailable() > 0)
        return {};
    const DrainResult result = drain.drain(int(socket_->socketDescriptor()), file, offset, end, budget);
    switch (result.stop) {
    case DrainResult::Stop::Budget:
        // More waits in the kernel: the rest comes on the socket's next turn.
        kernelPending_ = true;
        waitForTurn();
        break;
    case DrainResult::Stop::PeerClosed:
        peerGone_ = true;
        scheduleDelivery();
        break;
    case DrainResult::Stop::SocketError:
        // A reset is a close, as the socket itself reports it.
        if (result.error == ECONNRESET || result.error == EPIPE) {
            peerGone_ = true;
            scheduleDelivery();
        } else {
            failed_ = true;
            raiseErrorLater(socketErrorCode(QAbstractSocket::NetworkError),
                QString::fromLocal8Bit(std::strerror(result.error)));
        }
        break;
    case DrainResult::Stop::Empty:
    case DrainResult::Stop::End:
    case DrainResult::Stop::FileError:
        break;
    }
    return result;
}

SocketState EventSocket::state() const
{
    if (!socket_)
        return SocketState::Closed;
    if (failed_)
        return SocketState::Error;
    if (peerGone_)
        return SocketState::Closing;
    switch (socket_->state()) {
    case QAbstractSocket::HostLookupState: return SocketState::ResolvingHost;
    case QAbstractSocket::ConnectingState: return SocketState::Connecting;
    case QAbstractSocket::ConnectedState: return SocketState::Connected;
    case QAbstractSocket::ClosingState: return SocketState::Closing;
    case QAbstractSocket::BoundState: return SocketState::Open;
    case QAbstractSocket::ListeningState: return SocketState::Listening;
    case QAbstractSocket::UnconnectedState: break;
    }
    return SocketState::Closed;
}

void EventSocket::setLowDelay(bool on)
{
    lowDelay_ = on;
    applyLowDelay();
}

void EventSocket::applyLowDelay()
{
    if (socket_ && socket_->state() == QAbstractSocket::ConnectedState)
        socket_->setSocketOption(QAbstractSocket::LowDelayOption, lowDelay_ ? 1 : 0);
}

void EventSocket::setReadBufferSize(qint64 bytes)
{
    readBufferSize_ = bytes;
    if (socket_)
        socket_->setReadBufferSize(bytes);
}

void EventSocket::setReadingPaused(bool paused)
{
    paused_ = paused;
    if (!paused_ && socket_)
        scheduleDelivery();
}

void EventSocket::noteAddresses()
{
    localAddress_ = plainAddress(socket_->localAddress());
    localPort_ = socket_->localPort();
    peerAddress_ = plainAddress(socket_->peerAddress());
    peerPort_ = socket_->peerPort();
}

void EventSocket::onConnected()
{
    noteAddresses();
    applyLowDelay();
    emit connected();
}

void EventSocket::onDisconnected()
{
    if (failed_)
        return;
    peerGone_ = true;
    deliver();
}

void EventSocket::onError(QAbstractSocket::SocketError error)
{
    // A closing or resetting peer is reported through disconnected(), after its data.
    if (error == QAbstractSocket::RemoteHostClosedError || peerGone_)
        return;
    failed_ = true;
    emit errorOccurred(socketErrorCode(error), socket_->errorString());
}

void EventSocket::onReadyRead()
{
    // A socket waiting for its turn is served then, not before the others waiting.
    if (!turns_)
        deliver();
}

// Raises the next event the owner is due: waiting data first, the peer's close after it.
// Every emit is the last thing done, as the owner may delete this object inside it.
void EventSocket::deliver()
{
    if (!socket_ || paused_ || failed_)
        return;
    const qint64 available = socket_->bytesAvailable();
    if (available > 0 || kernelPending_) {
        kernelPending_ = false;
        emit dataArrived(available);
        return;
    }
    if (peerGone_ && !closeReported_) {
        closeReported_ = true;
        emit peerClosed();
    }
}

void EventSocket::scheduleDelivery()
{
    if (deliveryScheduled_)
        return;
    deliveryScheduled_ = true;
    // A delivery still queued when the connection is replaced serves the new one: it only
    // raises what that connection has waiting.
    QTimer::singleShot(0, this, [this] {
        deliveryScheduled_ = false;
        deliver();
    });
}

void EventSocket::waitForTurn()
{
    turns_ = DrainTurns::of(thread());
    if (turns_)
        turns_->wait(*this);
    else
        scheduleDelivery();
}

void EventSocket::leaveTurns()
{
    if (turns_)
        turns_->leave(*this);
    turns_.clear();
}

void EventSocket::takeTurn()
{
    turns_.clear();
    deliver();
}

void EventSocket::raiseErrorLater(int code, const QString& description)
{
    // Only for the connection that failed: none is raised after a close or a new connection.
    QTimer::singleShot(0, this, [this, connection = connection_, code, description] {
        if (socket_ && connection == connection_)
            emit errorOccurred(code, description);
    });
}

} // namespace platform::net
