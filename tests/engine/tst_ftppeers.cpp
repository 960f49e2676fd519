// FTP downloads of the download window from real servers on loopback: vsftpd (size in its 150
// reply) and pyftpdlib (125 without size, merged replies, active connection opened at PORT).

#include "engine/ftpdownload.h"
#include "platform/ui/scriptedprompts.h"
#include "platform/ui/skinlabel.h"
#include "shared/utilities.h"
#include "tests/engine/httpdownloadharness.h"
#include "tests/peers/pyftpdlibpeer.h"
#include "tests/peers/testfiles.h"
#include "tests/peers/vsftpdpeer.h"
#include "tests/support/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

namespace {

constexpr int transferTimeout = 60000;
// One mebibyte is 1,048,576 bytes, so this is 3,145,745 bytes. downloadsWhole fetches this file
// and compares its Received cell with FormatSize of exactly this count.
constexpr qint64 smallSize = 3 * 1024 * 1024 + 17;
// This is 50,331,653 bytes. It is large enough that pauseAndResumeWithRest can stop the transfer
// partway, and that test fails with a message if the whole file arrived before the pause.
constexpr qint64 largeSize = 48 * 1024 * 1024 + 5;

// Selects what serve() starts. The two pyftpdlib values run the same server and differ only in the
// URL: anonymous url() versus userUrl() with the bob account.
enum class Server { Vsftpd, PyftpdlibAnonymous, PyftpdlibUser };

// Offsets of the REST commands the window sent.
QList<qint64> restarts(const frmDownload& window)
{
    // Results come back in the order the commands appear in the transcript. For a transcript
    // holding "REST 0\r\nRETR …" the result is {0}.
    QList<qint64> offsets;
    // MultilineOption lets ^ and $ match at each line. The \r before $ is needed because the
    // command lines in the transcript end in CRLF, so a line ends with \r just before the \n.
    static const QRegularExpression rest(QStringLiteral("^REST (\\d+)\\r$"), QRegularExpression::MultilineOption);
    for (auto it = rest.globalMatch(window.dl.strTranscript); it.hasNext();)
        offsets << it.next().captured(1).toLongLong();
    return offsets;
}

} // namespace

// Registers the enum as a metatype, which QTest::addColumn<Server> and QFETCH need in order to
// carry it in data rows.
Q_DECLARE_METATYPE(Server)

class tst_FtpPeers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void downloadsWhole_data();
    void downloadsWhole();
    void pauseAndResumeWithRest_data();
    void pauseAndResumeWithRest();
    void resumesExistingFile();
    void missingFileLeavesNoFileBehind_data();
    void missingFileLeavesNoFileBehind();
    void ipv6ControlConnection_data();
    void ipv6ControlConnection();

private:
    // Starts the server and returns the URL of name on it.
    QString serve(Server server, const QString& name);

    // Lives for the whole test case. The served files made in initTestCase are shared by every
    // test function and every data row.
    QTemporaryDir dir_;
    QString root_;   // served folder
    // Holds at most one server at a time. serve() replaces it, which destroys any earlier server,
    // and cleanup releases it after the harness.
    std::unique_ptr<PeerProcess> peer_;
    std::unique_ptr<HttpDownloadHarness> h_;
    std::unique_ptr<platform::ui::ScriptedPrompts> prompts_;
};

// Runs once, before any test function. It builds the served folder and the two files the tests
// fetch.
void tst_FtpPeers::initTestCase()
{
    QVERIFY(dir_.isValid());
    // vsftpd serves, after its chroot, as an unprivileged user: the folder must be open to all.
    root_ = dir_.filePath("www");
    QVERIFY(QDir().mkpath(root_));
    // Owner read and write, group and others read only, that is mode 0644.
    const auto readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    // resumesExistingFile writes a local prefix with the same 21. Its final hash check can only
    // pass if those kept bytes equal the start of this file.
    QVERIFY(makeTestFile(root_ + "/small.bin", smallSize, 21));
    QVERIFY(makeTestFile(root_ + "/large.bin", largeSize, 22));
    // vsftpd serves only files every user can read.
    QVERIFY(QFile::setPermissions(root_ + "/small.bin", readable));
    QVERIFY(QFile::setPermissions(root_ + "/large.bin", readable));
}

void tst_FtpPeers::init()
{
    // A fresh harness and fresh prompts for every row, so no window or download state carries over
    // between rows.
    h_ = std::make_unique<HttpDownloadHarness>();
    prompts_ = std::make_unique<platform::ui::ScriptedPrompts>();
}

void tst_FtpPeers::cleanup()
{
    // The harness and its window go first, and the server process is stopped last, while nothing
    // is still talking to it.
    h_.reset();
    prompts_.reset();
    peer_.reset();
}

