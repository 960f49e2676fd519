// AbortRequest during a listing, a download and an upload against a throttled pyftpdlib: the
// call fails with the abort code, the engine is idle again and the session still works.

#include "tests/ftpengine/ftpcontrolrecorder.h"
#include "tests/peers/pyftpdlibpeer.h"
#include "tests/peers/testfiles.h"
#include "tests/support/testenvironment.h"
#include "tests/support/wholefile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

using namespace platform::ftpengine;

namespace {

constexpr int throttle = 64 * 1024;

enum class Operation { listing, download, upload, folderDownload };

} // namespace

Q_DECLARE_METATYPE(Operation)

class tst_FtpControlAbort : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void abortStopsTheCall_data();
    void abortStopsTheCall();
    void callDuringCallIsBusy();
    void destroyedDuringCall();
    void destroyedByItsOwnEvent();
    void applicationQuitsDuringCall();
    void shutDownEndsEveryCall();

private:
    void connect(FtpControl& ftp);

    QTemporaryDir dir_;
    QString root_;
    std::unique_ptr<PyftpdlibPeer> peer_;
};

void tst_FtpControlAbort::initTestCase()
{
    root_ = dir_.filePath("served");
    QVERIFY(QDir().mkpath(root_ + "/many"));
    // Enough names that the throttled listing takes seconds.
    for (int i = 0; i < 3000; ++i)
        QVERIFY(QFile(QStringLiteral("%1/many/file-with-a-long-name-%2.txt").arg(root_).arg(i)).open(QIODevice::WriteOnly));
    QVERIFY(makeTestFile(root_ + "/big.bin", 8 * 1024 * 1024, 9));
    QVERIFY(makeTestFile(dir_.filePath("upload.bin"), 8 * 1024 * 1024, 10));
    peer_ = std::make_unique<PyftpdlibPeer>(
        PyftpdlibOptions {.root = root_, .user = "tester", .password = "pw", .noMlsd = true, .throttleBytesPerSecond = throttle});
    QVERIFY_PEER(*peer_);
}

void tst_FtpControlAbort::connect(FtpControl& ftp)
{
    ftp.HostAddress = peer_->host();
    ftp.HostPort = peer_->port();
    ftp.LoginUser = "tester";
    ftp.LoginPassword = "pw";
    ftp.TimeoutSeconds = 20;
}

void tst_FtpControlAbort::abortStopsTheCall_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<bool>("passive");
    QTest::newRow("listing") << Operation::listing << true;
    QTest::newRow("download") << Operation::download << true;
    QTest::newRow("upload") << Operation::upload << true;
    QTest::newRow("download, active") << Operation::download << false;
    QTest::newRow("folder download") << Operation::folderDownload << true;
}

void tst_FtpControlAbort::abortStopsTheCall()
{
    QFETCH(Operation, operation);
    QFETCH(bool, passive);
    FtpControl ftp;
    FtpControlRecorder events(ftp);
    connect(ftp);
    ftp.UsePassive = passive;
    QVERIFY_FTP(ftp.OpenSession());
    // The abort comes from a handler of the call's own events, as the Abort button's would.
    int stateDuringTransfer = -1;
    QObject::connect(&ftp, &FtpControl::LogLine, &ftp, [&](const QString& line) {
        if (line.startsWith("150") || line.startsWith("125")) {
            QTimer::singleShot(200, &ftp, [&] {
                stateDuringTransfer = ftp.EngineState();
                ftp.setAbortRequest(true);
            });
        }
    });
    const QString local = dir_.filePath("local.bin");
    {
        QFile old(local);
        QVERIFY(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("old content");
    }
    QElapsedTimer clock;
    clock.start();
    FtpResult result;
    switch (operation) {
    case Operation::listing:
        QVERIFY_FTP(ftp.ChangeFolder("many"));
        result = ftp.ListFolder("");
        break;
    case Operation::download:
        result = ftp.DownloadFile("big.bin", 0, local);
        break;
    case Operation::upload:
        result = ftp.UploadFile(dir_.filePath("upload.bin"), 0, "uploaded.bin", false);
        break;
    case Operation::folderDownload:
        result = ftp.DownloadFolder("/many/*", dir_.filePath("many copy"), true);
        // The walk goes back to the folder it started from.
        QCOMPARE(ftp.ServerFolder(), QStringLiteral("/"));
        break;
    }
    QCOMPARE(result.code, abortedError);
    QVERIFY2(clock.elapsed() < 15000, "the abort took too long");
    QCOMPARE(events.results.last(), abortedError);
    QVERIFY(stateDuringTransfer == engineReceiving || stateDuringTransfer == engineReceivingList
            || stateDuringTransfer == engineSending);
    QCOMPARE(ftp.EngineState(), int(engineIdle));
    // An aborted overwrite keeps the old file.
    QCOMPARE(readWholeFile(local), QByteArray("old content"));
    QCOMPARE(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).filter(".tmp").size(), 0);

    // The session goes on.
    events.clear();
    QVERIFY_FTP(ftp.ChangeFolder("/"));
    QVERIFY_FTP(ftp.MakeFolder("after abort"));
    QVERIFY(QFileInfo(root_ + "/after abort").isDir());
    QVERIFY(QDir(root_).rmdir("after abort"));
    QCOMPARE(ftp.ServerFolder(), QStringLiteral("/"));
    QVERIFY_FTP(ftp.CloseSession());
}

