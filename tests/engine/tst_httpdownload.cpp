// Downloads from real servers on loopback: nginx (ranges), python's http.server (no ranges) and
// tinyproxy (proxy with Basic authentication).

#include "engine/httpdownload.h"
#include "engine/resumestate.h"
#include "platform/ui/scriptedprompts.h"
#include "platform/ui/skinlabel.h"
#include "shared/utilities.h"
#include "tests/engine/httpdownloadharness.h"
#include "tests/peers/nginxpeer.h"
#include "tests/peers/pythonhttppeer.h"
#include "tests/peers/testfiles.h"
#include "tests/peers/tinyproxypeer.h"
#include "tests/support/heldprompts.h"
#include "tests/support/testenvironment.h"

#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

using platform::ui::Answer;
using platform::ui::ScriptedPrompts;

class tst_HttpDownload : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void segmentsFromNginx_data();
    void segmentsFromNginx();
    void serverWithoutRanges();
    void throughAuthenticatingProxy_data();
    void throughAuthenticatingProxy();
    void segmentedQuestionWaitsForItsAnswer_data();
    void segmentedQuestionWaitsForItsAnswer();
    void lateAnswerLeavesAFinishedDownloadFinished();
    void pauseAndResumeInTheMiddle();
    void stopThenResumeKeepsTheFile();
    void sixSegmentsBeyondFourGiB();
    void resumeBeyondFourGiB();

private:
    std::unique_ptr<HttpDownloadHarness> h_;
    std::unique_ptr<QTemporaryDir> root_;
};

namespace {

constexpr qint64 fileSize = 777777;   // odd, so the last segment takes a remainder
constexpr int transferTimeout = 30000;

QByteArray fileSha(const QString& path)
{
    return sha256OfFile(path);
}

} // namespace

void tst_HttpDownload::init()
{
    h_ = std::make_unique<HttpDownloadHarness>();
    root_ = std::make_unique<QTemporaryDir>();
    QVERIFY(makeTestFile(root_->filePath("file.bin"), fileSize, 7));
}

void tst_HttpDownload::cleanup()
{
    h_.reset();
    root_.reset();
}

void tst_HttpDownload::segmentsFromNginx_data()
{
    QTest::addColumn<int>("segments");
    for (int n = 1; n <= 6; ++n)
        QTest::addRow("%d", n) << n;
}

void tst_HttpDownload::segmentsFromNginx()
{
    QFETCH(int, segments);
    NginxPeer nginx({root_->path()});
    QVERIFY_PEER(nginx);
    HttpDownloadHarness::useSegments(segments);

    ScriptedPrompts prompts;
    if (segments > 1)
        prompts.answer(Answer::Yes);
    frmDownload& window = h_->start(nginx.url("/file.bin"), h_->path("file.bin"));
    QTRY_VERIFY_WITH_TIMEOUT(h_->completed(), transferTimeout);

    QCOMPARE(fileSha(h_->path("file.bin")), fileSha(root_->filePath("file.bin")));
    QCOMPARE(int(window.dl.bytSegCount), segments == 1 ? 0 : segments);
    QCOMPARE(window.intRecievedBytes, fileSize);
    const FakeRow& done = *h_->front.completed[0];
    QCOMPARE(done.icon, 4);
    QCOMPARE(done.cell(engine::Column::Status), QStringLiteral("Download Success"));
    QCOMPARE(done.cell(engine::Column::Percent), QStringLiteral("100%"));
    QCOMPARE(window.lblStatus->text(), QStringLiteral("Transfer Completed..."));
    QCOMPARE(window.cmdStop->text(), window.strCapClose);

    // The probe ("bytes=0-"), then one range per segment.
    const QStringList log = nginx.accessLog(1 + segments);
    QVERIFY2(log.value(0).contains(" 206 ") && log.value(0).contains("range=\"bytes=0-\""), qPrintable(log.value(0)));
    const qint64 share = fileSize / segments;
    for (int i = 0; i < segments; ++i) {
        const qint64 first = share * i;
        const qint64 last = i == segments - 1 ? fileSize - 1 : share * (i + 1) - 1;
        const QString range = QStringLiteral("range=\"bytes=%1-%2\"").arg(first).arg(last);
        QVERIFY2(log.filter(range).size() == 1, qPrintable(range + "\n" + log.join('\n')));
        QVERIFY(log.filter(range)[0].contains(QStringLiteral("user_agent=\"Yalt Segment %1\"").arg(i)));
    }
}