// The URL is taken before ownership moves into peer_, because the local pointer is null after
// std::move. Callers then check the peer with QVERIFY_PEER before using the URL.
QString tst_FtpPeers::serve(Server server, const QString& name)
{
    if (server == Server::Vsftpd) {
        auto vsftpd = std::make_unique<VsftpdPeer>(root_);
        const QString url = vsftpd->url("/" + name);
        peer_ = std::move(vsftpd);
        return url;
    }
    auto ftp = std::make_unique<PyftpdlibPeer>(
        PyftpdlibOptions{.root = root_, .user = "bob", .password = "p@ss word", .userCanWrite = false});
    // Only PyftpdlibUser takes the URL with the bob account; PyftpdlibAnonymous gets the plain
    // url().
    const QString url = server == Server::PyftpdlibUser ? ftp->userUrl("/" + name) : ftp->url("/" + name);
    peer_ = std::move(ftp);
    return url;
}

void tst_FtpPeers::downloadsWhole_data()
{
    QTest::addColumn<Server>("server");
    QTest::addColumn<bool>("passive");
    QTest::newRow("vsftpd passive") << Server::Vsftpd << true;
    QTest::newRow("vsftpd active") << Server::Vsftpd << false;
    QTest::newRow("pyftpdlib anonymous passive") << Server::PyftpdlibAnonymous << true;
    QTest::newRow("pyftpdlib anonymous active") << Server::PyftpdlibAnonymous << false;
    QTest::newRow("pyftpdlib user passive") << Server::PyftpdlibUser << true;
    QTest::newRow("pyftpdlib user active") << Server::PyftpdlibUser << false;
}

void tst_FtpPeers::downloadsWhole()
{
    QFETCH(Server, server);
    QFETCH(bool, passive);
    // The global passive/active choice is set before the window is started for this row.
    UsePASV = passive;
    const QString url = serve(server, "small.bin");
    QVERIFY_PEER(*peer_);
    const QString target = h_->path("small.bin");
    frmDownload& window = h_->start(url, target);

    // On time-out, the failure message shows the status label and the full FTP transcript side by
    // side.
    QTRY_VERIFY2_WITH_TIMEOUT(h_->completed(), qPrintable(window.lblStatus->text() + " | " + window.dl.strTranscript),
        transferTimeout);
    QCOMPARE(sha256OfFile(target), sha256OfFile(root_ + "/small.bin"));
    // A whole download sends exactly one REST, at offset 0, and no later restart.
    QCOMPARE(restarts(window), QList<qint64>{0});
    QCOMPARE(h_->front.completed.front()->cell(engine::Column::Received), FormatSize(double(smallSize)));
    if (server == Server::PyftpdlibUser)
        QVERIFY(!window.dl.strTranscript.contains("p@ss"));
}

void tst_FtpPeers::pauseAndResumeWithRest_data()
{
    QTest::addColumn<Server>("server");
    QTest::addColumn<bool>("passive");
    QTest::newRow("vsftpd passive") << Server::Vsftpd << true;
    QTest::newRow("pyftpdlib active") << Server::PyftpdlibAnonymous << false;
}

void tst_FtpPeers::pauseAndResumeWithRest()
{
    QFETCH(Server, server);
    QFETCH(bool, passive);
    UsePASV = passive;
    const QString url = serve(server, "large.bin");
    QVERIFY_PEER(*peer_);
    const QString target = h_->path("large.bin");
    frmDownload& window = h_->start(url, target);

    // Pauses as soon as the first bytes are in, between any two events.
    QTimer watch;
    // An interval of 0 fires whenever the event loop is idle, so the check runs between any two
    // events. This catches the first received bytes before much more can arrive.
    watch.setInterval(0);
    connect(&watch, &QTimer::timeout, this, [&] {
        if (window.GetReceivedBytes() > 0) {
            // The timer is stopped before pausing, so the pause happens exactly once. The stopped
            // timer is also the signal that the wait below looks for.
            watch.stop();
            window.Pause_Resume();
        }
    });
    watch.start();
    QTRY_VERIFY_WITH_TIMEOUT(!watch.isActive(), transferTimeout);
    QVERIFY(window.isPaused());
    const qint64 paused = window.GetReceivedBytes();
    QVERIFY2(paused < largeSize, "the file came whole before the pause");

    // Pause_Resume toggles the state, so this second call resumes the paused download.
    window.Pause_Resume();
    QTRY_VERIFY2_WITH_TIMEOUT(h_->completed(), qPrintable(window.lblStatus->text()), transferTimeout);
    QCOMPARE(sha256OfFile(target), sha256OfFile(root_ + "/large.bin"));
    // First the REST 0 of the initial login, then one restart at the write position paused + 1
    // moved back 4096 and clamped at 0. For example, 100,000 bytes paused give REST 95,905, while
    // 1,000 bytes paused give REST 0.
    QCOMPARE(restarts(window), (QList<qint64>{0, std::max<qint64>(paused + 1 - 4096, 0)}));
}

