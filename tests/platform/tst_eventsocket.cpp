/*
 * Tests EventSocket, ListeningSocket and SocketFileDrain against loopback peers. ScriptedServer
 * gives its n-th accepted QTcpSocket the n-th script. BlockingSenders pushes a payload from plain
 * blocking sockets on their own threads, so the receiver's kernel queue keeps refilling.
 * recordEvents turns a socket's signals into an ordered text log. The tests check that every byte
 * arrives once and before peerClosed, that a local close or a reconnect silences stale events,
 * which error codes come back, and that drains into a file deliver the whole body and yield to a
 * timer that comes due.
 */
#include "platform/net/eventsocket.h"
#include "platform/net/listeningsocket.h"
#include "tests/support/testenvironment.h"

#include <QEventLoop>
#include <QTcpServer>
#include <QTemporaryFile>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <thread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using platform::net::DrainBudget;
using platform::net::DrainResult;
using platform::net::EventSocket;
using platform::net::SocketFileDrain;
using platform::net::ListeningSocket;
using platform::net::PendingConnection;
using platform::net::SocketState;

namespace {

// Upper bound in milliseconds for every QTRY wait and for the event loop in
// dueTimerRunsBetweenTwoDrains.
constexpr int waitMs = 20000;

// Fills a buffer with bytes that depend on position and salt, so a lost, repeated or misplaced
// chunk shows in a comparison. For example, with salt 0, byte 1 is 31, and from byte 4093 on the
// i/4093 term adds 1, so the 256-byte cycle of i*31 does not repeat exactly.
QByteArray pattern(qsizetype size, char salt = 0)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + i / 4093 + salt) & 0xFF);
    return bytes;
}

// A loopback server whose n-th connection gets the n-th script.
class ScriptedServer {
public:
    using Script = std::function<void(QTcpSocket*)>;
    // Listens on a free loopback port that the system picks. port() reports it.
    explicit ScriptedServer(std::vector<Script> scripts)
        : scripts_(std::move(scripts))
    {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            // One newConnection signal can cover several pending sockets, so all of them are taken
            // here. Connections beyond the scripts are kept and counted but get no script.
            while (QTcpSocket* peer = server_.nextPendingConnection()) {
                peers_.push_back(peer);
                if (accepted_ < scripts_.size())
                    scripts_[accepted_](peer);
                ++accepted_;
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }
    // Counts every accepted connection, whether or not it had a script.
    std::size_t accepted() const { return accepted_; }
    QTcpSocket* peer(std::size_t i) const { return peers_.at(i); }

private:
    QTcpServer server_;
    std::vector<Script> scripts_;
    std::vector<QTcpSocket*> peers_;
    std::size_t accepted_ = 0;
};

// Qt's disconnectFromHost closes only after the written bytes have gone out, so the peer sees all
// of them before the close.
ScriptedServer::Script sendThenClose(QByteArray bytes)
{
    return [bytes](QTcpSocket* peer) {
        peer->write(bytes);
        peer->disconnectFromHost();
    };
}

// Every event of a socket, in order, as text.
QStringList* recordEvents(EventSocket& socket, QObject* context)
{
    // The log lives on the heap until context is destroyed. Each connect uses context as receiver,
    // so no lambda writes to the log after it is deleted.
    auto* log = new QStringList;
    QObject::connect(context, &QObject::destroyed, [log] { delete log; });
    QObject::connect(&socket, &EventSocket::connected, context, [log] { log->append("connected"); });
    QObject::connect(&socket, &EventSocket::dataArrived, context, [log] { log->append("data"); });
    QObject::connect(&socket, &EventSocket::peerClosed, context, [log] { log->append("peerClosed"); });
    QObject::connect(&socket, &EventSocket::errorOccurred, context,
        [log](int code, const QString&) { log->append("error " + QString::number(code)); });
    return log;
}

// Loopback connections whose peers send on threads of their own, blocking, so that the
// receiving side always finds its kernel queue refilled.
class BlockingSenders {
public:
    // Binding to port 0 lets the system choose, and getsockname reads the choice back. If any of
    // the three calls fails, the constructor returns with port_ still 0, which the test checks.
    BlockingSenders(int connections, QByteArray payload)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, connections) != 0
            || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        // One thread per expected connection. Each blocks in accept4, then loops until the whole
        // payload is sent, because send may take only part of it. MSG_NOSIGNAL turns a closed
        // receiver into an error return instead of SIGPIPE, and that return ends the loop.
        for (int i = 0; i < connections; ++i)
            threads_.emplace_back([this, payload] {
                const int peer = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                for (qsizetype sent = 0; peer >= 0 && sent < payload.size();) {
                    const ssize_t n = ::send(peer, payload.constData() + sent, std::size_t(payload.size() - sent), MSG_NOSIGNAL);
                    if (n <= 0)
                        break;
                    sent += n;
                }
                // accept4 returns a negative value when the shutdown in the destructor wakes it,
                // and then there is nothing to close.
                if (peer >= 0)
                    ::close(peer);
            });
    }
    ~BlockingSenders()
    {
        // Wakes acceptors still waiting: a connection the test never made.
        ::shutdown(listener_, SHUT_RDWR);
        // Joined only after the shutdown, so no thread can still be blocked in accept4.
        for (std::thread& thread : threads_)
            thread.join();
        ::close(listener_);
    }
    quint16 port() const { return port_; }