void tst_HttpDownload::serverWithoutRanges()
{
    // A segmented plan that gets whole files falls back to one connection from byte 0.
    PythonHttpPeer python(root_->path());
    QVERIFY_PEER(python);
    HttpDownloadHarness::useSegments(3);
    ScriptedPrompts prompts;
    prompts.answer(Answer::Yes);
    frmDownload& window = h_->start(python.url("/file.bin"), h_->path("file.bin"));
    QTRY_VERIFY_WITH_TIMEOUT(h_->completed(), transferTimeout);
    QCOMPARE(fileSha(h_->path("file.bin")), fileSha(root_->filePath("file.bin")));
    QCOMPARE(window.dl.bytSegCount, quint8(0));
    QCOMPARE(window.lblResume->text(), QStringLiteral("** Resume Supported **"));
    QVERIFY(!window.http().onPartialReplies());   // 200 to the probe: the transfer ran on wsHTTP
}

void tst_HttpDownload::throughAuthenticatingProxy_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("status");   // empty: the download succeeds
    QTest::newRow("right password") << "s3cret" << "";
    // tinyproxy answers a wrong password with 401.
    QTest::newRow("wrong password") << "wrong" << "HTTP 401.x-You are not authorized to view this page";
}

void tst_HttpDownload::throughAuthenticatingProxy()
{
    QFETCH(QString, password);
    QFETCH(QString, status);
    NginxPeer nginx({root_->path()});
    QVERIFY_PEER(nginx);
    TinyproxyPeer proxy("alice", "s3cret");
    QVERIFY_PEER(proxy);
    UseProxy = true;
    ProxyServer = proxy.host();
    ProxyPort = proxy.port();
    LoginProxy = true;
    UsePass = true;
    UserID = QStringLiteral("alice");
    UserPass = password;
    HttpDownloadHarness::useSegments(2);

    ScriptedPrompts prompts;
    if (status.isEmpty())
        prompts.answer(Answer::Yes);
    frmDownload& window = h_->start(nginx.url("/file.bin"), h_->path("file.bin"));
    if (!status.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(window.lblStatus->text(), status, transferTimeout);
        QCOMPARE(h_->row().cell(engine::Column::Status), status);
        QVERIFY(nginx.accessLog().isEmpty());
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(h_->completed(), transferTimeout);
    QCOMPARE(fileSha(h_->path("file.bin")), fileSha(root_->filePath("file.bin")));
    // The origin saw the probe and both segments, never the proxy's credentials.
    const QStringList log = nginx.accessLog(3);
    QCOMPARE(log.size(), 3);
    QCOMPARE(log.filter("proxy_authorization=\"-\"").size(), 3);
}

void tst_HttpDownload::segmentedQuestionWaitsForItsAnswer_data()
{
    QTest::addColumn<int>("stallSeconds");
    QTest::newRow("stall check every second") << 0;
    QTest::newRow("stall check every five minutes") << 300;
}

// The user answers "Use segmented?" only after several seconds and two of the stall check's
// periods: the question is asked once and the file is fetched once.
void tst_HttpDownload::segmentedQuestionWaitsForItsAnswer()
{
    QFETCH(int, stallSeconds);
    NginxPeer nginx({root_->path()});
    QVERIFY_PEER(nginx);
    HttpDownloadHarness::useSegments(6);
    StopResume = true;
    TimeResume = qint16(stallSeconds);
    Retry = true;
    Retries = 30;
    frmDownload& window = *h_->window;
    HeldPrompts person(Answer::Yes, [&] {
        for (int tick = 0; tick < 2 * (stallSeconds + 1); ++tick)
            window.tmrReconnect.tick();
        runModalLoop({}, 3000);
    });
    h_->start(nginx.url("/file.bin"), h_->path("file.bin"));
    QTRY_VERIFY_WITH_TIMEOUT(h_->completed(), transferTimeout);
    QCOMPARE(person.asked().size(), std::size_t(1));
    QCOMPARE(person.mostOpen(), 1);
    QCOMPARE(window.dl.bytSegCount, quint8(6));
    QCOMPARE(fileSha(h_->path("file.bin")), fileSha(root_->filePath("file.bin")));

    // Nothing starts again after the end: the probe and one request per segment, once.
    QTest::qWait(1500);
    const QStringList log = nginx.accessLog(7);
    QVERIFY2(log.size() == 7, qPrintable(log.join('\n')));
    QCOMPARE(h_->front.completed.size(), std::size_t(1));
    QCOMPARE(window.phase(), engine::DownloadPhase::Completed);
    QVERIFY(!QFile::exists(engine::resumeStatePath(h_->path("file.bin"))));
}

// While its question is open the download is closed and the window carries another download to
// its end; the answer that comes then leaves that one finished and fetches nothing.
void tst_HttpDownload::lateAnswerLeavesAFinishedDownloadFinished()
{
    QVERIFY(makeTestFile(root_->filePath("small.bin"), 5000, 9));
    NginxPeer nginx({root_->path()});
    QVERIFY_PEER(nginx);
    HttpDownloadHarness::useSegments(6);
    frmDownload& window = *h_->window;
    HeldPrompts person(Answer::Yes, [&] {
        window.Unload();
        HttpDownloadHarness::useSegments(0);
        h_->start(nginx.url("/small.bin"), h_->path("small.bin"));
        QVERIFY(runModalLoop([&] { return h_->completed(); }, transferTimeout));
    });
    h_->start(nginx.url("/file.bin"), h_->path("file.bin"));
    QTRY_COMPARE_WITH_TIMEOUT(person.asked().size(), std::size_t(1), transferTimeout);

    QCOMPARE(window.phase(), engine::DownloadPhase::Completed);
    QCOMPARE(window.strSaveTo, h_->path("small.bin"));
    QVERIFY(!window.tmrUpdate.isActive());
    QTest::qWait(500);
    QCOMPARE(h_->front.completed.size(), std::size_t(1));
    QCOMPARE(fileSha(h_->path("small.bin")), fileSha(root_->filePath("small.bin")));
    const QStringList log = nginx.accessLog(3);
    QVERIFY2(log.size() == 3 && log.filter("/file.bin").size() == 1, qPrintable(log.join('\n')));
}

void tst_HttpDownload::pauseAndResumeInTheMiddle()
{
    NginxOptions options{root_->path()};
    options.limitRate = 256 * 1024;
    NginxPeer nginx(options);
    QVERIFY_PEER(nginx);
    HttpDownloadHarness::useSegments(2);
    StopResume = true;   // the stall timer must leave a user's pause alone
    TimeResume = 1;
    ScriptedPrompts prompts;
    prompts.answer(Answer::Yes);
    frmDownload& window = h_->start(nginx.url("/slow/file.bin"), h_->path("file.bin"));
    QTRY_VERIFY_WITH_TIMEOUT(window.GetReceivedBytes() > 100000, transferTimeout);

    window.cmdPause->click();
    QCOMPARE(window.cmdPause->text(), window.strCapResume);
    QVERIFY(!window.cmdStop->isEnabled());
    QCOMPARE(h_->row().cell(engine::Column::Status), QStringLiteral("Paused/Stopped"));
    QVERIFY(!window.tmrUpdate.isActive());
    const qint64 atPause = window.GetReceivedBytes();
    QTest::qWait(2500);   // two stall ticks
    QCOMPARE(window.cmdPause->text(), window.strCapResume);
    QCOMPARE(window.GetReceivedBytes(), atPause);

    window.Pause_Resume();
    QCOMPARE(window.cmdPause->text(), window.strCapPause);
    QCOMPARE(h_->row().cell(engine::Column::Status), QStringLiteral("Downloading"));
    QTRY_VERIFY_WITH_TIMEOUT(h_->completed(), transferTimeout);
    QCOMPARE(fileSha(h_->path("file.bin")), fileSha(root_->filePath("file.bin")));
}

void tst_HttpDownload::stopThenResumeKeepsTheFile()
{
    NginxOptions options{root_->path()};
    options.limitRate = 256 * 1024;
    NginxPeer nginx(options);
    QVERIFY_PEER(nginx);
    frmDownload& window = h_->start(nginx.url("/slow/file.bin"), h_->path("file.bin"));
    QTRY_VERIFY_WITH_TIMEOUT(window.GetReceivedBytes() > 100000, transferTimeout);

    window.cmdStop->click();
    QCOMPARE(window.lblStatus->text(), QStringLiteral("Transfer Stopped"));
    QVERIFY(!window.dl.intFileNum[0]);
    const qint64 written = QFile(h_->path("file.bin")).size();
    QVERIFY(written > 100000);

    // A stopped download is not resumed by the Pause button's twin ("Resume All")...
    window.Pause_Resume();
    QCOMPARE(window.phase(), engine::DownloadPhase::Stopped);
    QCOMPARE(window.cmdStop->text(), window.strCapClose);
    // ...but started again with "Resume" for the existing file, it keeps what it has.
    h_->start(nginx.url("/slow/file.bin"), h_->path("file.bin"), -1);
    QTRY_VERIFY_WITH_TIMEOUT(h_->completed(), transferTimeout);
    const QString resumedRange = QStringLiteral("range=\"bytes=%1-").arg(written - Rollback);
    QVERIFY2(nginx.accessLog(4).filter(resumedRange).size() == 1, qPrintable(nginx.accessLog(4).join('\n')));
    QCOMPARE(fileSha(h_->path("file.bin")), fileSha(root_->filePath("file.bin")));
}

namespace {

// A sparse file just beyond 4 GiB whose data, wherever a test fetches it, is not zeros: the
// regions written are the tails of six segments and the last bytes.
constexpr qint64 bigSize = (qint64(4) << 30) + 4099;
constexpr qint64 tail = 64 * 1024;

bool makeBigFile(const QString& path, const std::array<qint64, 7>& starts)
{
    if (!makeSparseFile(path, bigSize))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    for (int i = 0; i < 6; ++i) {
        const qint64 from = starts[i + 1] - tail - 8192;
        if (!file.seek(from) || file.write(testFileBytes(11, from, tail + 8192)) != tail + 8192)
            return false;
    }
    return true;
}

bool sameBytes(const QString& a, const QString& b, qint64 from, qint64 length)
{
    QFile x(a), y(b);
    return x.open(QIODevice::ReadOnly) && y.open(QIODevice::ReadOnly) && x.seek(from) && y.seek(from)
        && x.read(length) == y.read(length);
}

} // namespace

// Six segments of a file beyond 4 GiB, resumed near the end of every segment so only their tails
// travel: the Range headers, Content-Range checks and positioned writes all pass 4 GiB, while the
// test writes under 1 MiB. The rest of the local file stays a hole.
void tst_HttpDownload::sixSegmentsBeyondFourGiB()
{
    engine::SegmentStarts starts;
    engine::SegmentPositions positions;
    engine::planSegments(bigSize, 6, starts, positions);
    QVERIFY(starts[5] < (qint64(4) << 30) && starts[6] > (qint64(4) << 30));
    QVERIFY(makeBigFile(root_->filePath("big.bin"), starts));
    NginxPeer nginx({root_->path()});
    QVERIFY_PEER(nginx);

    // The window as a six-segment download of this file paused with each segment's tail missing.
    frmDownload& window = h_->prepare(nginx.url("/big.bin"), h_->path("big.bin"));
    window.StartDownload();
    window.cmdPause->click();
    QCOMPARE(window.cmdPause->text(), window.strCapResume);
    window.dl.lngContentLength = bigSize;
    window.dl.bytSegCount = 6;
    window.dl.planned = true;
    window.dl.lngSegStart = starts;
    for (int i = 0; i < 6; ++i)
        window.dl.lngSegPos[i] = starts[i + 1] - tail + 1;

    window.Pause_Resume();
    QTRY_VERIFY_WITH_TIMEOUT(h_->completed(), transferTimeout);
    QCOMPARE(QFile(h_->path("big.bin")).size(), bigSize);
    QCOMPARE(window.intRecievedBytes, bigSize);
    for (int i = 0; i < 6; ++i)
        QVERIFY2(sameBytes(h_->path("big.bin"), root_->filePath("big.bin"), starts[i + 1] - tail - 4096, tail + 4096),
            qPrintable(QString::number(i)));
    const QStringList log = nginx.accessLog(6);
    QVERIFY(log.filter(QStringLiteral("range=\"bytes=%1-%2\"").arg(starts[6] - tail - 4096).arg(bigSize - 1)).size()
        == 1);
}

// The whole path from the probe: the size beyond 4 GiB is read from the reply and a resume of a
// local copy fetches only the last bytes past 4 GiB.
void tst_HttpDownload::resumeBeyondFourGiB()
{
    engine::SegmentStarts starts;
    engine::SegmentPositions positions;
    engine::planSegments(bigSize, 6, starts, positions);
    QVERIFY(makeBigFile(root_->filePath("big.bin"), starts));
    NginxPeer nginx({root_->path()});
    QVERIFY_PEER(nginx);
    QVERIFY(makeSparseFile(h_->path("big.bin"), bigSize - 20000));

    frmDownload& window = h_->start(nginx.url("/big.bin"), h_->path("big.bin"), -1);
    QTRY_VERIFY_WITH_TIMEOUT(h_->completed(), transferTimeout);
    QCOMPARE(window.dl.lngContentLength, bigSize);
    QCOMPARE(h_->front.completed[0]->cell(engine::Column::Size), FormatSize(double(bigSize)));
    QCOMPARE(QFile(h_->path("big.bin")).size(), bigSize);
    QVERIFY(sameBytes(h_->path("big.bin"), root_->filePath("big.bin"), bigSize - 24096, 24096));
    const QStringList log = nginx.accessLog(3);
    QCOMPARE(log.filter(QStringLiteral("range=\"bytes=%1-%2\"").arg(bigSize - 20000 - 4097).arg(bigSize - 1)).size(),
        1);
}

QUENMAR_TEST_MAIN(tst_HttpDownload)
#include "tst_httpdownload.moc"
