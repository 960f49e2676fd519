// The segment connections of an HTTP download: ranged requests, the checks of each reply, the
// bytes written at the segment's own offsets, and what a close, an error, a silence or a trickle
// does.

#include "engine/httpdownload.h"

#include "engine/segmentfile.h"
#include "shared/modsettings.h"

using platform::net::EventSocket;

namespace engine {

namespace {

QString closingText()
{
    return QStringLiteral("The server keeps closing the connection");
}

} // namespace

void HttpDownload::wireSegment(SocketArray& sockets, int i)
{
    if (!sockets[i])
        sockets[i] = std::make_unique<EventSocket>();
    EventSocket* socket = sockets[i].get();
    socket->setReadBufferSize(EventSocket::drainedReadBufferSize);
    SocketArray* array = &sockets;
    connect(socket, &EventSocket::connected, this, [this, array, i] { wsHTTP_Connect(*array, i); });
    connect(socket, &EventSocket::dataArrived, this, [this, array, i] {
        if (array == &transferSockets())
            receive(i);
    });
    connect(socket, &EventSocket::peerClosed, this, [this, array, i] { wsHTTP_Close(*array, i); });
    connect(socket, &EventSocket::errorOccurred, this,
        [this, array, i](int number, const QString& description) { wsHTTP_Error(*array, i, number, description); });
}

HttpDownload::SocketArray& HttpDownload::transferSockets()
{
    return onPartialReplies_ ? wsHTTP1 : wsHTTP;
}

void HttpDownload::connectSegment(int i)
{
    Link& link = links_[i];
    link.reconnect.cancel();
    if (segmentComplete(dl_.lngSegStart, dl_.lngSegPos, i))
        return;
    SocketArray& sockets = transferSockets();
    if (!sockets[i])
        wireSegment(sockets, i);
    const HttpRoute via = route();
    // A server that never answers the connect or the request is caught like one that stops.
    link.watch.start();
    sockets[i]->connectToHost(via.connectHost(), via.connectPort());
}

void HttpDownload::wsHTTP_Connect(SocketArray& sockets, int i)
{
    if (&sockets != &transferSockets())
        return;
    host_.segmentConnected();
    const ByteRange range = segmentRange(dl_.lngSegStart, dl_.lngSegPos, i, dl_.blnSegResume[i]);
    if (range.isEmpty()) {
        finishSegment(i);
        return;
    }
    Link& link = links_[i];
    link.header.reset();
    link.requestedFirst = range.first;
    link.reconnect.connected(dl_.lngSegPos[i]);
    sockets[i]->send(segmentRequest(route(), range.first, range.last, i, dl_.validator));
}

void HttpDownload::arrived(int i, qint64 bytes)
{
    links_[i].watch.arrived(bytes);
}

void HttpDownload::receive(int i)
{
    EventSocket& socket = *transferSockets()[i];
    char* buffer = readBuffer();
    const qint64 count = socket.read(buffer, EventSocket::readChunkSize);
    if (count > 0)
        arrived(i, count);
    qint64 bodyStart = 0;
    HttpHeaderReader& header = links_[i].header;
    if (header.state() != HttpHeaderReader::State::Done) {
        if (count <= 0)
            return;
        bodyStart = header.feed(QByteArrayView(buffer, count));
        if (header.state() == HttpHeaderReader::State::NeedMore)
            return;
        if (header.state() == HttpHeaderReader::State::TooLarge) {
            fail(QStringLiteral("The server's reply could not be read"));
            return;
        }
        dl_.strTranscript += QStringLiteral("\r\n") + QString::fromLatin1(header.header()) + QStringLiteral("\r\n");
        if (!startReceiving(i, parseHttpReply(header.header())))
            return;
    }
    if (count > bodyStart && !writeSegment(i, buffer + bodyStart, count - bodyStart))
        return;
    // The rest of the body goes from the kernel straight into the file.
    const SegmentWrite drained = drainSegmentBytes(dl_, i, socket, drain_);
    if (drained.written > 0)
        arrived(i, drained.written);
    segmentWritten(i, drained);
}

bool HttpDownload::fileChanged(const HttpReply& reply) const
{
    if (validatorChanged(dl_.validator, reply))
        return true;
    if (reply.status == 206)
        return reply.contentRange && reply.contentRange->total >= 0 && reply.contentRange->total != dl_.lngContentLength;
    return reply.contentLength && *reply.contentLength != dl_.lngContentLength;
}

bool HttpDownload::startReceiving(int i, const HttpReply& reply)
{
    const Link& link = links_[i];
    if (reply.status == 0) {
        fail(QStringLiteral("The server's reply could not be read"));
        return false;
    }
    if (reply.chunked) {
        fail(QStringLiteral("The server sent the file in chunked transfer coding, which is not supported"));
        return false;
    }
    if (reply.status == 200 || reply.status == 206) {
        // Parts of two versions of a file must never be joined into one.
        if (fileChanged(reply)) {
            startOver();
            return false;
        }
    }
    if (reply.status == 200) {
        // A whole file is only of use to one connection that wants it from byte 0.
        if (dl_.bytSegCount == 0 && link.requestedFirst == 0) {
            dl_.lngSegPos[0] = 1;
            return true;
        }
        fallBackToOneConnection();
        return false;
    }
    if (reply.status == 206) {
        if (!reply.contentRange || reply.contentRange->first != link.requestedFirst) {
            fail(QStringLiteral("The server sent another range than the one asked for"));
            return false;
        }
        dl_.lngSegPos[i] = link.requestedFirst + 1;
        return true;
    }
    // A status the server may change its mind about (503, 429, ...), or an error of the table.
    const QString error = GetError(reply.status);
    segmentLost(i, dl_.lngSegPos[i], error != QLatin1String("SUCCESS") ? error : reply.statusLine);
    return false;
}

bool HttpDownload::writeSegment(int i, const char* data, qint64 size)
{
    return segmentWritten(i, writeSegmentBytes(dl_, i, data, size));
}

bool HttpDownload::segmentWritten(int i, const SegmentWrite& write)
{
    if (write.failed()) {
        fail(cannotWriteText(write.error));
        return false;
    }
    if (write.written > 0) {
        host_.written(i);
        checkpoint(false);
    }
    if (!segmentComplete(dl_.lngSegStart, dl_.lngSegPos, i))
        return true;
    finishSegment(i);
    // Complete with the last byte instead of up to a progress tick later.
    completeWhenWhole();
    return false;
}

void HttpDownload::finishSegment(int i)
{
    // Servers keep the connection open after the range; it is of no further use.
    links_[i].reconnect.cancel();
    links_[i].watch.stop();
    if (auto& socket = transferSockets()[i])
        socket->close();
}

void HttpDownload::segmentLost(int i, qint64 progress, const QString& status)
{
    finishSegment(i);
    dl_.blnSegResume[i] = true;
    if (!links_[i].reconnect.closed(progress, [this, i] { connectSegment(i); }))
        fail(status);
}

void HttpDownload::segmentStalled(int i, TransferWatch::Verdict verdict, qint64 windowBytes)
{
    // What a trickle brought is no progress: a server that only trickles is given up.
    const qint64 position = dl_.lngSegPos[i];
    segmentLost(i, verdict == TransferWatch::Verdict::TooSlow ? position - windowBytes : position,
        stalledText(verdict));
}

void HttpDownload::fallBackToOneConnection()
{
    for (SocketArray* sockets : {&wsHTTP, &wsHTTP1})
        for (auto& socket : *sockets)
            if (socket)
                socket->close();
    for (Link& link : links_) {
        link.header.reset();
        link.watch.stop();
        link.reconnect.cancel();
    }
    dl_.bytSegCount = 0;
    planSegments(dl_.lngContentLength, 1, dl_.lngSegStart, dl_.lngSegPos);
    dl_.blnSegResume.fill(false);
    for (int i = 1; i < maxSegments; ++i)
        dl_.intFileNum[i].reset();
    checkpoint(true);
    host_.planned(1);
    connectSegment(0);
}

void HttpDownload::wsHTTP_Close(SocketArray& sockets, int i)
{
    if (&sockets != &transferSockets())
        return;
    if (segmentComplete(dl_.lngSegStart, dl_.lngSegPos, i) || dl_.receivedBytes() >= dl_.lngContentLength) {
        finishSegment(i);
        return;
    }
    segmentLost(i, dl_.lngSegPos[i], closingText());
}

void HttpDownload::wsHTTP_Error(SocketArray& sockets, int i, int number, const QString& description)
{
    if (&sockets != &transferSockets())
        return;
    sockets[i]->close();
    host_.connectionFailed(number, description);
    segmentLost(i, dl_.lngSegPos[i], description);
}

} // namespace engine
