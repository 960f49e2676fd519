/*
 * Qt Test suite that starts each external server helper and checks its behaviour from outside,
 * using the curl command-line tool or raw QTcpSocket exchanges. The helpers are nginx, python
 * http.server, tinyproxy, vsftpd, pyftpdlib, microsocks and danted. initTestCase creates one
 * deterministic file in a temporary document root that most tests serve. Bodies are compared
 * against testFileBytes, so no stored copy is needed. Data-driven tests choose a server through
 * PeerKind and makePeer, and every peer is checked with QVERIFY_PEER before use.
 */
#include "tests/peers/nginxpeer.h"
#include "tests/peers/portclaim.h"
#include "tests/peers/pyftpdlibpeer.h"
#include "tests/peers/pythonhttppeer.h"
#include "tests/peers/sockspeers.h"
#include "tests/peers/testfiles.h"
#include "tests/peers/tinyproxypeer.h"
#include "tests/peers/vsftpdpeer.h"
#include "tests/support/testenvironment.h"
#include "tests/support/wholefile.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QtEndian>
#include <QtTest>

#include <sys/stat.h>

namespace {

// These two values alone define the served file: any expected body is regenerated from them rather
// than read from disk.
constexpr quint64 seed = 7;
constexpr qint64 fileSize = 300000;

// exitCode stays -1 when curl cannot start, crashes or is killed after the wait, so such a failure
// never matches 0 or one of curl's own exit codes.
struct CurlResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// curl with no proxy from the environment; arguments as given.
CurlResult curl(const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both spellings are removed, since these variables are set in either case. An inherited proxy
    // would send requests somewhere other than the peer.
    for (const char *name : {"http_proxy", "https_proxy", "ftp_proxy", "all_proxy", "no_proxy"}) {
        environment.remove(name);
        environment.remove(QString(name).toUpper());
    }
    process.setProcessEnvironment(environment);
    // --max-time 20 makes curl give up before the 30 s wait below, so a hang normally shows up as
    // curl's own error rather than a kill.
    process.start("curl", QStringList{"-sS", "--max-time", "20"} + arguments);
    if (!process.waitForFinished(30000)) {
        // After the kill, err holds QProcess's error text instead of curl's stderr.
        process.kill();
        process.waitForFinished();
        return {-1, {}, process.errorString().toUtf8()};
    }
    // A crash maps to -1 because exitCode() is meaningless unless the exit was normal.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

QByteArray readExactly(QTcpSocket &socket, qint64 size)
{
    // Waits up to 10 s in 100 ms slices. It stops early only when a slice brings nothing and the
    // socket is no longer connected. It then returns what is buffered, which may be fewer than
    // size bytes, and callers check the size.
    const QDeadlineTimer deadline(10000);
    while (socket.bytesAvailable() < size && !deadline.hasExpired())
        if (!socket.waitForReadyRead(100) && socket.state() != QAbstractSocket::ConnectedState)
            break;
    return socket.read(size);
}

QByteArray readUntilClosed(QTcpSocket &socket)
{
    const QDeadlineTimer deadline(10000);
    QByteArray data;
    // Collects data until the peer closes or 10 s pass. The final readAll picks up bytes that
    // arrived together with the close.
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        socket.waitForReadyRead(100);
        data += socket.readAll();
    }
    return data + socket.readAll();
}

bool send(QTcpSocket &socket, const QByteArray &bytes)
{
    // write only queues the bytes. waitForBytesWritten makes them leave before the caller waits
    // for a reply.
    return socket.write(bytes) == bytes.size() && socket.waitForBytesWritten(5000);
}

bool portAccepts(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // True only if something accepts a loopback connection on the port within 2 s.
    return socket.waitForConnected(2000);
}

enum class PeerKind { Nginx, PythonHttp, Tinyproxy, Vsftpd, Pyftpdlib, Microsocks, Dante };

// Names a program the test expects not to exist and returns no arguments, so only the failure to
// launch is exercised.
class AbsentPeer : public PeerProcess {
public:
    AbsentPeer() : PeerProcess("quenmar-no-such-server", "no-such-package")
    {
        start([](quint16) { return QStringList(); });
    }
};

} // namespace

