// Sessions through SOCKS proxies on loopback: microsocks (SOCKS 5 with user and password,
// CONNECT only) and dante (SOCKS 4 and 5, CONNECT and BIND for active mode).

#include "tests/ftpengine/ftpcontrolrecorder.h"
#include "tests/peers/pyftpdlibpeer.h"
#include "tests/peers/sockspeers.h"
#include "tests/peers/testfiles.h"
#include "tests/support/testenvironment.h"

#include <QDir>
#include <QTemporaryDir>

using namespace platform::ftpengine;

namespace {

enum class Proxy { microsocks, dante };

} // namespace

// Registered as a metatype so that QTest::addColumn and QFETCH can carry the proxy choice per row.
Q_DECLARE_METATYPE(Proxy)

class tst_FtpControlSocks : public QObject {
    Q_OBJECT

private slots:
    // Started once for all rows. One FTP server and both proxies outlive every test function, so
    // each row must name its own files.
    void initTestCase();
    void sessionThroughProxy_data();
    void sessionThroughProxy();
    void refusedBindIsAnError();
    void wrongProxyPasswordIsAnError();

private:
    void prepare(FtpControl& ftp, const PeerProcess& proxy, int kind);

    QTemporaryDir dir_;
    QString root_;
    // Held in unique_ptr so they start in initTestCase, after root_ and the test files exist.
    std::unique_ptr<PyftpdlibPeer> server_;
    std::unique_ptr<MicrosocksPeer> microsocks_;
    std::unique_ptr<DantePeer> dante_;
};

void tst_FtpControlSocks::initTestCase()
{
    root_ = dir_.filePath("served");
    QVERIFY(QDir().mkpath(root_));
    // 2 MiB + 3 bytes served and 1 MiB + 7 uploaded, so each transfer ends in a short tail.
    QVERIFY(makeTestFile(root_ + "/served.bin", 2 * 1024 * 1024 + 3, 11));
    QVERIFY(makeTestFile(dir_.filePath("upload.bin"), 1024 * 1024 + 7, 12));
    server_ = std::make_unique<PyftpdlibPeer>(PyftpdlibOptions {.root = root_, .user = "tester", .password = "pw"});
    QVERIFY_PEER(*server_);
    microsocks_ = std::make_unique<MicrosocksPeer>("proxyuser", "proxy secret");
    QVERIFY_PEER(*microsocks_);
    dante_ = std::make_unique<DantePeer>();
    QVERIFY_PEER(*dante_);
}

// kind selects the SOCKS version. Proxy credentials are left to each test, since microsocks needs
// user and password and the dante rows do not.
void tst_FtpControlSocks::prepare(FtpControl& ftp, const PeerProcess& proxy, int kind)
{
    ftp.HostAddress = server_->host();
    ftp.HostPort = server_->port();
    ftp.LoginUser = "tester";
    ftp.LoginPassword = "pw";
    ftp.TimeoutSeconds = 20;
    ftp.FirewallKind = kind;
    ftp.FirewallHost = proxy.host();
    ftp.FirewallPort = proxy.port();
}

void tst_FtpControlSocks::sessionThroughProxy_data()
{
    QTest::addColumn<Proxy>("proxy");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("passive");
    QTest::newRow("microsocks SOCKS 5 login, passive") << Proxy::microsocks << int(firewallSocks5) << true;
    QTest::newRow("dante SOCKS 4, passive") << Proxy::dante << int(firewallSocks4) << true;
    QTest::newRow("dante SOCKS 4, active with BIND") << Proxy::dante << int(firewallSocks4) << false;
    QTest::newRow("dante SOCKS 5, active with BIND") << Proxy::dante << int(firewallSocks5) << false;
}

void tst_FtpControlSocks::sessionThroughProxy()
{
    QFETCH(Proxy, proxy);
    QFETCH(int, kind);
    QFETCH(bool, passive);
    FtpControl ftp;
    FtpControlRecorder events(ftp);
    // The cast gives both branches of the conditional the shared base type PeerProcess.
    prepare(ftp, proxy == Proxy::microsocks ? static_cast<const PeerProcess&>(*microsocks_) : *dante_, kind);
    if (proxy == Proxy::microsocks) {
        ftp.FirewallUser = "proxyuser";
        ftp.FirewallPassword = "proxy secret";
    } else {
        // SOCKS 4 carries only a user id, so dante rows set no password.
        ftp.FirewallUser = "socks4-user";
    }
    ftp.UsePassive = passive;
    QVERIFY_FTP(ftp.OpenSession());
    QVERIFY_FTP(ftp.ListFolder(""));
    QVERIFY(events.names().contains("served.bin"));
    // The data tag names the local copy, so each row downloads into its own file.
    const QString local = dir_.filePath(QStringLiteral("got-%1.bin").arg(QTest::currentDataTag()));
    QVERIFY_FTP(ftp.DownloadFile("served.bin", 0, local));
    QCOMPARE(sha256OfFile(local), sha256OfFile(root_ + "/served.bin"));
    // kind and passive name the upload, so the rows, which share one served folder, never
    // overwrite each other's file.
    const QString remote = QStringLiteral("put-%1-%2.bin").arg(kind).arg(passive);
    QVERIFY_FTP(ftp.UploadFile(dir_.filePath("upload.bin"), 0, remote, false));
    QCOMPARE(sha256OfFile(root_ + "/" + remote), sha256OfFile(dir_.filePath("upload.bin")));
    QVERIFY_FTP(ftp.CloseSession());
    // The proxy's credentials reach the proxy only.
    const QString log = events.log.join('\n');
    QVERIFY(!log.contains("proxy secret"));
    QVERIFY(!log.contains("proxyuser"));
}

void tst_FtpControlSocks::refusedBindIsAnError()
{
    // microsocks has no BIND: active mode through it fails, it does not turn passive.
    FtpControl ftp;
    FtpControlRecorder events(ftp);
    prepare(ftp, *microsocks_, firewallSocks5);
    ftp.FirewallUser = "proxyuser";
    ftp.FirewallPassword = "proxy secret";
    ftp.UsePassive = false;
    // Opening still works, because the control connection needs only CONNECT; the failure comes
    // with the first data connection.
    QVERIFY_FTP(ftp.OpenSession());
    const FtpResult result = ftp.ListFolder("");
    // A firewall error with no PASV attempt, and the session stays idle. That is why switching to
    // passive on the same session then lists fine.
    QCOMPARE(result.code, firewallError);
    QVERIFY(!events.log.contains("PASV"));
    QCOMPARE(ftp.EngineState(), int(engineIdle));
    ftp.UsePassive = true;
    QVERIFY_FTP(ftp.ListFolder(""));
}

void tst_FtpControlSocks::wrongProxyPasswordIsAnError()
{
    FtpControl ftp;
    prepare(ftp, *microsocks_, firewallSocks5);
    ftp.FirewallUser = "proxyuser";
    ftp.FirewallPassword = "wrong";
    // A wrong proxy password fails with a firewall error, and the description does not echo the
    // password.
    const FtpResult result = ftp.OpenSession();
    QCOMPARE(result.code, firewallError);
    QVERIFY(!result.description.contains("wrong"));
    QCOMPARE(ftp.EngineState(), int(engineNotConnected));
}

QUENMAR_TEST_MAIN(tst_FtpControlSocks)
#include "tst_ftpcontrolsocks.moc"
