/*
 * Tests the status bar's total transfer rate, the bulk pause, resume and stop over the download
 * windows, and re-downloading the selected rows of a queue. Every test works on the global
 * download windows reached through DownloadForms. init builds a fake front end, a temporary folder
 * and a silent server; cleanup unloads the windows and zeroes their rates, so rates set in one
 * test do not reach the next. TotalRate reflects the windows' intTransferRate only as of its last
 * update() call, so each check calls update() first. Re-download tests build a queue and its view
 * with every row selected, then find the window carrying a row through windowOf.
 */
#include "engine/downloadforms.h"
#include "engine/frmdownload.h"
#include "manager/bulkoperations.h"
#include "manager/downloadlistview.h"
#include "manager/totalrate.h"
#include "engine/segments.h"
#include "platform/ui/scriptedprompts.h"
#include "platform/ui/skinlabel.h"
#include "shared/modsettings.h"
#include "tests/manager/storedsettings.h"
#include "tests/support/downloadtesthelpers.h"
#include "tests/support/fakefrontend.h"
#include "tests/support/fakehttpserver.h"
#include "tests/peers/nginxpeer.h"
#include "tests/peers/testfiles.h"
#include "tests/support/testenvironment.h"
#include "tests/support/wholefile.h"

#include <QItemSelectionModel>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

namespace {

// Every window whose download transfers.
std::vector<int> transferringWindows()
{
    // Indexes come in ascending order, so comparing with {0} or {0, 1, 2} checks which windows
    // transfer and that no other does.
    std::vector<int> indexes;
    for (int i = 0; i < DownloadFormCount; ++i)
        if (DownloadForms(i).phase() == engine::DownloadPhase::Transferring)
            indexes.push_back(i);
    return indexes;
}

} // namespace

class tst_BulkOperations : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rateNumber_data();
    void rateNumber();
    void totalSumsAllWindows();
    void totalFollowsASixConnectionDownloadToItsEnd();
    void stalledDownloadCountsNothingInTheTotal();

    void pauseAllWithNothingRunningLoadsEveryWindow();
    void resumeAllActsOnlyOnPausedDownloads();
    void bulkOperationsOnRealDownloads();

    void reDownloadUrl_data();
    void reDownloadUrl();
    void reDownloadRestartsCompletedRowSkipsRefusedRow();
    void reDownloadStopsAtEmptyUrl();
    void reDownloadLeavesRunningRowAlone();
    void reDownloadRestartsAFailedRow();

private:
    QString path(const QString& name) const { return dir_->filePath(name); }
    // URLs on the silent server, whose downloads the tests expect to stay connecting rather than
    // transfer.
    QString silentUrl(const QString& name) const { return server_->url(QStringLiteral("http"), name); }
    // A queue list on screen with the rows given (save path, percent, URL), all selected.
    void makeQueue(const QList<QStringList>& rows);
    frmDownload* windowOf(const engine::RowHandle& row) const;

    std::unique_ptr<FakeFrontEnd> front_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<SilentServer> server_;
    std::unique_ptr<DownloadList> queue_;
    std::unique_ptr<DownloadListView> view_;
};

void tst_BulkOperations::init()
{
    front_ = std::make_unique<FakeFrontEnd>();
    dir_ = std::make_unique<QTemporaryDir>();
    server_ = std::make_unique<SilentServer>();
    // One connection per download: stopping a segmented one asks first.
    Segment = 0;
    // The silent server must not time a download out while a slow (sanitized, loaded) run is
    // still looking at it.
    Timeout = 60;
}

void tst_BulkOperations::cleanup()
{
    UnloadDownloadWindows();
    // The windows are global and outlive each test, so their rates are zeroed here; later tests
    // compare exact sums that must start from nothing.
    Timeout = 0;
    for (int i = 0; i < DownloadFormCount; ++i)
        DownloadForms(i).intTransferRate = 0;
    view_.reset();
    queue_.reset();
    server_.reset();
    front_.reset();
}