private:
    int listener_ = -1;
    quint16 port_ = 0;
    std::vector<std::thread> threads_;
};

} // namespace

class TestEventSocket : public QObject {
    Q_OBJECT
private slots:
    void everyByteArrivesBeforePeerClose_data();
    void everyByteArrivesBeforePeerClose();
    void reconnectNeverSeesTheOldConnection();
    void localCloseRaisesNothing_data();
    void localCloseRaisesNothing();
    void connectToClosedPortRaisesError();
    void bytesSentBeforeCloseStillGoOut();
    void listeningSocketOffersRequests_data();
    void listeningSocketOffersRequests();
    void listenOnBusyPortFails();
    void drainedBodyArrivesWhole_data();
    void drainedBodyArrivesWhole();
    void dueTimerRunsBetweenTwoDrains_data();
    void dueTimerRunsBetweenTwoDrains();
};

// Rows give the bytes read per event, the received size at which reading pauses once (-1 for
// never), and whether the peer closes after sending.
void TestEventSocket::everyByteArrivesBeforePeerClose_data()
{
    QTest::addColumn<qint64>("chunk");
    QTest::addColumn<qint64>("pauseAt");
    QTest::addColumn<bool>("peerCloses");
    QTest::newRow("256 KiB reads") << EventSocket::readChunkSize << qint64(-1) << true;
    QTest::newRow("4 KiB reads") << qint64(4096) << qint64(-1) << true;
    QTest::newRow("paused after 1 MiB") << EventSocket::readChunkSize << qint64(1024 * 1024) << true;
    // Nothing more comes from the kernel, yet the owner's small reads must drain the buffer.
    QTest::newRow("4 KiB reads, peer stays open") << qint64(4096) << qint64(-1) << false;
}

