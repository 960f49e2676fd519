/*
 * Exercises SocketFileDrain, which moves bytes from a non-blocking loopback TCP socket into a file
 * at a given offset, by splice or by copy. Each test builds a fresh TcpPair and target file in the
 * shared temporary folder. It feeds the sender either directly or from a Sender thread, then calls
 * drain repeatedly through drainToStop, which waits for readability between calls and advances the
 * file offset by what has been moved. The checks compare the stop reason, the byte count and the
 * file's size and contents against the sent pattern, and sometimes what stays unread in the
 * socket.
 */
#include "platform/net/socketfiledrain.h"

#include "tests/support/testenvironment.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

using platform::FileDescriptor;
using platform::net::DrainBudget;
using platform::net::DrainResult;
using platform::net::SocketFileDrain;
using Stop = DrainResult::Stop;
using Method = SocketFileDrain::Method;

Q_DECLARE_METATYPE(SocketFileDrain::Method)

namespace {

// Upper bound on each wait for readability; a poll that reaches it makes drainToStop return Empty
// with ETIMEDOUT instead of hanging.
constexpr int waitMs = 20000;
// 5 GiB, an offset beyond what 32 bits can hold; the file's bytes below it are never written.
constexpr qint64 fiveGiB = 5LL * 1024 * 1024 * 1024;

// Deterministic content to compare against: byte i is (i * 131 + i / 7919) & 0xFF, e.g. 0, 131, 6
// for i = 0, 1, 2.
QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 7919) & 0xFF);
    return bytes;
}

// A loopback TCP connection: the test sends on `sender`, the drain reads the non-blocking `reader`.
struct TcpPair {
    FileDescriptor sender{-1};
    FileDescriptor reader{-1};
};