void tst_BulkOperations::makeQueue(const QList<QStringList>& rows)
{
    queue_ = std::make_unique<DownloadList>(DownloadList::Kind::Queue, QStringList(), [](int) { return QIcon(); });
    // Six cells per row: save path, percent, two N/A cells, the status, and the URL last.
    for (const QStringList& row : rows)
        queue_->addRow(1, {row[0], row[1], "N/A", "N/A", "Not Downloaded", row[2]});
    view_ = std::make_unique<DownloadListView>(*queue_, DownloadListView::ColumnWidths{});
    // Every row is selected, so ReDownloadSelected goes through all of them unless a row stops the
    // run.
    view_->selectAll();
}

frmDownload* tst_BulkOperations::windowOf(const engine::RowHandle& row) const
{
    // Only a running window counts, so the row of a failed or stopped download yields nullptr.
    for (int i = 0; i < DownloadFormCount; ++i)
        if (DownloadForms(i).isDownloadRunning() && DownloadForms(i).lstItem == row)
            return &DownloadForms(i);
    return nullptr;
}

void tst_BulkOperations::rateNumber_data()
{
    QTest::addColumn<float>("bytesPerSecond");
    QTest::addColumn<QString>("number");
    // The number is in thousands of bytes, with at least two digits before the point and three
    // decimals, a trailing zero dropped down to two. For example, 1234.5678 bytes is 1.2345678,
    // which rounds to 01.235.
    QTest::newRow("three decimals") << 123456.0f << "123.456";
    QTest::newRow("twelve and a half thousand") << 12500.0f << "12.50";
    QTest::newRow("zero") << 0.0f << "00.00";
    QTest::newRow("below ten") << 5500.0f << "05.50";
    QTest::newRow("rounded to three decimals") << 1234.5678f << "01.235";
    QTest::newRow("thousands without grouping") << 1234567.0f << "1234.567";
    QTest::newRow("whole number") << 100000.0f << "100.00";
}

void tst_BulkOperations::rateNumber()
{
    QFETCH(float, bytesPerSecond);
    QFETCH(QString, number);
    // formatRateNumber takes the already divided value, while totalRateText takes bytes per
    // second, as the shared expected number shows.
    QCOMPARE(formatRateNumber(bytesPerSecond / 1000.0f), number);
    QCOMPARE(totalRateText(bytesPerSecond), "Total Transfer Rate: " + number + " Kbps");
}

void tst_BulkOperations::totalSumsAllWindows()
{
    DownloadForms(0).intTransferRate = 1000;
    DownloadForms(17).intTransferRate = 2500.5;
    DownloadForms(50).intTransferRate = 9000;
    // Windows 0, 17 and 50 add to 1000 + 2500.5 + 9000 = 12500.5, shown as 12.50.
    TotalRate rate;
    rate.update();
    QCOMPARE(rate.total(), 12500.5f);
    QCOMPARE(rate.text(), QStringLiteral("Total Transfer Rate: 12.50 Kbps"));

    // The total changes only when update() runs again.
    DownloadForms(17).intTransferRate = 0;
    rate.update();
    QCOMPARE(rate.total(), 10000.0f);
}