void TestEventSocket::everyByteArrivesBeforePeerClose()
{
    QFETCH(qint64, chunk);
    QFETCH(qint64, pauseAt);
    QFETCH(bool, peerCloses);
    // 5 MiB is far more than one read, so delivery spans many dataArrived events.
    const QByteArray payload = pattern(5 * 1024 * 1024);
    ScriptedServer server({peerCloses ? sendThenClose(payload) : [payload](QTcpSocket* peer) { peer->write(payload); }});

    EventSocket socket;
    QByteArray received;
    bool closed = false;
    bool dataAfterClose = false;
    bool eventWhilePaused = false;
    bool pausedOnce = false;
    // Each event grows received by chunk, reads into the new space, then truncates to the count
    // read actually returned.
    connect(&socket, &EventSocket::dataArrived, this, [&](qint64 available) {
        QVERIFY(available > 0);
        dataAfterClose |= closed;
        eventWhilePaused |= socket.isReadingPaused();
        // The first event at or past pauseAt pauses reading and returns without reading. The bytes
        // left behind must be offered again after the resume, and no event may come while paused.
        if (pauseAt >= 0 && !pausedOnce && received.size() >= pauseAt) {
            pausedOnce = true;
            socket.setReadingPaused(true);
            // Long enough for the peer to finish sending and close while we hold back.
            QTimer::singleShot(300, &socket, [&] { socket.setReadingPaused(false); });
            return;
        }
        const qsizetype old = received.size();
        received.resize(old + chunk);
        received.truncate(old + socket.read(received.data() + old, chunk));
    });
    connect(&socket, &EventSocket::peerClosed, this, [&] {
        eventWhilePaused |= socket.isReadingPaused();
        closed = true;
    });
    socket.connectToHost("127.0.0.1", server.port());

    // With the peer still open, the socket stays Connected and peerClosed never comes, yet the
    // owner's small reads still empty the buffer.
    if (!peerCloses) {
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), payload.size(), waitMs);
        QVERIFY(received == payload);
        QCOMPARE(socket.state(), SocketState::Connected);
        QVERIFY(!closed);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(closed, waitMs);
    QCOMPARE(received.size(), payload.size());
    QVERIFY(received == payload);
    QVERIFY(!dataAfterClose);
    QVERIFY(!eventWhilePaused);
    QCOMPARE(pausedOnce, pauseAt >= 0);
    // After the peer's close the socket stays in Closing until the owner closes it.
    QCOMPARE(socket.state(), SocketState::Closing);
    socket.close();
    QCOMPARE(socket.state(), SocketState::Closed);
}

void TestEventSocket::reconnectNeverSeesTheOldConnection()
{
    const QByteArray fresh(1024, 'N');
    // The first connection sends 64 KiB of 'O' and closes. The second sends 1 KiB of 'N', so any
    // byte from the first would show in received.
    ScriptedServer server({sendThenClose(QByteArray(64 * 1024, 'O')), sendThenClose(fresh)});

    EventSocket socket;
    QStringList* log = recordEvents(socket, this);
    QByteArray received;
    bool reconnected = false;
    // The first data event sends a request and reconnects at once, before reading anything.
    connect(&socket, &EventSocket::dataArrived, this, [&] {
        if (!reconnected) {
            // Old bytes, the old close and an unsent request are still pending: none may
            // touch the new connection.
            reconnected = true;
            QVERIFY(socket.send("QUIT\r\n"));
            socket.connectToHost("127.0.0.1", server.port());
            return;
        }
        received += socket.readAll();
    });
    socket.connectToHost("127.0.0.1", server.port());

    // The 200 ms wait gives late events from the first connection time to show. Only one
    // peerClosed and only 'N' bytes may be seen.
    QTRY_VERIFY_WITH_TIMEOUT(log->contains("peerClosed"), waitMs);
    QTest::qWait(200);
    QCOMPARE(received, fresh);
    QCOMPARE(log->count("connected"), 2);
    QCOMPARE(log->count("peerClosed"), 1);
    QCOMPARE(log->last(), "peerClosed");
    QCOMPARE(socket.peerPort(), server.port());
}

void TestEventSocket::localCloseRaisesNothing_data()
{
    QTest::addColumn<bool>("whileConnecting");
    QTest::newRow("while connecting") << true;
    QTest::newRow("with data and the peer's close pending") << false;
}