void tst_FtpControlAbort::callDuringCallIsBusy()
{
    FtpControl ftp;
    FtpControlRecorder events(ftp);
    connect(ftp);
    QVERIFY_FTP(ftp.OpenSession());
    FtpResult nested;
    QObject::connect(&ftp, &FtpControl::TransferProgress, &ftp, [&] {
        if (nested.code == 0) {
            nested = ftp.ChangeFolder("/");
            ftp.setAbortRequest(true);
        }
    });
    const FtpResult result = ftp.DownloadFile("big.bin", 0, dir_.filePath("busy.bin"));
    QCOMPARE(nested.code, busyError);
    QCOMPARE(result.code, abortedError);
    QVERIFY_FTP(ftp.ChangeFolder("/"));
}

void tst_FtpControlAbort::destroyedDuringCall()
{
    auto ftp = std::make_unique<FtpControl>();
    connect(*ftp);
    QVERIFY_FTP(ftp->OpenSession());
    // The window closes while a download runs: the control goes, the call returns.
    QTimer::singleShot(500, [&] { ftp.reset(); });
    const FtpResult result = ftp->DownloadFile("big.bin", 0, dir_.filePath("gone.bin"));
    QCOMPARE(result.code, abortedError);
    QVERIFY(!ftp);
    QVERIFY(!QFile::exists(dir_.filePath("gone.bin")));
}

void tst_FtpControlAbort::destroyedByItsOwnEvent()
{
    auto* ftp = new FtpControl;
    connect(*ftp);
    QPointer<FtpControl> watch(ftp);
    QObject::connect(ftp, &FtpControl::OperationResult, ftp, [ftp] { delete ftp; });
    const FtpResult result = ftp->OpenSession();
    QVERIFY(result.ok());
    QVERIFY(!watch);
}

// The application leaves every event loop while a call waits in one: the call returns as
// aborted, never as done, and the control goes later without touching the loop that is gone.
void tst_FtpControlAbort::applicationQuitsDuringCall()
{
    auto ftp = std::make_unique<FtpControl>();
    connect(*ftp);
    QVERIFY_FTP(ftp->OpenSession());
    FtpResult result;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(500, [] { QCoreApplication::exit(0); });
        result = ftp->DownloadFile("big.bin", 0, dir_.filePath("quit.bin"));
    });
    QCoreApplication::exec();
    QCOMPARE(result.code, abortedError);
    ftp.reset();
    QVERIFY(!QFile::exists(dir_.filePath("quit.bin")));
}

// The program is ending: the running call stops at once with its connection dropped, later
// calls fail without reaching the server, and only the goodbye still goes out.
void tst_FtpControlAbort::shutDownEndsEveryCall()
{
    FtpControl ftp;
    connect(ftp);
    QVERIFY_FTP(ftp.OpenSession());
    QObject::connect(&ftp, &FtpControl::TransferProgress, &ftp, [&] { ftp.shutDown(); });
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(ftp.DownloadFile("big.bin", 0, dir_.filePath("ending.bin")).code, abortedError);
    QVERIFY2(clock.elapsed() < 5000, "the shutdown took too long");
    QVERIFY(!ftp.callInProgress());
    QCOMPARE(ftp.EngineState(), int(engineNotConnected));
    QCOMPARE(ftp.ChangeFolder("/").code, abortedError);
    QVERIFY(!QFile::exists(dir_.filePath("ending.bin")));

    FtpControl idle;
    FtpControlRecorder events(idle);
    connect(idle);
    QVERIFY_FTP(idle.OpenSession());
    idle.shutDown();
    QCOMPARE(idle.ChangeFolder("/").code, abortedError);
    QVERIFY_FTP(idle.CloseSession());
    QCOMPARE(idle.EngineState(), int(engineNotConnected));
}

QUENMAR_TEST_MAIN(tst_FtpControlAbort)
#include "tst_ftpcontrolabort.moc"