// A download over six connections and one over a single connection, from nginx capped per
// connection: while they run the total is the sum of the windows' rates, and once both have
// finished (their rows gone from the queue) it is 0.
void tst_BulkOperations::totalFollowsASixConnectionDownloadToItsEnd()
{
    QTemporaryDir root;
    // At 128 KiB per connection, six.bin (36 × 128 KiB) over six connections and one.bin (6 × 128
    // KiB) over one each need at least six seconds, long enough to see both running.
    constexpr qint64 capPerConnection = 128 * 1024;
    QVERIFY(makeTestFile(root.filePath("six.bin"), 36 * capPerConnection, 1));
    QVERIFY(makeTestFile(root.filePath("one.bin"), 6 * capPerConnection, 2));
    NginxPeer nginx({.documentRoot = root.path(), .limitRate = capPerConnection});
    QVERIFY_PEER(nginx);
    store("PromptDone", "0");
    store("CloseDownloadWindowWhenDone", "0");

    platform::ui::ScriptedPrompts prompts;
    // Any question the downloads raise is answered Yes.
    prompts.answer(platform::ui::Answer::Yes);
    engine::useSegmentCount(6);
    StartNewDownload(nginx.url("/slow/six.bin"), path("six.bin"), -1);
    // Window 0 must be transferring over six segments before the count goes back to 0 for the
    // single-connection download.
    QTRY_VERIFY_WITH_TIMEOUT(transferringWindows() == std::vector<int>{0}, 20000);
    QCOMPARE(DownloadForms(0).dl.bytSegCount, quint8(6));
    engine::useSegmentCount(0);
    StartNewDownload(nginx.url("/slow/one.bin"), path("one.bin"), -1);

    // Both rates must be positive first, or the sum would hold even with nothing measured.
    QTRY_VERIFY_WITH_TIMEOUT(DownloadForms(0).intTransferRate > 0 && DownloadForms(1).intTransferRate > 0, 20000);
    TotalRate rate;
    rate.update();
    QCOMPARE(rate.total(), float(DownloadForms(0).intTransferRate) + float(DownloadForms(1).intTransferRate));

    // Both completions have reached the front end and their rows have left the queue, so the
    // finished windows add nothing.
    QTRY_COMPARE_WITH_TIMEOUT(front_->completed.size(), std::size_t(2), 30000);
    QCOMPARE(front_->queueRowCount(), 0);
    rate.update();
    QCOMPARE(rate.total(), 0.0f);
    QCOMPARE(rate.text(), QStringLiteral("Total Transfer Rate: 00.00 Kbps"));
}

// A server that sends 100 KB and then goes silent: once a rate tick brings no bytes, the window
// shows no rate and the total counts none for it.
void tst_BulkOperations::stalledDownloadCountsNothingInTheTotal()
{
    constexpr qint64 sent = 100 * 1024;
    const QByteArray content(1024 * 1024, 'z');
    FakeHttpServer server([&](const FakeRequest& request) {
        const QByteArray reply = fakeRangedResponse(request, content);
        // head spans the headers and the blank line that ends them; the 4 covers the CR LF CR LF.
        const qsizetype head = reply.indexOf("\r\n\r\n") + 4;
        // The headers, then the first 100 KiB of body, then silence.
        return FakeReply().then(reply.left(head)).then(reply.mid(head, sent), 200).staySilent();
    });
    StartNewDownload(server.url("stall.bin"), path("stall.bin"), -1);
    frmDownload& window = DownloadForms(0);
    TotalRate rate;
    const auto total = [&rate] {
        rate.update();
        return rate.total();
    };
    // The total is first positive while the 100 KiB arrive, then must fall to 0 on its own once
    // ticks bring no bytes. The download must still be under way at that point; the 60-second
    // Timeout set in init keeps it from ending first.
    QTRY_VERIFY_WITH_TIMEOUT(total() > 0, 20000);
    QCOMPARE(window.GetReceivedBytes(), sent);
    QTRY_COMPARE_WITH_TIMEOUT(total(), 0.0f, 20000);
    QCOMPARE(window.lblTransferRate->text(), QStringLiteral("0 Bytes /Second"));
    QCOMPARE(rate.text(), QStringLiteral("Total Transfer Rate: 00.00 Kbps"));
    QVERIFY(engine::isUnderWay(window.phase()));
}

void tst_BulkOperations::pauseAllWithNothingRunningLoadsEveryWindow()
{
    // With nothing running, pausing all still loads every window, hidden and idle; resuming and
    // stopping afterwards start nothing.
    PauseAllDownloads(nullptr);
    for (int i = 0; i < DownloadFormCount; ++i) {
        QVERIFY(DownloadForms(i).isLoaded());
        QVERIFY(!DownloadForms(i).isVisible());
        QVERIFY(!DownloadForms(i).isDownloadRunning());
    }
    ResumeAllDownloads(nullptr);
    StopAllDownloads(nullptr);
    for (int i = 0; i < DownloadFormCount; ++i)
        QVERIFY(!DownloadForms(i).isDownloadRunning() && !DownloadForms(i).isVisible());
}