void TestEventSocket::localCloseRaisesNothing()
{
    QFETCH(bool, whileConnecting);
    // 256 KiB with a close after it, so data and the peer's close are still queued when
    // dataArrived closes the socket locally.
    ScriptedServer server({sendThenClose(pattern(256 * 1024))});

    EventSocket socket;
    QStringList* log = recordEvents(socket, this);
    qsizetype eventsAtClose = -1;
    // Records the log size at the moment of the close, which already includes "connected" and
    // "data". The log must not grow after that.
    connect(&socket, &EventSocket::dataArrived, this, [&] {
        eventsAtClose = log->size();
        socket.close();
    });
    socket.connectToHost("127.0.0.1", server.port());
    if (whileConnecting) {
        socket.close();
        // Closed before any event, so the log must stay empty.
        eventsAtClose = 0;
    }
    QTRY_VERIFY_WITH_TIMEOUT(eventsAtClose >= 0, waitMs);
    QCOMPARE(socket.state(), SocketState::Closed);
    // The server must still see the connection made and then ended before the log is checked.
    QTRY_VERIFY_WITH_TIMEOUT(server.accepted() == 1, waitMs);
    QTRY_COMPARE_WITH_TIMEOUT(server.peer(0)->state(), QAbstractSocket::UnconnectedState, waitMs);
    QTest::qWait(200);
    QCOMPARE(log->size(), eventsAtClose);
}

void TestEventSocket::connectToClosedPortRaisesError()
{
    quint16 port = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    EventSocket socket;
    QStringList* log = recordEvents(socket, this);
    QString description;
    connect(&socket, &EventSocket::errorOccurred, this,
        [&](int, const QString& text) { description = text; });
    socket.connectToHost("127.0.0.1", port);
    // send refuses while the connection is still being made.
    QVERIFY(!socket.send("too early"));

    QTRY_VERIFY_WITH_TIMEOUT(!log->isEmpty(), waitMs);
    QTest::qWait(100);
    // Exactly one event, the error with its code, and nothing after it, not even peerClosed.
    QCOMPARE(*log, QStringList{"error 10061"});
    QVERIFY(!description.isEmpty());
    QCOMPARE(socket.state(), SocketState::Error);
    // send also refuses once the socket is in Error.
    QVERIFY(!socket.send("after the error"));
}

void TestEventSocket::bytesSentBeforeCloseStillGoOut()
{
    QByteArray atServer;
    bool serverSawClose = false;
    ScriptedServer server({[&](QTcpSocket* peer) {
        QObject::connect(peer, &QIODevice::readyRead, [&, peer] { atServer += peer->readAll(); });
        QObject::connect(peer, &QAbstractSocket::disconnected, [&] { serverSawClose = true; });
    }});
    // 2 MiB is sent and close() is called at once. Every byte must still reach the server before
    // it sees the disconnect.
    const QByteArray request = pattern(2 * 1024 * 1024, 7);
    EventSocket socket;
    socket.setLowDelay(true);
    connect(&socket, &EventSocket::connected, this, [&] {
        QVERIFY(socket.send(request));
        socket.close();
    });
    socket.connectToHost("127.0.0.1", server.port());

    QTRY_VERIFY_WITH_TIMEOUT(serverSawClose, waitMs);
    QCOMPARE(atServer.size(), request.size());
    QVERIFY(atServer == request);
}

void TestEventSocket::listeningSocketOffersRequests_data()
{
    QTest::addColumn<QString>("decision");
    QTest::newRow("accepted") << "accept";
    QTest::newRow("rejected") << "reject";
    QTest::newRow("left alone") << "ignore";
}

