#pragma once

// A scripted HTTP server on 127.0.0.1 for replies real servers do not give: split, merged,
// wrong, slow, silent or dropped. The script sees each request and says what to send.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <vector>

struct FakeRequest {
    QByteArray head;          // request line and header lines
    QByteArray target;        // as sent on the request line
    bool hasRange = false;
    qint64 rangeFirst = -1;   // -1 for an open end
    qint64 rangeLast = -1;
    int number = 0;           // requests the server had seen before this one
};

// Pieces written one after another (each after its delay, each in its own write), then the
// connection is closed or left open without a word.
struct FakeReply {
    struct Piece {
        QByteArray bytes;
        int delayMs = 0;
    };
    std::vector<Piece> pieces;
    bool closeAfter = true;

    FakeReply& then(const QByteArray& bytes, int delayMs = 0)
    {
        pieces.push_back({bytes, delayMs});
        return *this;
    }
    FakeReply& staySilent()
    {
        closeAfter = false;
        return *this;
    }
    // Every byte in a write of its own.
    static FakeReply byteByByte(const QByteArray& bytes)
    {
        FakeReply reply;
        for (char c : bytes)
            reply.then(QByteArray(1, c));
        return reply;
    }
};

// "HTTP/1.1 <status>" with the header lines given, the blank line, then body.
inline QByteArray fakeResponse(const QByteArray& status, const QList<QByteArray>& headers, const QByteArray& body = {})
{
    QByteArray text = "HTTP/1.1 " + status + "\r\n";
    for (const QByteArray& header : headers)
        text += header + "\r\n";
    return text + "\r\n" + body;
}

// The part of content a request asks for, as a 206 (or a 200 without a range) that a correct
// server would send.
inline QByteArray fakeRangedResponse(const FakeRequest& request, const QByteArray& content)
{
    const qint64 size = content.size();
    if (!request.hasRange)
        return fakeResponse("200 OK", {"Content-Length: " + QByteArray::number(size)}, content);
    const qint64 first = request.rangeFirst < 0 ? 0 : request.rangeFirst;
    const qint64 last = request.rangeLast < 0 || request.rangeLast >= size ? size - 1 : request.rangeLast;
    if (first > last)
        return fakeResponse("416 Range Not Satisfiable", {"Content-Range: bytes */" + QByteArray::number(size)});
    return fakeResponse("206 Partial Content",
        {"Content-Range: bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/'
                + QByteArray::number(size),
            "Content-Length: " + QByteArray::number(last - first + 1)},
        content.mid(first, last - first + 1));
}

class FakeHttpServer : public QObject {
public:
    using Script = std::function<FakeReply(const FakeRequest&)>;

    explicit FakeHttpServer(Script script)
        : script_(std::move(script))
    {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                socket->setParent(this);
                socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequests(socket); });
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    pending_.erase(socket);
                    socket->deleteLater();
                });
            }
        });
    }

    quint16 port() const { return server_.serverPort(); }
    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(port()).arg(path);
    }

    QList<FakeRequest> requests;

private:
    void readRequests(QTcpSocket* socket)
    {
        QByteArray& pending = pending_[socket];
        pending += socket->readAll();
        qsizetype end;
        while ((end = pending.indexOf("\r\n\r\n")) >= 0) {
            FakeRequest request = parse(pending.left(end));
            pending.remove(0, end + 4);
            request.number = int(requests.size());
            requests.append(request);
            play(QPointer<QTcpSocket>(socket), std::make_shared<FakeReply>(script_(request)), 0);
        }
    }

    static FakeRequest parse(const QByteArray& head)
    {
        FakeRequest request;
        request.head = head;
        const QList<QByteArray> lines = head.split('\n');
        request.target = lines.value(0).split(' ').value(1);
        for (const QByteArray& raw : lines) {
            const QByteArray line = raw.trimmed();
            if (!line.toLower().startsWith("range: bytes="))
                continue;
            const QByteArray spec = line.mid(13);
            const qsizetype dash = spec.indexOf('-');
            request.hasRange = true;
            request.rangeFirst = spec.left(dash).isEmpty() ? -1 : spec.left(dash).toLongLong();
            request.rangeLast = spec.mid(dash + 1).isEmpty() ? -1 : spec.mid(dash + 1).toLongLong();
        }
        return request;
    }

    void play(QPointer<QTcpSocket> socket, std::shared_ptr<FakeReply> reply, std::size_t piece)
    {
        if (!socket)
            return;
        if (piece == reply->pieces.size()) {
            // Queued: a close inside readRequests would drop the buffer it still reads.
            if (reply->closeAfter)
                QTimer::singleShot(0, this, [socket] {
                    if (socket)
                        socket->disconnectFromHost();
                });
            return;
        }
        QTimer::singleShot(reply->pieces[piece].delayMs, this, [this, socket, reply, piece] {
            if (!socket || socket->state() != QAbstractSocket::ConnectedState)
                return;
            socket->write(reply->pieces[piece].bytes);
            socket->flush();
            play(socket, reply, piece + 1);
        });
    }

    Script script_;
    QTcpServer server_;
    std::map<QTcpSocket*, QByteArray> pending_;
};