void tst_BulkOperations::resumeAllActsOnlyOnPausedDownloads()
{
    using engine::DownloadPhase;
    for (const char* name : {"connecting.bin", "paused.bin", "stopped.bin"})
        StartNewDownload(silentUrl(QString::fromLatin1(name)), path(QString::fromLatin1(name)), -1);
    QTRY_VERIFY(DownloadForms(0).phase() == DownloadPhase::Probing);
    DownloadForms(1).Pause_Resume();
    DownloadForms(2).StopMe();
    // Cleared so that the check at the end sees only what ResumeAllDownloads sets.
    front_->movieVariables.clear();

    ResumeAllDownloads(nullptr);
    // Resume acts only on the paused window 1: window 0 is still probing and window 2 stays
    // stopped.
    QCOMPARE(DownloadForms(0).phase(), DownloadPhase::Probing);
    QVERIFY(engine::isUnderWay(DownloadForms(1).phase()));
    QCOMPARE(DownloadForms(2).phase(), DownloadPhase::Stopped);
    // The windows that never carried a download start nothing.
    for (int i = 3; i < DownloadFormCount; ++i)
        QCOMPARE(DownloadForms(i).phase(), DownloadPhase::Idle);
    // Resuming set no connected flag on the front end.
    QCOMPARE(front_->movieVariables.value(QStringLiteral("_root.Connected")), QString());
}

void tst_BulkOperations::bulkOperationsOnRealDownloads()
{
    QTemporaryDir root;
    constexpr int count = 3;
    for (int i = 0; i < count; ++i)
        QVERIFY(makeTestFile(root.filePath(QStringLiteral("f%1.bin").arg(i)), 4 * 1024 * 1024, quint64(i + 1)));
    NginxPeer nginx({.documentRoot = root.path(), .limitRate = 8 * 1024});
    QVERIFY_PEER(nginx);

    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("f%1.bin").arg(i);
        StartNewDownload(nginx.url("/slow/" + name), path(name), -1);
    }
    const std::vector<int> all{0, 1, 2};
    QTRY_VERIFY_WITH_TIMEOUT(transferringWindows() == all, 20000);

    // The status bar's total is the sum over the windows.
    QTRY_VERIFY_WITH_TIMEOUT(DownloadForms(0).intTransferRate > 0 && DownloadForms(2).intTransferRate > 0, 20000);
    float expected = 0;
    for (int i = 0; i < DownloadFormCount; ++i)
        expected += float(DownloadForms(i).intTransferRate);
    TotalRate rate;
    rate.update();
    QCOMPARE(rate.total(), expected);
    QVERIFY(rate.total() > 0);

    PauseAllDownloads(nullptr);
    QVERIFY(transferringWindows().empty());
    for (int i : all)
        QVERIFY(DownloadForms(i).isPaused());
    // Counts taken right after the pause must not grow over the next 1.2 seconds.
    std::vector<qint64> received;
    for (int i : all)
        received.push_back(DownloadForms(i).GetReceivedBytes());
    QTest::qWait(1200);
    for (int i : all)
        QCOMPARE(DownloadForms(i).GetReceivedBytes(), received[std::size_t(i)]);

    ResumeAllDownloads(nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(transferringWindows() == all, 20000);
    // Each count must pass its paused value, so every download really moves again.
    for (int i : all)
        QTRY_VERIFY_WITH_TIMEOUT(DownloadForms(i).GetReceivedBytes() > received[std::size_t(i)], 20000);

    StopAllDownloads(nullptr);
    QVERIFY(transferringWindows().empty());
    for (int i : all)
        QCOMPARE(DownloadForms(i).lblStatus->text(), QStringLiteral("Transfer Stopped"));
}

void tst_BulkOperations::reDownloadUrl_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("url");
    QTest::newRow("plain") << "http://127.0.0.1/a.zip" << "http://127.0.0.1/a.zip";
    QTest::newRow("text before http") << "Ref: http://127.0.0.1/a.zip" << "http://127.0.0.1/a.zip";
    QTest::newRow("text before ftp") << "x ftp://127.0.0.1/a.zip" << "ftp://127.0.0.1/a.zip";
    QTest::newRow("capital scheme kept whole") << "x HTTP://127.0.0.1/a" << "x HTTP://127.0.0.1/a";
    QTest::newRow("ftp URL inside http URL") << "http://127.0.0.1/?u=ftp://h/f" << "ftp://h/f";
    QTest::newRow("empty") << "" << "";
}