class tst_Peers : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString root_;

    QString path(const QString &name) const { return dir_.filePath(name); }

    // Returns one peer per PeerKind. Tinyproxy gets credentials, and pyftpdlib gets user bob, so
    // userUrl works in ftpDownloads. The final empty return is reached only for a value outside
    // the enum.
    std::unique_ptr<PeerProcess> makePeer(PeerKind kind) const
    {
        switch (kind) {
        case PeerKind::Nginx: return std::make_unique<NginxPeer>(NginxOptions{.documentRoot = root_});
        case PeerKind::PythonHttp: return std::make_unique<PythonHttpPeer>(root_);
        case PeerKind::Tinyproxy: return std::make_unique<TinyproxyPeer>("alice", "s3cret");
        case PeerKind::Vsftpd: return std::make_unique<VsftpdPeer>(root_);
        case PeerKind::Pyftpdlib:
            return std::make_unique<PyftpdlibPeer>(PyftpdlibOptions{.root = root_, .user = "bob", .password = "pw"});
        case PeerKind::Microsocks: return std::make_unique<MicrosocksPeer>();
        case PeerKind::Dante: return std::make_unique<DantePeer>();
        }
        return {};
    }

    // Status code and body of an HTTP GET through curl.
    QPair<int, QByteArray> httpGet(const QString &url, const QStringList &extra = {}) const
    {
        // Removing the previous body first keeps a failed request from returning an earlier test's
        // file.
        QFile::remove(path("body"));
        // -o sends the body to a file and -w prints only the status code on stdout, so out.toInt()
        // is the code. A connection failure prints 000, which gives 0.
        const CurlResult result = curl(QStringList{"-o", path("body"), "-w", "%{http_code}"} + extra + QStringList{url});
        return {result.out.toInt(), readWholeFile(path("body"))};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        root_ = path("www");
        QVERIFY(QDir().mkpath(root_));
        // The document root must exist before any peer starts, since every server below serves
        // root_.
        QVERIFY(makeTestFile(root_ + "/file.bin", fileSize, seed));
        // vsftpd serves only world-readable files.
        QVERIFY(QFile::setPermissions(root_ + "/file.bin", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                                QFile::ReadOther));
    }

    // Offsets 7 and 8 sit on a word boundary: the 3-byte slice at 7 takes byte 7 of word 0 and
    // bytes 0 and 1 of word 1. The slice at fileSize - 3 covers the final bytes.
    void testFileSlicesMatchTheFile()
    {
        const QByteArray all = readWholeFile(root_ + "/file.bin");
        QCOMPARE(all.size(), fileSize);
        for (qint64 offset : {qint64(0), qint64(1), qint64(7), qint64(8), qint64(12345), fileSize - 3})
            QCOMPARE(testFileBytes(seed, offset, 3), all.mid(offset, 3));
        // A different seed must change the bytes, or the seed would have no effect.
        QVERIFY(testFileBytes(seed + 1, 0, 64) != all.left(64));
        QCOMPARE(sha256OfFile(root_ + "/file.bin"), QCryptographicHash::hash(all, QCryptographicHash::Sha256).toHex());
        QVERIFY(sha256OfFile(path("missing")).isEmpty());
    }

    void sparseFileTakesNoSpace()
    {
        // 5 << 30 is 5368709120 bytes, a length that does not fit in 32 bits.
        constexpr qint64 size = qint64(5) << 30;
        QVERIFY(makeSparseFile(path("sparse"), size));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(path("sparse")).constData(), &info), 0);
        QCOMPARE(qint64(info.st_size), size);
        // st_blocks counts 512-byte units, so fewer than 2048 blocks (under 1 MiB) shows the 5 GiB
        // file is mostly holes.
        QVERIFY(qint64(info.st_blocks) * 512 < 1 << 20);
        QFile::remove(path("sparse"));
    }

    void missingOrBrokenServerFailsLoudly()
    {
        AbsentPeer absent;
        QVERIFY(!absent.isRunning());
        // The error text must name the program that could not be started.
        QVERIFY2(absent.errorString().contains("quenmar-no-such-server"), qPrintable(absent.errorString()));

        // An invalid directive in the generated nginx config must make startup fail, and nginx's
        // complaint must reach errorString.
        NginxPeer broken({.documentRoot = root_, .extraServerConfig = "bogus_directive on;"});
        QVERIFY(!broken.isRunning());
        QVERIFY2(broken.errorString().contains("bogus_directive"), qPrintable(broken.errorString()));
    }

    void startsAndStopsCleanly_data()
    {
        QTest::addColumn<PeerKind>("kind");
        QTest::newRow("nginx") << PeerKind::Nginx;
        QTest::newRow("python http") << PeerKind::PythonHttp;
        QTest::newRow("tinyproxy") << PeerKind::Tinyproxy;
        QTest::newRow("vsftpd") << PeerKind::Vsftpd;
        QTest::newRow("pyftpdlib") << PeerKind::Pyftpdlib;
        QTest::newRow("microsocks") << PeerKind::Microsocks;
        QTest::newRow("dante") << PeerKind::Dante;
    }

    void startsAndStopsCleanly()
    {
        QFETCH(PeerKind, kind);
        const std::unique_ptr<PeerProcess> peer = makePeer(kind);
        QVERIFY_PEER(*peer);
        const quint16 port = peer->port();
        // The peer must really accept connections, not merely have a port number assigned.
        QVERIFY(portAccepts(port));
        // No other test's peer may start on the port while this one runs.
        QVERIFY(!PortClaim::take(port).held());
        peer->stop();
        QVERIFY(!peer->isRunning());
        // After stop the port must be both unbound and claimable again, so later peers can reuse
        // it.
        QVERIFY(loopbackPortIsFree(port));
        QVERIFY(PortClaim::take(port).held());
    }

    void nginxRanges_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("range");
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("length");
        QTest::newRow("whole") << "/file.bin" << "" << 200 << qint64(0) << fileSize;
        QTest::newRow("middle") << "/file.bin" << "1000-1999" << 206 << qint64(1000) << qint64(1000);
        // -100 asks for the last 100 bytes, so the expected slice starts at 300000 - 100 = 299900.
        QTest::newRow("suffix") << "/file.bin" << "-100" << 206 << fileSize - 100 << qint64(100);
        QTest::newRow("open end") << "/file.bin" << QString::number(fileSize - 10) + "-" << 206 << fileSize - 10
                                  << qint64(10);
        // A range starting at fileSize (300000-) cannot be satisfied, hence 416. A length of -1
        // tells nginxRanges to skip the body comparison.
        QTest::newRow("past the end") << "/file.bin" << QString::number(fileSize) + "-" << 416 << qint64(0)
                                      << qint64(-1);
        // Under /noranges the test expects a 200 with the whole file even though bytes 10- was
        // requested.
        QTest::newRow("ranges ignored") << "/noranges/file.bin" << "10-" << 200 << qint64(0) << fileSize;
        QTest::newRow("slow location") << "/slow/file.bin" << "0-1023" << 206 << qint64(0) << qint64(1024);
    }

    void nginxRanges()
    {
        QFETCH(QString, location);
        QFETCH(QString, range);
        QFETCH(int, status);
        QFETCH(qint64, offset);
        QFETCH(qint64, length);
        NginxPeer nginx({.documentRoot = root_});
        QVERIFY_PEER(nginx);
        // curl -r adds the Range header. The whole-file row sends none.
        const auto [code, body] = httpGet(nginx.url(location), range.isEmpty() ? QStringList() : QStringList{"-r", range});
        QCOMPARE(code, status);
        if (length >= 0)
            QVERIFY(body == testFileBytes(seed, offset, length));
    }

    void nginxLogsRequestHeaders()
    {
        NginxPeer nginx({.documentRoot = root_});
        QVERIFY_PEER(nginx);
        // A 5-byte range plus a Proxy-Authorization header and a Referer set with -e. The
        // access-log line must record the 206, the length 5 and each of these values verbatim.
        httpGet(nginx.url("/file.bin"), {"-r", "5-9", "-H", "Proxy-Authorization: Basic Zm9vOmJhcg==", "-e",
                                         "http://127.0.0.1/from"});
        // Exactly one line is expected, because this peer served a single request.
        const QStringList log = nginx.accessLog(1);
        QCOMPARE(log.size(), 1);
        QVERIFY2(log[0].startsWith("\"GET /file.bin HTTP/1.1\" 206 5 range=\"bytes=5-9\""), qPrintable(log[0]));
        QVERIFY(log[0].contains("proxy_authorization=\"Basic Zm9vOmJhcg==\""));
        QVERIFY(log[0].contains("referer=\"http://127.0.0.1/from\""));
    }

    void nginxBasicAuth_data()
    {
        QTest::addColumn<QStringList>("credentials");
        QTest::addColumn<int>("status");
        QTest::newRow("none") << QStringList() << 401;
        QTest::newRow("wrong password") << QStringList{"-u", "carol:nope"} << 401;
        QTest::newRow("right") << QStringList{"-u", "carol:open sesame"} << 200;
    }

    void nginxBasicAuth()
    {
        QFETCH(QStringList, credentials);
        QFETCH(int, status);
        // Only /private requires the credentials. The last check confirms /file.bin outside it
        // still answers 200 without them.
        NginxPeer nginx({.documentRoot = root_, .authUser = "carol", .authPassword = "open sesame"});
        QVERIFY_PEER(nginx);
        const auto [code, body] = httpGet(nginx.url("/private/file.bin"), credentials);
        QCOMPARE(code, status);
        if (status == 200)
            QCOMPARE(sha256OfFile(path("body")), sha256OfFile(root_ + "/file.bin"));
        QCOMPARE(httpGet(nginx.url("/file.bin")).first, 200);
    }

    void pythonIgnoresRangeAndCloses()
    {
        PythonHttpPeer python(root_);
        QVERIFY_PEER(python);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, python.port());
        QVERIFY(socket.waitForConnected(5000));
        // A raw HTTP/1.1 request that asks for keep-alive and a range, so the reply shows the
        // server's own choices.
        QVERIFY(send(socket, "GET /file.bin HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: bytes=10-\r\nConnection: keep-alive\r\n\r\n"));
        const QByteArray reply = readUntilClosed(socket);
        // UnconnectedState shows the server closed despite keep-alive, and that the 10 s deadline
        // did not end the read.
        QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        const qsizetype headEnd = reply.indexOf("\r\n\r\n");
        QVERIFY(headEnd > 0);
        const QByteArray head = reply.left(headEnd);
        QVERIFY2(head.startsWith("HTTP/1.0 200"), head.constData());
        QVERIFY(!head.contains("Content-Range"));
        // Everything after the blank line must be the whole file from offset 0: bytes=10- was
        // ignored.
        QVERIFY(reply.mid(headEnd + 4) == testFileBytes(seed, 0, fileSize));
    }

    void tinyproxyAuth_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("credentials");
        QTest::addColumn<int>("status");
        QTest::newRow("open proxy") << "" << QStringList() << 200;
        QTest::newRow("no credentials") << "alice" << QStringList() << 407;
        // tinyproxy's own quirk: a wrong password gets 401 (with WWW-Authenticate), not 407.
        QTest::newRow("wrong password") << "alice" << QStringList{"--proxy-user", "alice:wrong"} << 401;
        QTest::newRow("right") << "alice" << QStringList{"--proxy-user", "alice:s3cret"} << 200;
    }

    void tinyproxyAuth()
    {
        QFETCH(QString, user);
        QFETCH(QStringList, credentials);
        QFETCH(int, status);
        NginxPeer nginx({.documentRoot = root_});
        QVERIFY_PEER(nginx);
        // Without a user the password is empty as well, because TinyproxyPeer refuses a user
        // without a password and a password without a user.
        TinyproxyPeer proxy(user, user.isEmpty() ? QString() : "s3cret");
        QVERIFY_PEER(proxy);
        // -x sends the nginx request through the proxy. The credentials column adds --proxy-user
        // when present.
        const auto [code, body] = httpGet(nginx.url("/file.bin"), QStringList{"-x", proxy.proxyUrl()} + credentials);
        QCOMPARE(code, status);
        if (status == 200)
            QVERIFY(body == testFileBytes(seed, 0, fileSize));
    }

    void ftpDownloads_data()
    {
        QTest::addColumn<PeerKind>("kind");
        QTest::addColumn<bool>("withUser");
        QTest::addColumn<QStringList>("mode");
        const QStringList passive{"--ftp-pasv"};
        const QStringList active{"-P", "127.0.0.1"};
        QTest::newRow("vsftpd passive") << PeerKind::Vsftpd << false << passive;
        QTest::newRow("vsftpd active") << PeerKind::Vsftpd << false << active;
        QTest::newRow("pyftpdlib anonymous passive") << PeerKind::Pyftpdlib << false << passive;
        QTest::newRow("pyftpdlib anonymous active") << PeerKind::Pyftpdlib << false << active;
        QTest::newRow("pyftpdlib user passive") << PeerKind::Pyftpdlib << true << passive;
        QTest::newRow("pyftpdlib user active") << PeerKind::Pyftpdlib << true << active;
    }

    void ftpDownloads()
    {
        QFETCH(PeerKind, kind);
        QFETCH(bool, withUser);
        QFETCH(QStringList, mode);
        const std::unique_ptr<PeerProcess> peer = makePeer(kind);
        QVERIFY_PEER(*peer);
        // The static_cast matches the type makePeer built for kind. Only pyftpdlib has a user
        // account, so withUser rows use pyftpdlib alone.
        const auto url = [&](const QString &path) {
            if (kind == PeerKind::Vsftpd)
                return static_cast<VsftpdPeer &>(*peer).url(path);
            auto &ftp = static_cast<PyftpdlibPeer &>(*peer);
            return withUser ? ftp.userUrl(path) : ftp.url(path);
        };
        const CurlResult file = curl(mode + QStringList{url("/file.bin")});
        QCOMPARE(file.exitCode, 0);
        QVERIFY(file.out == testFileBytes(seed, 0, fileSize));
        // Fetching "/" returns a directory listing, which must name the file.
        const CurlResult listing = curl(mode + QStringList{url("/")});
        QCOMPARE(listing.exitCode, 0);
        QVERIFY2(listing.out.contains("file.bin"), listing.out.constData());
    }

    void pyftpdlibLogins()
    {
        // The '@' and the space in the password check that userUrl percent-encodes the
        // credentials.
        PyftpdlibPeer ftp({.root = root_, .user = "bob", .password = "p@ss word"});
        QVERIFY_PEER(ftp);
        QVERIFY(makeTestFile(path("upload.bin"), 5000, 3));

        // Anonymous logins are read-only, so curl reports a failed upload (exit 25) and no file
        // may appear in the root.
        QCOMPARE(curl({"-T", path("upload.bin"), ftp.url("/anonymous.bin")}).exitCode, 25);
        QVERIFY(!QFile::exists(root_ + "/anonymous.bin"));

        // The user may write: the uploaded copy must hash the same as the source.
        QCOMPARE(curl({"-T", path("upload.bin"), ftp.userUrl("/upload.bin")}).exitCode, 0);
        QCOMPARE(sha256OfFile(root_ + "/upload.bin"), sha256OfFile(path("upload.bin")));
        QFile::remove(root_ + "/upload.bin");

        // 67 is curl's exit code for a denied login.
        QCOMPARE(curl({"-u", "bob:wrong", ftp.url("/file.bin")}).exitCode, 67);

        // userCanWrite false adds --read-only-user, so even a correct login cannot upload.
        PyftpdlibPeer readOnly({.root = root_, .user = "bob", .password = "pw", .userCanWrite = false});
        QVERIFY_PEER(readOnly);
        QCOMPARE(curl({"-T", path("upload.bin"), readOnly.userUrl("/upload.bin")}).exitCode, 25);
        QVERIFY(!QFile::exists(root_ + "/upload.bin"));
    }

    void socksConnect_data()
    {
        QTest::addColumn<PeerKind>("kind");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("credentials");
        QTest::addColumn<bool>("passes");
        QTest::newRow("microsocks open") << PeerKind::Microsocks << "" << "socks5" << "" << true;
        // Credentials go into the proxy URL as user:pw@. microsocks with a user must reject both a
        // wrong password and a missing one.
        QTest::newRow("microsocks right") << PeerKind::Microsocks << "dave" << "socks5" << "dave:pw@" << true;
        QTest::newRow("microsocks wrong") << PeerKind::Microsocks << "dave" << "socks5" << "dave:no@" << false;
        QTest::newRow("microsocks none") << PeerKind::Microsocks << "dave" << "socks5" << "" << false;
        QTest::newRow("dante socks5") << PeerKind::Dante << "" << "socks5" << "" << true;
        QTest::newRow("dante socks4") << PeerKind::Dante << "" << "socks4" << "" << true;
    }

    void socksConnect()
    {
        QFETCH(PeerKind, kind);
        QFETCH(QString, user);
        QFETCH(QString, scheme);
        QFETCH(QString, credentials);
        QFETCH(bool, passes);
        NginxPeer nginx({.documentRoot = root_});
        QVERIFY_PEER(nginx);
        std::unique_ptr<PeerProcess> proxy;
        if (kind == PeerKind::Microsocks)
            proxy = std::make_unique<MicrosocksPeer>(user, user.isEmpty() ? QString() : "pw");
        else
            proxy = std::make_unique<DantePeer>();
        QVERIFY_PEER(*proxy);
        const QString proxyUrl = scheme + "://" + credentials + "127.0.0.1:" + QString::number(proxy->port());
        const auto [code, body] = httpGet(nginx.url("/file.bin"), {"-x", proxyUrl});
        // Only whether the request got through is compared. A refused proxy handshake leaves code
        // 0.
        QCOMPARE(code == 200, passes);
        if (passes)
            QVERIFY(body == testFileBytes(seed, 0, fileSize));
    }

    void danteBind_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("socks4") << 4;
        QTest::newRow("socks5") << 5;
    }

    // BIND: the proxy listens for us, reports where, and reports the peer that came in.
    void danteBind()
    {
        QFETCH(int, version);
        DantePeer dante;
        QVERIFY_PEER(dante);
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, dante.port());
        QVERIFY(client.waitForConnected(5000));
        const QByteArray loopback("\x7f\x00\x00\x01", 4);
        const QByteArray anyPort(2, '\0');
        // The defaults describe the 8-byte SOCKS 4 reply, with the port at 2 and the address at 4.
        // The SOCKS 5 reply with an IPv4 address is 10 bytes and carries the port after the
        // address, at 8.
        qsizetype replySize = 8;
        qsizetype addressAt = 4;
        qsizetype portAt = 2;
        if (version == 5) {
            // SOCKS 5 starts with method negotiation. The 2-byte answer must accept the method
            // offered before the BIND request is sent.
            QVERIFY(send(client, QByteArray("\x05\x01\x00", 3)));
            QCOMPARE(readExactly(client, 2), QByteArray("\x05\x00", 2));
            QVERIFY(send(client, QByteArray("\x05\x02\x00\x01", 4) + loopback + anyPort));
            replySize = 10;
            portAt = 8;
        } else {
            // The user id "tester" ends with a NUL, hence the explicit size 7.
            QVERIFY(send(client, QByteArray("\x04\x02", 2) + anyPort + loopback + QByteArray("tester\0", 7)));
        }
        // The first reply reports where the proxy now listens on the client's behalf.
        const QByteArray bound = readExactly(client, replySize);
        QCOMPARE(bound.size(), replySize);
        QCOMPARE(bound[1], version == 5 ? '\x00' : '\x5a');
        const quint16 boundPort = qFromBigEndian<quint16>(bound.constData() + portAt);
        QVERIFY(boundPort != 0);
        QVERIFY(bound.mid(addressAt, 4) == loopback || bound.mid(addressAt, 4) == QByteArray(4, '\0'));

        QTcpSocket incoming;
        incoming.connectToHost(QHostAddress::LocalHost, boundPort);
        QVERIFY(incoming.waitForConnected(5000));
        // A second reply of the same shape arrives once the proxy accepts the incoming connection.
        const QByteArray accepted = readExactly(client, replySize);
        QCOMPARE(accepted.size(), replySize);
        QCOMPARE(accepted[1], version == 5 ? '\x00' : '\x5a');

        // Data must then be relayed both ways. 13 and 11 are the lengths of the two messages.
        QVERIFY(send(incoming, "from the peer"));
        QCOMPARE(readExactly(client, 13), QByteArray("from the peer"));
        QVERIFY(send(client, "to the peer"));
        QCOMPARE(readExactly(incoming, 11), QByteArray("to the peer"));
    }
};

QUENMAR_TEST_MAIN(tst_Peers)
#include "tst_peers.moc"
