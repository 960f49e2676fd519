// The engine against pyftpdlib on loopback, IPv4 and ::1, passive and active: every operation
// of a session with byte-exact files.

#include "tests/ftpengine/ftpcontrolrecorder.h"
#include "tests/peers/pyftpdlibpeer.h"
#include "tests/peers/testfiles.h"
#include "tests/support/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace platform::ftpengine;

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

class tst_FtpControlPeers : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sessionRoundTrip_data();
    void sessionRoundTrip();

private:
    void connect(FtpControl& ftp, const PyftpdlibPeer& peer);

    std::unique_ptr<QTemporaryDir> dir_;
    QString root_;
    QString local_;
};

void tst_FtpControlPeers::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    root_ = dir_->filePath("served");
    local_ = dir_->filePath("local");
    QVERIFY(QDir().mkpath(root_));
    QVERIFY(QDir().mkpath(local_));
}

void tst_FtpControlPeers::cleanup()
{
    dir_.reset();
}

void tst_FtpControlPeers::connect(FtpControl& ftp, const PyftpdlibPeer& peer)
{
    ftp.HostAddress = peer.host();
    ftp.HostPort = peer.port();
    ftp.LoginUser = "tester";
    ftp.LoginPassword = "s3cret pass";
    ftp.TimeoutSeconds = 20;
}

void tst_FtpControlPeers::sessionRoundTrip_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("passive");
    QTest::newRow("IPv4 passive") << "127.0.0.1" << true;
    QTest::newRow("IPv4 active") << "127.0.0.1" << false;
    QTest::newRow("IPv6 passive") << "::1" << true;
    QTest::newRow("IPv6 active") << "::1" << false;
}

void tst_FtpControlPeers::sessionRoundTrip()
{
    QFETCH(QString, host);
    QFETCH(bool, passive);
    PyftpdlibPeer peer({.root = root_, .user = "tester", .password = "s3cret pass", .host = host});
    QVERIFY_PEER(peer);
    FtpControl ftp;
    FtpControlRecorder events(ftp);
    connect(ftp, peer);
    ftp.UsePassive = passive;

    QCOMPARE(ftp.EngineState(), int(engineNotConnected));
    QVERIFY_FTP(ftp.OpenSession());
    QCOMPARE(ftp.EngineState(), int(engineIdle));
    QCOMPARE(ftp.ServerFolder(), QStringLiteral("/"));
    QVERIFY(events.log.contains("PASS ****"));
    QVERIFY(!events.log.join('\n').contains("s3cret"));

    QVERIFY_FTP(ftp.MakeFolder("sub dir"));
    QVERIFY_FTP(ftp.ChangeFolder("sub dir"));
    QCOMPARE(ftp.ServerFolder(), QStringLiteral("/sub dir"));

    // Binary up and down, byte for byte.
    const QString original = dir_->filePath("original.bin");
    QVERIFY(makeTestFile(original, 3 * 1024 * 1024 + 11, 7));
    QVERIFY_FTP(ftp.UploadFile(original, 0, "data file.bin", false));
    QCOMPARE(sha256OfFile(root_ + "/sub dir/data file.bin"), sha256OfFile(original));
    events.clear();
    QVERIFY_FTP(ftp.ListFolder(""));
    QCOMPARE(events.names(), QStringList{"data file.bin"});
    QCOMPARE(events.entry("data file.bin")->size, 3 * 1024 * 1024 + 11);
    QCOMPARE(events.entry("data file.bin")->kind, int(entryFile));
    QVERIFY(events.entry("data file.bin")->date.isValid());
    QVERIFY_FTP(ftp.DownloadFile("data file.bin", 0, local_ + "/copy.bin"));
    QCOMPARE(sha256OfFile(local_ + "/copy.bin"), sha256OfFile(original));
    QCOMPARE(events.lastDone, 3 * 1024 * 1024 + 11);

    // Resume a download from a partial copy with REST.
    const QByteArray whole = readAll(original);
    QVERIFY(writeAll(local_ + "/partial.bin", whole.left(1000000)));
    QVERIFY_FTP(ftp.DownloadFile("data file.bin", 1000000, local_ + "/partial.bin"));
    QCOMPARE(readAll(local_ + "/partial.bin"), whole);

    // Append the rest of a file to a partial upload.
    QVERIFY(writeAll(root_ + "/sub dir/appended.bin", whole.left(12345)));
    QVERIFY_FTP(ftp.UploadFile(original, 12345, "appended.bin", true));
    QCOMPARE(readAll(root_ + "/sub dir/appended.bin"), whole);

    // ASCII: CR LF on the wire, the local line end on disk.
    ftp.TransferType = transferAscii;
    const QByteArray text = "one\ntwo\n\nthree\n";
    QVERIFY(writeAll(local_ + "/text.txt", text));
    QVERIFY_FTP(ftp.UploadFile(local_ + "/text.txt", 0, "text.txt", false));
    QCOMPARE(readAll(root_ + "/sub dir/text.txt"), text);
    QVERIFY_FTP(ftp.DownloadFile("text.txt", 0, local_ + "/text copy.txt"));
    QCOMPARE(readAll(local_ + "/text copy.txt"), text);
    ftp.TransferType = transferBinary;

    QList<FtpFolderItem> items;
    QVERIFY_FTP(ftp.FolderItems("", 0, items));
    QCOMPARE(items.size(), 3);

    QVERIFY_FTP(ftp.RenameItem("text.txt", "renamed.txt"));
    QVERIFY(QFile::exists(root_ + "/sub dir/renamed.txt"));
    for (const QString& name : QStringList{"renamed.txt", "data file.bin", "appended.bin"})
        QVERIFY_FTP(ftp.RemoveFile(name));
    QVERIFY_FTP(ftp.GoToParentFolder());
    QCOMPARE(ftp.ServerFolder(), QStringLiteral("/"));
    QVERIFY_FTP(ftp.RemoveFolder("sub dir"));
    QVERIFY(!QFile::exists(root_ + "/sub dir"));

    QVERIFY_FTP(ftp.CloseSession());
    QCOMPARE(ftp.EngineState(), int(engineNotConnected));
    QCOMPARE(events.disconnects, 1);
}

QUENMAR_TEST_MAIN(tst_FtpControlPeers)
#include "tst_ftpcontrolpeers.moc"