void tst_BulkOperations::reDownloadUrl()
{
    QFETCH(QString, cell);
    QFETCH(QString, url);
    QCOMPARE(::reDownloadUrl(cell), url);
}

void tst_BulkOperations::reDownloadRestartsCompletedRowSkipsRefusedRow()
{
    const QString done = path(QStringLiteral("done.bin"));
    QVERIFY(writeWholeFile(done, QByteArray(100, 'x')));
    // Row 0 is complete, its file exists and junk comes before its URL; row 1's save path is the
    // refusal text; row 2 is new.
    makeQueue({{done, "100%", "junk " + silentUrl("done.bin")},
               {"You block this server", "0 %", silentUrl("refused.bin")},
               {path(QStringLiteral("later.bin")), "0%", silentUrl("later.bin")}});

    // The rows are taken before the file-exists question: clearing the selection meanwhile
    // changes nothing.
    ExistQuestion question([this](frmExist& q) {
        view_->clearSelection();
        q.findChild<QPushButton*>(QStringLiteral("cmdOverwrite"))->click();
    });
    ReDownloadSelected(*view_);
    QVERIFY(question.shown);

    frmDownload* first = windowOf(queue_->row(0));
    QVERIFY(first);
    // The window got the URL without the junk in front of it.
    QCOMPARE(first->strURL, silentUrl("done.bin"));
    QCOMPARE(first->strSaveTo, done);
    // The refused row gets no window, and the row after it still starts.
    QVERIFY(!windowOf(queue_->row(1)));
    QVERIFY(windowOf(queue_->row(2)));
    QCOMPARE(transferringWindows().size(), std::size_t(0));   // all still connecting
}

void tst_BulkOperations::reDownloadStopsAtEmptyUrl()
{
    makeQueue({{path("1.bin"), "0%", silentUrl("1.bin")},
               {path("2.bin"), "0%", ""},
               {path("3.bin"), "0%", silentUrl("3.bin")}});
    ReDownloadSelected(*view_);
    QVERIFY(windowOf(queue_->row(0)));
    // An empty URL ends the run, so row 2, which comes after it, is not started either.
    QVERIFY(!windowOf(queue_->row(1)));
    QVERIFY(!windowOf(queue_->row(2)));
}

void tst_BulkOperations::reDownloadLeavesRunningRowAlone()
{
    makeQueue({{path("1.bin"), "0%", silentUrl("1.bin")}, {path("2.bin"), "0%", silentUrl("2.bin")}});
    // Row 0 is started directly, so it is already running before the bulk re-download.
    RestartDownload(silentUrl("1.bin"), path("1.bin"), 1, queue_->row(0));
    frmDownload* running = windowOf(queue_->row(0));
    QVERIFY(running);
    running->intRecievedBytes = 1234;   // a restart would reset it

    ReDownloadSelected(*view_);
    // The same window with its count untouched: the running row was skipped, while row 1 started.
    QCOMPARE(windowOf(queue_->row(0)), running);
    QCOMPARE(running->intRecievedBytes, qint64(1234));
    QVERIFY(windowOf(queue_->row(1)));
}

void tst_BulkOperations::reDownloadRestartsAFailedRow()
{
    makeQueue({{path("1.bin"), "0%", silentUrl("1.bin")}});
    RestartDownload(silentUrl("1.bin"), path("1.bin"), 1, queue_->row(0));
    frmDownload* failed = windowOf(queue_->row(0));
    QVERIFY(failed);
    failed->failDownload(QStringLiteral("HTTP 404-Object Not Found"));
    // A failed download holds no window: it is not running, and its row starts again.
    QVERIFY(!windowOf(queue_->row(0)));

    // The failed row's download starts again in a window and is under way.
    ReDownloadSelected(*view_);
    frmDownload* again = windowOf(queue_->row(0));
    QVERIFY(again);
    QVERIFY(engine::isUnderWay(again->phase()));
}

QUENMAR_TEST_MAIN(tst_BulkOperations)
#include "tst_bulkoperations.moc"