void tst_FtpPeers::resumesExistingFile()
{
    UsePASV = true;
    const QString url = serve(Server::PyftpdlibUser, "small.bin");
    QVERIFY_PEER(*peer_);
    const QString target = h_->path("small.bin");
    // The first million bytes are there already; a resume keeps them.
    QVERIFY(makeTestFile(target, 1000000, 21));
    // The exist action -1 is the one the resume rows of missingFileLeavesNoFileBehind use, so the
    // million bytes already present are kept.
    frmDownload& window = h_->start(url, target, -1);

    QTRY_VERIFY_WITH_TIMEOUT(h_->completed(), transferTimeout);
    // The final file equals the server's file only if the kept prefix matched it and the restart
    // continued at the right offset.
    QCOMPARE(sha256OfFile(target), sha256OfFile(root_ + "/small.bin"));
    // The login moves back 4096 from the end, once: position 995,905.
    QCOMPARE(restarts(window), QList<qint64>{1000000 - 4096 + 1});
}

void tst_FtpPeers::missingFileLeavesNoFileBehind_data()
{
    QTest::addColumn<qint64>("before"); // bytes of the file there before; -1 for none
    QTest::addColumn<qint32>("existAction");
    // Exist action 0 with no file present makes a brand-new download.
    QTest::newRow("new download") << qint64(-1) << 0;
    QTest::newRow("resume keeps its bytes") << qint64(100000) << -1;
    // A zero-byte file that already exists must survive too: it is still there afterwards, with
    // size 0.
    QTest::newRow("resume keeps an empty file") << qint64(0) << -1;
}

void tst_FtpPeers::missingFileLeavesNoFileBehind()
{
    // The server answers 550: a file this download made goes again, one that was there stays as it was.
    QFETCH(qint64, before);
    QFETCH(qint32, existAction);
    UsePASV = true;
    const QString url = serve(Server::PyftpdlibAnonymous, "missing.bin");
    QVERIFY_PEER(*peer_);
    const QString target = h_->path("missing.bin");
    if (before >= 0)
        QVERIFY(makeTestFile(target, before, 23));
    // With no file beforehand there is nothing to hash, and the empty array is never compared.
    const QByteArray shaBefore = before >= 0 ? sha256OfFile(target) : QByteArray();
    frmDownload& window = h_->start(url, target, existAction);

    // The download ends with this exact status text after the server's 550 reply.
    QTRY_COMPARE_WITH_TIMEOUT(window.lblStatus->text(), QStringLiteral("File Not Found"), transferTimeout);
    // The file exists afterwards exactly when it existed before: a file this download created is
    // removed again.
    QCOMPARE(QFileInfo::exists(target), before >= 0);
    if (before >= 0) {
        QCOMPARE(QFileInfo(target).size(), before);
        QCOMPARE(sha256OfFile(target), shaBefore);
    }
}

void tst_FtpPeers::ipv6ControlConnection_data()
{
    QTest::addColumn<bool>("passive");
    QTest::addColumn<QString>("command");
    // In EPRT, protocol 2 means IPv6. The row holds only the start of the command, so whichever
    // port follows is accepted.
    QTest::newRow("active") << false << "EPRT |2|::1|";
    QTest::newRow("passive") << true << "EPSV";
}

void tst_FtpPeers::ipv6ControlConnection()
{
    // PORT and PASV can name only IPv4 addresses; over IPv6 the data connection takes EPRT or EPSV.
    QFETCH(bool, passive);
    QFETCH(QString, command);
    UsePASV = passive;
    // Binding the server on ::1 makes the control connection IPv6, which forces the extended
    // data-connection commands.
    auto ftp = std::make_unique<PyftpdlibPeer>(PyftpdlibOptions{.root = root_, .host = QStringLiteral("::1")});
    QVERIFY_PEER(*ftp);
    const QString url = ftp->url("/small.bin");
    peer_ = std::move(ftp);
    const QString target = h_->path("small.bin");
    frmDownload& window = h_->start(url, target);

    QTRY_VERIFY2_WITH_TIMEOUT(h_->completed(), qPrintable(window.lblStatus->text() + " | " + window.dl.strTranscript),
        transferTimeout);
    QCOMPARE(sha256OfFile(target), sha256OfFile(root_ + "/small.bin"));
    // The leading newline makes the command match only at the start of a transcript line.
    QVERIFY2(window.dl.strTranscript.contains("\n" + command), qPrintable(window.dl.strTranscript));
    QVERIFY(!window.dl.strTranscript.contains("PORT ") && !window.dl.strTranscript.contains("PASV"));
    // Confirms that the control connection really reached the IPv6 loopback and not an IPv4
    // fallback.
    QCOMPARE(window.ftp().wsFTPControl.peerAddress(), QHostAddress(QHostAddress::LocalHostIPv6));
}

QUENMAR_TEST_MAIN(tst_FtpPeers)
#include "tst_ftppeers.moc"