// Each incoming connection is offered through connectionRequested as a PendingConnection. The
// handler accepts it, rejects it or does nothing. In the two cases without an accept, the client
// sees its peer close, and the accepting socket stays Closed.
void TestEventSocket::listeningSocketOffersRequests()
{
    QFETCH(QString, decision);
    ListeningSocket listener;
    // Dual-stack on purpose: an IPv4 peer must still show as plain 127.0.0.1.
    QVERIFY2(listener.listen(0, QHostAddress::Any), qPrintable(listener.errorText()));
    QCOMPARE(listener.state(), SocketState::Listening);

    EventSocket accepted;
    QHostAddress requestPeer;
    quint16 requestPeerPort = 0;
    SocketState stateDuringOffer = SocketState::Closed;
    connect(&listener, &ListeningSocket::connectionRequested, this, [&](PendingConnection* request) {
        requestPeer = request->peerAddress();
        requestPeerPort = request->peerPort();
        // During the offer the listener reports ConnectionPending. Afterwards it is back to
        // Listening.
        stateDuringOffer = listener.state();
        if (decision == "accept") {
            QVERIFY(accepted.accept(*request));
            // A request taken once cannot be taken again, nor may that drop the connection.
            QVERIFY(!accepted.accept(*request));
        } else if (decision == "reject") {
            request->reject();
            QVERIFY(!accepted.accept(*request));
        }
    });

    EventSocket client;
    QStringList* clientLog = recordEvents(client, this);
    QByteArray atClient;
    QByteArray atServer;
    connect(&client, &EventSocket::dataArrived, this, [&] { atClient += client.readAll(); });
    connect(&accepted, &EventSocket::dataArrived, this, [&] { atServer += accepted.readAll(); });
    client.connectToHost("127.0.0.1", listener.localPort());

    // Waits for both sides: the offer has been handled and the client has connected.
    QTRY_VERIFY_WITH_TIMEOUT(!requestPeer.isNull() && clientLog->contains("connected"), waitMs);
    QCOMPARE(requestPeer, QHostAddress(QHostAddress::LocalHost));
    // The offered peer port is the client's own local port.
    QCOMPARE(requestPeerPort, client.localPort());
    QCOMPARE(stateDuringOffer, SocketState::ConnectionPending);
    QCOMPARE(listener.state(), SocketState::Listening);

    if (decision != "accept") {
        QTRY_VERIFY_WITH_TIMEOUT(clientLog->contains("peerClosed"), waitMs);
        QCOMPARE(accepted.state(), SocketState::Closed);
        return;
    }
    QCOMPARE(accepted.state(), SocketState::Connected);
    QCOMPARE(accepted.peerAddress(), QHostAddress(QHostAddress::LocalHost));
    QCOMPARE(accepted.peerPort(), client.localPort());
    // Traffic in both directions shows the accepted socket really carries the client's connection.
    QVERIFY(accepted.send("150 ready\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(atClient, QByteArray("150 ready\r\n"), waitMs);
    QVERIFY(client.send("RETR a.zip\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(atServer, QByteArray("RETR a.zip\r\n"), waitMs);
    accepted.close();
    QTRY_VERIFY_WITH_TIMEOUT(clientLog->contains("peerClosed"), waitMs);
}

void TestEventSocket::listenOnBusyPortFails()
{
    QTcpServer holder;
    QVERIFY(holder.listen(QHostAddress::LocalHost));
    ListeningSocket listener;
    // The port is held by the QTcpServer, so listening fails with state Error, code 10048 and a
    // description.
    QVERIFY(!listener.listen(holder.serverPort(), QHostAddress::LocalHost));
    QCOMPARE(listener.state(), SocketState::Error);
    QCOMPARE(listener.errorCode(), 10048);
    QVERIFY(!listener.errorText().isEmpty());
}


// Rows choose splice or copy, the delay before the second part, and how long reading stays paused
// after connecting.
void TestEventSocket::drainedBodyArrivesWhole_data()
{
    QTest::addColumn<bool>("splice");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<int>("pausedMs");
    QTest::newRow("splice") << true << 0 << 0;
    QTest::newRow("copy") << false << 0 << 0;
    // The socket runs dry after a drain; the rest comes later and must still wake the owner.
    QTest::newRow("splice, socket empty for a while") << true << 300 << 0;
    QTest::newRow("copy, socket empty for a while") << false << 300 << 0;
    // The socket's own buffer fills while paused; once read, its reading must start again.
    QTest::newRow("splice, paused until the buffer is full") << true << 300 << 200;
}

// An owner that reads the buffered bytes and drains the rest straight into a file gets every
// byte, once, and the peer's close once, whether the drain or the socket saw the close.
void TestEventSocket::drainedBodyArrivesWhole()
{
    QFETCH(bool, splice);
    QFETCH(int, gapMs);
    QFETCH(int, pausedMs);
    const QByteArray first = pattern(3 * 1024 * 1024, 1);
    // The extra 11 bytes keep the end from falling on a round size.
    const QByteArray second = pattern(2 * 1024 * 1024 + 11, 2);
    // The second part is written gapMs after the first, and the close follows it.
    ScriptedServer server({[&](QTcpSocket* peer) {
        peer->write(first);
        QTimer::singleShot(gapMs, peer, [peer, second] {
            peer->write(second);
            peer->disconnectFromHost();
        });
    }});
    QTemporaryFile target;
    QVERIFY(target.open());
    const int fd = target.handle();

    EventSocket socket;
    // A 16 KiB read buffer leaves most of the body to go through the drain.
    socket.setReadBufferSize(16 * 1024);
    SocketFileDrain drain(splice ? SocketFileDrain::Method::Splice : SocketFileDrain::Method::Copy);
    qint64 position = 0;
    int closes = 0;
    bool dataAfterClose = false;
    QByteArray chunk(EventSocket::readChunkSize, Qt::Uninitialized);
    connect(&socket, &EventSocket::connected, this, [&] {
        if (pausedMs > 0) {
            socket.setReadingPaused(true);
            QTimer::singleShot(pausedMs, &socket, [&] { socket.setReadingPaused(false); });
        }
    });
    // Each event reads what is buffered, writes it at position, then drains the rest at the new
    // position. The 1<<40 limit is 1 TiB, far above the 5 MiB sent.
    connect(&socket, &EventSocket::dataArrived, this, [&] {
        dataAfterClose |= closes > 0;
        const qint64 count = socket.read(chunk.data(), chunk.size());
        // pwrite writes at an explicit offset and leaves the descriptor's offset at 0, so readAll
        // at the end reads the file from its start.
        QCOMPARE(::pwrite(fd, chunk.constData(), std::size_t(count), position), ssize_t(count));
        position += count;
        const DrainResult result = socket.drainInto(drain, fd, position, 1LL << 40);
        // Only the two error stops fail the test. Any other stop is allowed.
        QVERIFY(result.stop != DrainResult::Stop::FileError && result.stop != DrainResult::Stop::SocketError);
        position += result.moved;
    });
    connect(&socket, &EventSocket::peerClosed, this, [&] { ++closes; });
    socket.connectToHost("127.0.0.1", server.port());
    QTRY_COMPARE_WITH_TIMEOUT(closes, 1, waitMs);
    // closes must stay at 1 once the 50 ms have passed.
    QTest::qWait(50);
    QCOMPARE(closes, 1);
    QVERIFY(!dataAfterClose);
    QCOMPARE(position, qint64(first.size() + second.size()));
    QVERIFY(target.readAll() == first + second);
}

void TestEventSocket::dueTimerRunsBetweenTwoDrains_data()
{
    QTest::addColumn<bool>("closeOneWhileWaiting");
    QTest::newRow("all to the end") << false;
    // A connection that goes while it waits for its turn must not hold up, or be served with, the others.
    QTest::newRow("one closed while waiting") << true;
}

// Every drain stops on a small budget with more waiting, so the connections take turns. A timer
// that comes due during a drain runs after at most one more drain, not after every connection has
// had another; and every byte still arrives, once.
void TestEventSocket::dueTimerRunsBetweenTwoDrains()
{
    // Four connections each receive 3 MiB from blocking senders. Every drain has a budget of 16
    // KiB and one second. The timer is started in the middle of the turns, and the number of
    // drains before it fires is recorded.
    QFETCH(bool, closeOneWhileWaiting);
    constexpr int connections = 4;
    const QByteArray payload = pattern(3 * 1024 * 1024, 5);
    BlockingSenders senders(connections, payload);
    QVERIFY(senders.port() != 0);

    struct Connection {
        EventSocket socket;
        SocketFileDrain drain;
        QTemporaryFile file;
        qint64 position = 0;
        bool closed = false;
        // Its last drain stopped on the budget: its next comes as a turn, not from the kernel.
        bool waitsForTurn = false;
    };
    // Held through unique_ptr so that each Connection keeps its address as the vector grows,
    // because the lambdas capture link by reference.
    std::vector<std::unique_ptr<Connection>> links;
    QEventLoop loop;
    QTimer due;
    due.setSingleShot(true);
    due.setTimerType(Qt::PreciseTimer);
    int drains = 0;
    // -1 until the timer is started. After that it counts the drains run since the start.
    int drainsSinceDue = -1;
    int drainsBeforeTimer = -1;
    int ended = 0;
    QByteArray chunk(EventSocket::readChunkSize, Qt::Uninitialized);
    // Records how many drains ran between due.start(0) and the timeout.
    connect(&due, &QTimer::timeout, this, [&] { drainsBeforeTimer = drainsSinceDue; });
    const auto end = [&] {
        if (++ended == connections)
            loop.quit();
    };
    for (int i = 0; i < connections; ++i) {
        links.push_back(std::make_unique<Connection>());
        Connection& link = *links.back();
        QVERIFY(link.file.open());
        link.socket.setReadBufferSize(EventSocket::drainedReadBufferSize);
        // Stops with exit code 1 if the buffered bytes cannot be written to the file.
        connect(&link.socket, &EventSocket::dataArrived, this, [&, i] {
            const int fd = link.file.handle();
            const qint64 count = link.socket.read(chunk.data(), chunk.size());
            if (::pwrite(fd, chunk.constData(), std::size_t(count), link.position) != ssize_t(count))
                return loop.exit(1);
            link.position += count;
            const DrainResult result = link.socket.drainInto(link.drain, fd, link.position, 1LL << 40,
                                                             DrainBudget {16 * 1024, std::chrono::seconds(1)});
            link.position += result.moved;
            // Only a Budget stop counts as waiting for a turn. Any other stop means the next data
            // comes from the kernel.
            link.waitsForTurn = result.stop == DrainResult::Stop::Budget;
            ++drains;
            if (drainsSinceDue >= 0)
                ++drainsSinceDue;
            // Once every connection runs and waits for its turn (a loaded machine may leave a
            // sender behind, whose socket then waits for the kernel instead), a timer comes due
            // now, in the middle of their turns.
            const bool allInTurns = std::all_of(links.begin(), links.end(), [](const auto& other) {
                return other->waitsForTurn;
            });
            // Fires once: after at least 80 drains (20 for each of the 4 connections), at a moment
            // when every connection waits for its turn.
            if (drains >= 20 * connections && allInTurns && drainsSinceDue < 0) {
                drainsSinceDue = 0;
                due.start(0);
                // When the drain came from another connection, connection 0 is closed while it
                // waits for its turn and counted as ended. Its bytes are not checked afterwards.
                if (closeOneWhileWaiting && i != 0) {
                    links[0]->socket.close();
                    links[0]->closed = true;
                    end();
                }
            }
        });
        connect(&link.socket, &EventSocket::peerClosed, this, [&] {
            link.socket.close();
            link.closed = true;
            end();
        });
        link.socket.connectToHost("127.0.0.1", senders.port());
    }
    // Exits with 2 after waitMs, so a stall fails the QCOMPARE on exec instead of hanging.
    QTimer::singleShot(waitMs, &loop, [&] { loop.exit(2); });
    QCOMPARE(loop.exec(), 0);

    // The timer must run after at most one more drain, so 0 or 1. The message shows the count on
    // failure.
    QVERIFY2(drainsBeforeTimer >= 0 && drainsBeforeTimer <= 1, qPrintable(QString::number(drainsBeforeTimer)));
    // Connection 0 is skipped when it was closed early. Every other connection must have received
    // the whole payload in its file.
    for (int i = closeOneWhileWaiting ? 1 : 0; i < connections; ++i) {
        QCOMPARE(links[i]->position, qint64(payload.size()));
        QVERIFY(links[i]->file.readAll() == payload);
    }
}

QUENMAR_TEST_MAIN(TestEventSocket)
#include "tst_eventsocket.moc"