TcpPair tcpPair()
{
    FileDescriptor listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The zero-initialised address has port 0, so the kernel picks a free port, and getsockname
    // writes it back into address for the connect below.
    if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener.get(), 1) != 0
        || ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return {};
    TcpPair pair;
    pair.sender = FileDescriptor(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // The blocking connect completes against the listen backlog before accept is called, so one
    // thread can set up both ends.
    if (::connect(pair.sender.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return {};
    // Only the accepted end is non-blocking; if accept fails, reader is invalid, which every test
    // checks before going on.
    pair.reader = FileDescriptor(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    return pair;
}

void sendAll(int fd, const QByteArray& bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a send to a closed or reset peer into an error return instead of
        // SIGPIPE; on an error or zero the loop just stops, and the shortfall shows in the test's
        // byte counts.
        const ssize_t n = ::send(fd, bytes.constData() + sent, std::size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += n;
    }
}

// Sends on a thread of its own, so that more than the socket buffers hold can be sent.
class Sender {
public:
    // The lambda holds socket by reference, so the FileDescriptor must outlive this object;
    // closing it after sending is what lets the drain see PeerClosed.
    Sender(FileDescriptor& socket, QByteArray bytes, bool closeAfter)
        : thread_([&socket, bytes = std::move(bytes), closeAfter] {
            sendAll(socket.get(), bytes);
            if (closeAfter)
                socket.close();
        })
    {
    }
    // Joining here makes the end of the enclosing block wait for the sending thread, which is why
    // tests scope a Sender around the drain loop.
    ~Sender() { thread_.join(); }

private:
    std::thread thread_;
};

bool waitReadable(int fd)
{
    // POLLIN is also reported for an orderly close, so a closed peer counts as readable and the
    // following drain can report PeerClosed.
    pollfd entry {fd, POLLIN, 0};
    return ::poll(&entry, 1, waitMs) == 1;
}

// Drains until a stop other than Empty or Budget, waiting for data in between; every drain
// must keep within the budget.
DrainResult drainToStop(SocketFileDrain& drain, int socket, int file, qint64 offset, qint64 end, DrainBudget budget,
    qint64* moved)
{
    *moved = 0;
    for (;;) {
        if (!waitReadable(socket))
            return {0, Stop::Empty, ETIMEDOUT};
        // Each call writes where the previous ones stopped: the start offset plus what has been
        // moved so far.
        const DrainResult result = drain.drain(socket, file, offset + *moved, end, budget);
        *moved += result.moved;
        // A call that moved more than budget.bytes is returned as FileError with E2BIG, so the
        // caller's stop comparison fails.
        if (result.moved > budget.bytes)
            return {result.moved, Stop::FileError, E2BIG};
        // Empty and Budget only mean this call ended early; End, PeerClosed or an error end the
        // loop with the drain's own result.
        if (result.stop != Stop::Empty && result.stop != Stop::Budget)
            return result;
    }
}

QByteArray readAt(const QString& path, qint64 offset, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return {};
    return file.read(size);
}

FileDescriptor openTarget(const QString& path, int extraFlags = 0)
{
    return FileDescriptor(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | extraFlags, 0600));
}

} // namespace

class TestSocketFileDrain : public QObject {
    Q_OBJECT

private slots:
    void movesEveryByteAtTheOffset_data();
    void movesEveryByteAtTheOffset();
    void stopsAtTheEndInsideASplice_data();
    void stopsAtTheEndInsideASplice();
    void peerCloseMidTransfer_data();
    void peerCloseMidTransfer();
    void fileRefusingSpliceFallsBackToCopy();
    void emptySocketStopsAtOnceAndLaterDataFlows();
    void budgetBoundsOneDrain();
    void fileErrorLeavesThePipeEmpty();

private:
    // One folder shared by all tests; each test names its file after its function and data tag, so
    // no two rows share a target.
    QTemporaryDir dir_;
};

void TestSocketFileDrain::movesEveryByteAtTheOffset_data()
{
    QTest::addColumn<Method>("method");
    QTest::addColumn<qint64>("offset");
    QTest::newRow("splice at 0") << Method::Splice << qint64(0);
    QTest::newRow("splice past 4 GiB") << Method::Splice << fiveGiB;
    QTest::newRow("copy at 0") << Method::Copy << qint64(0);
    QTest::newRow("copy past 4 GiB") << Method::Copy << fiveGiB;
}

void TestSocketFileDrain::movesEveryByteAtTheOffset()
{
    QFETCH(Method, method);
    QFETCH(qint64, offset);
    const QByteArray payload = pattern(3 * 1024 * 1024 + 77);
    const QString path = dir_.filePath(QStringLiteral("every-%1").arg(QTest::currentDataTag()));
    FileDescriptor file = openTarget(path);
    TcpPair pair = tcpPair();
    QVERIFY(file.valid() && pair.reader.valid());
    SocketFileDrain drain(method);
    qint64 moved = 0;
    DrainResult result;
    {
        Sender sender(pair.sender, payload, true);
        // The 256 KiB / 2 ms budget forces many calls, and end lies 4096 bytes past the payload,
        // so only the sender's close can stop the loop.
        result = drainToStop(drain, pair.reader.get(), file.get(), offset, offset + payload.size() + 4096,
            DrainBudget {256 * 1024, std::chrono::milliseconds(2)}, &moved);
    }
    QCOMPARE(result.stop, Stop::PeerClosed);
    QCOMPARE(moved, qint64(payload.size()));
    // The drain must not have switched method by itself, for either method.
    QCOMPARE(drain.method(), method);
    QCOMPARE(QFileInfo(path).size(), offset + payload.size());
    QVERIFY(readAt(path, offset, payload.size()) == payload);
}

void TestSocketFileDrain::stopsAtTheEndInsideASplice_data()
{
    QTest::addColumn<Method>("method");
    QTest::newRow("splice") << Method::Splice;
    QTest::newRow("copy") << Method::Copy;
}

// A segment's end falls inside what one call could move: nothing past it is written, and the
// bytes after it stay in the socket.
void TestSocketFileDrain::stopsAtTheEndInsideASplice()
{
    QFETCH(Method, method);
    const QByteArray payload = pattern(300 * 1024);
    const qint64 offset = 1000;
    // part is 204 813 of the 307 200 bytes sent, leaving 102 387 bytes that must stay in the
    // socket.
    const qint64 part = 200 * 1024 + 13;
    const QString path = dir_.filePath(QStringLiteral("end-%1").arg(QTest::currentDataTag()));
    FileDescriptor file = openTarget(path);
    TcpPair pair = tcpPair();
    QVERIFY(file.valid() && pair.reader.valid());
    sendAll(pair.sender.get(), payload);
    SocketFileDrain drain(method);
    qint64 moved = 0;
    // Default budget; since the sender never closes, the loop can only stop at End.
    const DrainResult result = drainToStop(drain, pair.reader.get(), file.get(), offset, offset + part, {}, &moved);
    QCOMPARE(result.stop, Stop::End);
    QCOMPARE(moved, part);
    QCOMPARE(QFileInfo(path).size(), offset + part);
    QVERIFY(readAt(path, offset, part) == payload.left(part));

    QByteArray rest(payload.size(), Qt::Uninitialized);
    qsizetype got = 0;
    // Reads back what the drain left behind; it must begin exactly at byte part of the payload.
    while (got < payload.size() - part && waitReadable(pair.reader.get())) {
        const ssize_t n = ::read(pair.reader.get(), rest.data() + got, std::size_t(rest.size() - got));
        if (n <= 0)
            break;
        got += n;
    }
    QCOMPARE(rest.left(got), payload.mid(part));
}

void TestSocketFileDrain::peerCloseMidTransfer_data()
{
    QTest::addColumn<Method>("method");
    QTest::addColumn<bool>("reset");
    QTest::newRow("splice, close") << Method::Splice << false;
    QTest::newRow("splice, reset") << Method::Splice << true;
    QTest::newRow("copy, close") << Method::Copy << false;
    QTest::newRow("copy, reset") << Method::Copy << true;
}

// The peer goes away before the end: the drain reports it (a read of 0, or the reset), and
// what it wrote is exactly the start of what was sent.
void TestSocketFileDrain::peerCloseMidTransfer()
{
    QFETCH(Method, method);
    QFETCH(bool, reset);
    const QByteArray payload = pattern(700 * 1024);
    const QString path = dir_.filePath(QStringLiteral("close-%1").arg(QTest::currentDataTag()));
    FileDescriptor file = openTarget(path);
    TcpPair pair = tcpPair();
    QVERIFY(file.valid() && pair.reader.valid());
    if (reset) {
        // Linger on with a zero timeout makes close send a reset and discard unsent data instead
        // of ending the stream in order.
        const linger abort {1, 0};
        ::setsockopt(pair.sender.get(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    SocketFileDrain drain(method);
    qint64 moved = 0;
    DrainResult result;
    {
        Sender sender(pair.sender, payload, true);
        // End is ten times the payload, so the stop has to come from the peer going away.
        result = drainToStop(drain, pair.reader.get(), file.get(), 0, 10 * payload.size(), {}, &moved);
    }
    if (reset)
        QVERIFY2(result.stop == Stop::PeerClosed || (result.stop == Stop::SocketError && result.error == ECONNRESET),
            qPrintable(QString::number(int(result.stop))));
    else
        QCOMPARE(result.stop, Stop::PeerClosed);
    // After a reset, queued bytes may be dropped, so only a prefix is required; an orderly close
    // must deliver every byte.
    QVERIFY(moved <= payload.size());
    if (!reset)
        QCOMPARE(moved, qint64(payload.size()));
    QVERIFY(readAt(path, 0, moved) == payload.left(moved));
}

// A file opened for appending refuses splice (EINVAL) after the socket's bytes are in the
// pipe: those and all later bytes go by read + pwrite, none lost.
void TestSocketFileDrain::fileRefusingSpliceFallsBackToCopy()
{
    const QByteArray payload = pattern(2 * 1024 * 1024 + 5);
    const QString path = dir_.filePath(QStringLiteral("append"));
    FileDescriptor file = openTarget(path, O_APPEND);
    TcpPair pair = tcpPair();
    QVERIFY(file.valid() && pair.reader.valid());
    // Default-constructed drain; the check below expects it to have switched to Copy.
    SocketFileDrain drain;
    qint64 moved = 0;
    DrainResult result;
    {
        Sender sender(pair.sender, payload, true);
        result = drainToStop(drain, pair.reader.get(), file.get(), 0, payload.size() + 1, {}, &moved);
    }
    QCOMPARE(result.stop, Stop::PeerClosed);
    QCOMPARE(drain.method(), Method::Copy);
    QCOMPARE(moved, qint64(payload.size()));
    // Reading one byte more than was sent shows that nothing extra was appended.
    QVERIFY(readAt(path, 0, payload.size() + 1) == payload);
}

void TestSocketFileDrain::emptySocketStopsAtOnceAndLaterDataFlows()
{
    const QString path = dir_.filePath(QStringLiteral("empty"));
    FileDescriptor file = openTarget(path);
    TcpPair pair = tcpPair();
    QVERIFY(file.valid() && pair.reader.valid());
    SocketFileDrain drain;
    // With no data ever sent, the call must return Empty at once with nothing moved rather than
    // block.
    DrainResult result = drain.drain(pair.reader.get(), file.get(), 0, 1 << 20);
    QCOMPARE(result.stop, Stop::Empty);
    QCOMPARE(result.moved, 0);

    const QByteArray first = pattern(10000);
    sendAll(pair.sender.get(), first);
    QVERIFY(waitReadable(pair.reader.get()));
    qint64 moved = 0;
    // The 10000 bytes may arrive in parts; Empty means wait and drain again, while another stop or
    // 20 s without data ends the loop.
    while (moved < first.size()) {
        result = drain.drain(pair.reader.get(), file.get(), moved, 1 << 20);
        moved += result.moved;
        if (result.stop != Stop::Empty || (moved < first.size() && !waitReadable(pair.reader.get())))
            break;
    }
    QCOMPARE(moved, qint64(first.size()));
    QCOMPARE(result.stop, Stop::Empty);
    QVERIFY(readAt(path, 0, moved) == first);
}

void TestSocketFileDrain::budgetBoundsOneDrain()
{
    const QString path = dir_.filePath(QStringLiteral("budget"));
    FileDescriptor file = openTarget(path);
    TcpPair pair = tcpPair();
    QVERIFY(file.valid() && pair.reader.valid());
    const QByteArray payload = pattern(256 * 1024);
    // 32 KiB with a 5 s time limit, so the byte limit is what ends the call.
    const DrainBudget budget {32 * 1024, std::chrono::seconds(5)};
    Sender sender(pair.sender, payload, false);
    int waiting = 0;
    // Waits until at least 64 KiB are queued, so the socket cannot run dry before 32 KiB are moved
    // and the stop must be Budget.
    QTRY_VERIFY_WITH_TIMEOUT(::ioctl(pair.reader.get(), FIONREAD, &waiting) == 0 && waiting >= 2 * budget.bytes, waitMs);
    SocketFileDrain drain;
    const DrainResult result = drain.drain(pair.reader.get(), file.get(), 0, 1 << 30, budget);
    QCOMPARE(result.stop, Stop::Budget);
    QCOMPARE(result.moved, budget.bytes);
    QVERIFY(readAt(path, 0, result.moved) == payload.left(result.moved));
    // The rest is read off, so that the sender can finish.
    qint64 moved = 0;
    // End equals the payload size, so this stops at End after reading off the remaining 229 376
    // bytes.
    drainToStop(drain, pair.reader.get(), file.get(), result.moved, payload.size(), {}, &moved);
    QCOMPARE(result.moved + moved, qint64(payload.size()));
}

// A write that fails drops what was in flight, so the next drain starts with an empty pipe.
void TestSocketFileDrain::fileErrorLeavesThePipeEmpty()
{
    const QString path = dir_.filePath(QStringLiteral("readonly"));
    FileDescriptor good = openTarget(path);
    // A second, read-only descriptor on the same file, so writes through it fail with EBADF.
    FileDescriptor readOnly(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    TcpPair pair = tcpPair();
    QVERIFY(good.valid() && readOnly.valid() && pair.reader.valid());
    SocketFileDrain drain;
    const QByteArray lost = pattern(5000);
    sendAll(pair.sender.get(), lost);
    QVERIFY(waitReadable(pair.reader.get()));
    DrainResult result = drain.drain(pair.reader.get(), readOnly.get(), 0, 1 << 20);
    QCOMPARE(result.stop, Stop::FileError);
    QCOMPARE(result.error, EBADF);

    const QByteArray next = pattern(3000).mid(100);
    sendAll(pair.sender.get(), next);
    // Closing the sender lets the loop below end at PeerClosed.
    pair.sender.close();
    qint64 moved = 0;
    result = drainToStop(drain, pair.reader.get(), good.get(), 0, 1 << 20, {}, &moved);
    QCOMPARE(result.stop, Stop::PeerClosed);
    // Whatever of the first bytes the failed drain had not taken yet comes first; never a byte twice.
    const QByteArray written = readAt(path, 0, moved);
    QVERIFY(written.endsWith(next));
    // For example, if the failed drain took 4000 of the 5000 bytes, written is the last 1000 of
    // lost followed by next; if it took all of them, the leftover is empty.
    QVERIFY(lost.endsWith(written.left(written.size() - next.size())));
}

QUENMAR_TEST_MAIN(TestSocketFileDrain)
#include "tst_socketfiledrain.moc"
