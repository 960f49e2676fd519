/*
 * Drives the global starters StartNewDownload, AddLaterDownload and RestartDownload, and checks
 * which window of the shared DownloadForms pool each download lands in and which row of the fake
 * front end's queue it owns. A third argument of -1 appends a new row; a row number reuses that
 * queued row. Other tests cover how an existing target file is settled: by the scheduled choice,
 * by the exist question, or by the per-download exist action. Further tests cover a full pool,
 * what a retry keeps and a new download clears, hiding a URL password, and UnloadDownloadWindows.
 * init resets the globals that the tests change, and cleanup unloads every pooled window, because
 * the pool outlives each test.
 */
#include "engine/downloadforms.h"
#include "engine/frmdownload.h"
#include "platform/ui/scriptedprompts.h"
#include "shared/modsettings.h"
#include "tests/support/downloadtesthelpers.h"
#include "tests/support/fakefrontend.h"
#include "tests/support/testenvironment.h"
#include "tests/support/wholefile.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

using platform::ui::Answer;
using platform::ui::ScriptedPrompts;

// Queue rows are 1-based through fakeQueueRow, while pool windows are 0-based through
// DownloadForms.
class tst_DownloadStarters : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newDownloadTakesIndexOfNextRow();
    void queuedForLaterRow();
    void scheduledStartUsesRowWindow();
    void scheduleChoiceAnswersExistingFile_data();
    void scheduleChoiceAnswersExistingFile();
    void existQuestionAnswers_data();
    void existQuestionAnswers();
    void secondStartDuringQuestionGetsAnotherWindow();
    void removedRowsNeverShareAWindow();
    void fullPoolQueuesAndTells();
    void restartKeepsRowAndReusesItsWindow();
    void existAnswerBelongsToTheDownload();
    void newDownloadResetsStateRetryKeepsIt();
    void urlBoxHidesPassword();
    void unloadStopsEveryWindow();

private:
    QString path(const QString& name) const { return dir_->filePath(name); }
    // Every URL uses the http scheme on the test server unless a test builds its own.
    QString url(const QString& name) const { return server_->url(QStringLiteral("http"), name); }
    void queueRows(int count);

    std::unique_ptr<FakeFrontEnd> front_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<SilentServer> server_;
};

void tst_DownloadStarters::init()
{
    front_ = std::make_unique<FakeFrontEnd>();
    dir_ = std::make_unique<QTemporaryDir>();
    server_ = std::make_unique<SilentServer>();
    // These globals outlive a test. scheduleChoiceAnswersExistingFile sets both schedule globals,
    // so they are cleared here before every test.
    ScheduleRunning = false;
    ScheduleExistAction = 0;
    Rollback = 4096;
}

void tst_DownloadStarters::cleanup()
{
    // Unloading first stops every pooled window while the server and the front end they refer to
    // still exist. It also leaves the pool free for the next test.
    UnloadDownloadWindows();
    server_.reset();
    front_.reset();
}

// Adds rows q0 to q(count-1) as rows 1 to count. queuedForLaterRow shows that this loads no
// window.
void tst_DownloadStarters::queueRows(int count)
{
    for (int i = 0; i < count; ++i)
        AddLaterDownload(url(QStringLiteral("q%1.zip").arg(i)), path(QStringLiteral("q%1.zip").arg(i)));
}

void tst_DownloadStarters::newDownloadTakesIndexOfNextRow()
{
    // Three queued rows, so the new download becomes row 4 and takes window 3: one less than its
    // row number.
    queueRows(3);
    const QString target = path(QStringLiteral("a.zip"));
    StartNewDownload(url(QStringLiteral("dir/a.zip")), target, -1);

    QCOMPARE(front_->queueRowCount(), 4);
    const auto row = front_->fakeQueueRow(4);
    QCOMPARE(row->icon, 1);
    // A started row reads N/A in its fifth cell, where a queued one reads "Not Downloaded".
    QCOMPARE(row->cells, (QStringList{target, "0%", "N/A", "N/A", "N/A", url(QStringLiteral("dir/a.zip"))}));

    frmDownload& window = DownloadForms(3);
    QCOMPARE(window.intAssignedIndex, 3);
    QVERIFY(window.lstItem == row);
    QVERIFY(window.isLoaded());
    QVERIFY(window.isVisible());
    QVERIFY(window.isDownloadRunning());
    QCOMPARE(window.strSaveTo, target);
    QCOMPARE(window.txtSaveTo->text(), target);
    QCOMPARE(window.strURL, url(QStringLiteral("dir/a.zip")));
    // The host and the path are split from the URL, and the path keeps no leading slash.
    QCOMPARE(window.strServer, QStringLiteral("127.0.0.1"));
    QCOMPARE(window.strFile, QStringLiteral("dir/a.zip"));
    QVERIFY(window.HTTPMODE && !window.FTPMODE);
    // The front end's movie variable is set to "1" while a download is connected.
    QCOMPARE(front_->movieVariables.value("_root.Connected"), QStringLiteral("1"));
    QVERIFY(std::any_of(front_->skinnedWindows.begin(), front_->skinnedWindows.end(),
        [&](const auto& w) { return w == &window; }));
}

void tst_DownloadStarters::queuedForLaterRow()
{
    // Preset to 0, so the check below shows that AddLaterDownload itself writes -2.
    ExistAction = 0;
    AddLaterDownload(url(QStringLiteral("later.zip")), path(QStringLiteral("later.zip")));
    QCOMPARE(front_->fakeQueueRow(1)->cells,
        (QStringList{path("later.zip"), "0%", "N/A", "N/A", "Not Downloaded", url("later.zip")}));
    QCOMPARE(ExistAction, -2);
    QVERIFY(!DownloadForms(0).isLoaded());
}

void tst_DownloadStarters::scheduledStartUsesRowWindow()
{
    // Row 5 holds q4, so the scheduled start takes window 4, adds no row and leaves the row's
    // cells as they were.
    queueRows(5);
    const QStringList before = front_->fakeQueueRow(5)->cells;
    StartNewDownload(url(QStringLiteral("q4.zip")), path(QStringLiteral("q4.zip")), 5);

    QCOMPARE(front_->queueRowCount(), 5);
    frmDownload& window = DownloadForms(4);
    QVERIFY(window.lstItem == front_->fakeQueueRow(5));
    QVERIFY(window.isDownloadRunning());
    QCOMPARE(front_->fakeQueueRow(5)->cells, before);

    // The same row again while it runs: no second window takes it.
    StartNewDownload(url(QStringLiteral("q4.zip")), path(QStringLiteral("q4.zip")), 5);
    // Across the whole pool only window 4 runs: the repeated start took no other window.
    for (int i = 0; i < DownloadFormCount; ++i)
        QVERIFY(i == 4 || !DownloadForms(i).isDownloadRunning());
}

void tst_DownloadStarters::scheduleChoiceAnswersExistingFile_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<int>("action");
    // Choices 1, 2 and 3 map to 0 (overwrite), -1 (resume) and -2 (do not download). Any other
    // choice, 7 here, overwrites.
    QTest::newRow("overwrite") << 1 << 0;
    QTest::newRow("resume") << 2 << -1;
    QTest::newRow("do not download") << 3 << -2;
    QTest::newRow("unknown overwrites") << 7 << 0;
}

void tst_DownloadStarters::scheduleChoiceAnswersExistingFile()
{
    QFETCH(int, choice);
    QFETCH(int, action);
    QCOMPARE(scheduleExistAction(qint16(choice)), action);

    queueRows(1);
    const QString target = path(QStringLiteral("q0.zip"));
    QVERIFY(writeWholeFile(target, QByteArray(10, 'x')));
    // With a schedule running, the scheduled choice settles the existing file. The question would
    // reject if it appeared, but the test requires it never to be shown.
    ScheduleRunning = true;
    ScheduleExistAction = qint16(choice);
    ExistQuestion question([](frmExist& q) { q.reject(); });
    StartNewDownload(url(QStringLiteral("q0.zip")), target, 1);
    QCoreApplication::processEvents();
    QVERIFY(!question.shown);

    frmDownload& window = DownloadForms(0);
    QCOMPARE(window.dl.intExistAction, action);
    QCOMPARE(window.isLoaded(), action != -2);
    // Only overwrite (0) deletes the 10-byte file, and only -2 leaves the window unloaded.
    QCOMPARE(QFile::exists(target), action != 0);
    QCOMPARE(front_->queueRowCount(), 1);
    // The status cell keeps the "Not Downloaded" that queueRows wrote, whatever the choice.
    QCOMPARE(front_->fakeQueueRow(1)->cell(engine::Column::Status), QStringLiteral("Not Downloaded"));
}

void tst_DownloadStarters::existQuestionAnswers_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("fileKept");
    QTest::addColumn<bool>("downloading");
    // Buttons are found by object name. An empty name closes the question window without a button,
    // which counts as cancel (-2), the same as Command3.
    QTest::newRow("overwrite") << "cmdOverwrite" << 0 << false << true;
    QTest::newRow("resume") << "cmdResume" << -1 << true << true;
    QTest::newRow("cancel") << "Command3" << -2 << true << false;
    QTest::newRow("closed") << "" << -2 << true << false;
}

void tst_DownloadStarters::existQuestionAnswers()
{
    QFETCH(QString, button);
    QFETCH(int, action);
    QFETCH(bool, fileKept);
    QFETCH(bool, downloading);

    const QString target = path(QStringLiteral("a.zip"));
    QVERIFY(writeWholeFile(target, QByteArray(0, 'x')));   // an empty file counts as existing
    // Runs when the question opens, either clicking the named button or closing the window.
    ExistQuestion question([&](frmExist& q) {
        if (button.isEmpty())
            q.close();
        else
            q.findChild<QPushButton*>(button)->click();
    });
    StartNewDownload(url(QStringLiteral("a.zip")), target, -1);

    QVERIFY(question.shown);
    frmDownload& window = DownloadForms(0);
    QCOMPARE(window.dl.intExistAction, action);
    QCOMPARE(QFile::exists(target), fileKept);
    QCOMPARE(window.isLoaded(), downloading);
    QCOMPARE(window.isDownloadRunning(), downloading);
    // A resume marks all six segments for resuming.
    if (action == -1)
        QCOMPARE(window.dl.blnSegResume, (std::array<bool, 6>{true, true, true, true, true, true}));
    // The row stays whatever the answer.
    QCOMPARE(front_->queueRowCount(), 1);
    QCOMPARE(front_->fakeQueueRow(1)->cells, (QStringList{target, "0%", "N/A", "N/A", "N/A", url("a.zip")}));
}

void tst_DownloadStarters::secondStartDuringQuestionGetsAnotherWindow()
{
    // The first target exists, so its start opens the question; the second does not.
    const QString first = path(QStringLiteral("first.zip"));
    const QString second = path(QStringLiteral("second.zip"));
    QVERIFY(writeWholeFile(first, QByteArray(5, 'x')));
    ExistQuestion question([&](frmExist& q) {
        // Starts the second download while the first still holds its question open.
        StartNewDownload(url(QStringLiteral("second.zip")), second, -1);
        q.cmdOverwrite->click();
    });
    StartNewDownload(url(QStringLiteral("first.zip")), first, -1);

    QVERIFY(question.shown);
    // The second start did not take window 0, which the waiting first download holds. It got
    // window 1 and row 2, and after the overwrite both downloads run.
    QCOMPARE(front_->queueRowCount(), 2);
    QCOMPARE(DownloadForms(0).strSaveTo, first);
    QVERIFY(DownloadForms(0).lstItem == front_->fakeQueueRow(1));
    QCOMPARE(DownloadForms(1).strSaveTo, second);
    QVERIFY(DownloadForms(1).lstItem == front_->fakeQueueRow(2));
    QVERIFY(DownloadForms(0).isDownloadRunning() && DownloadForms(1).isDownloadRunning());
}

void tst_DownloadStarters::removedRowsNeverShareAWindow()
{
    // These three starts take windows 0 to 2 and rows 1 to 3.
    for (const QString name : {"a", "b", "c"})
        StartNewDownload(url(name), path(name), -1);
    front_->removeQueueRow(1);   // window 0 still runs; rows shift against indexes

    // Only two rows are left, so d becomes row 3 yet takes window 3, because windows 0 to 2 still
    // run. The window number no longer follows the row number.
    StartNewDownload(url(QStringLiteral("d")), path(QStringLiteral("d")), -1);
    QCOMPARE(DownloadForms(0).strSaveTo, path("a"));
    QCOMPARE(DownloadForms(1).strSaveTo, path("b"));
    QCOMPARE(DownloadForms(2).strSaveTo, path("c"));
    QCOMPARE(DownloadForms(3).strSaveTo, path("d"));
    QVERIFY(DownloadForms(3).lstItem == front_->fakeQueueRow(3));

    // A stopped download frees its window for the next start.
    DownloadForms(1).StopDown();
    // The start takes window 1, the one StopDown freed.
    StartNewDownload(url(QStringLiteral("e")), path(QStringLiteral("e")), -1);
    QCOMPARE(DownloadForms(1).strSaveTo, path("e"));
}

void tst_DownloadStarters::fullPoolQueuesAndTells()
{
    // Fills every window in the pool; DownloadFormCount is the pool size.
    for (int i = 0; i < DownloadFormCount; ++i)
        StartNewDownload(url(QStringLiteral("f%1").arg(i)), path(QStringLiteral("f%1").arg(i)), -1);
    for (int i = 0; i < DownloadFormCount; ++i)
        QVERIFY(DownloadForms(i).isDownloadRunning());

    ScriptedPrompts prompts;
    // Two Ok answers are queued for the two "busy" notices expected below.
    prompts.answer(Answer::Ok);
    prompts.answer(Answer::Ok);
    const QString late = url(QStringLiteral("late.zip"));
    StartNewDownload(late, path(QStringLiteral("late.zip")), -1);
    // The start that finds no free window still adds a row, marked "Not Downloaded".
    QCOMPARE(front_->queueRowCount(), DownloadFormCount + 1);
    QCOMPARE(front_->fakeQueueRow(DownloadFormCount + 1)->cells,
        (QStringList{path("late.zip"), "0%", "N/A", "N/A", "Not Downloaded", late}));

    // A scheduled start of a waiting row is told as well and adds nothing.
    StartNewDownload(late, path(QStringLiteral("late.zip")), DownloadFormCount + 1);
    QCOMPARE(front_->queueRowCount(), DownloadFormCount + 1);

    // Exactly two notices are shown, and the first speaks of the pool being busy.
    QCOMPARE(prompts.asked().size(), std::size_t(2));
    QVERIFY(prompts.asked()[0].text.contains(QStringLiteral("busy")));
    // No running download was pushed out of its window.
    for (int i = 0; i < DownloadFormCount; ++i)
        QCOMPARE(DownloadForms(i).strSaveTo, path(QStringLiteral("f%1").arg(i)));
}

void tst_DownloadStarters::restartKeepsRowAndReusesItsWindow()
{
    queueRows(2);
    const auto row = front_->fakeQueueRow(2);
    const QStringList before = row->cells;
    // Restarting row 2 through its row pointer reuses window 1 and leaves the row's cells
    // untouched.
    RestartDownload(url(QStringLiteral("q1.zip")), path(QStringLiteral("q1.zip")), 2, row);
    QCOMPARE(front_->queueRowCount(), 2);
    QCOMPARE(row->cells, before);
    QVERIFY(DownloadForms(1).lstItem == row);

    // Restarting the row while it runs uses its own window, not a second one.
    front_->removeQueueRow(1);
    // After the removal the same row sits at position 1, which would point to window 0. The row
    // pointer wins, so window 1 keeps the download and window 0 stays idle.
    RestartDownload(url(QStringLiteral("q1.zip")), path(QStringLiteral("q1.zip")), 1, row);
    QVERIFY(DownloadForms(1).lstItem == row);
    QVERIFY(DownloadForms(1).isDownloadRunning());
    QVERIFY(!DownloadForms(0).isDownloadRunning());
}

void tst_DownloadStarters::existAnswerBelongsToTheDownload()
{
    const QString target = path(QStringLiteral("a.zip"));
    StartNewDownload(url(QStringLiteral("a.zip")), target, -1);
    frmDownload& window = DownloadForms(0);
    // With no file at the target, the download records overwrite (0).
    QCOMPARE(window.dl.intExistAction, 0);

    // Another URL queued for later sets the shared answer to cancel; a retry of this download
    // neither follows it nor deletes what this download already wrote.
    AddLaterDownload(url(QStringLiteral("other.zip")), path(QStringLiteral("other.zip")));
    QCOMPARE(ExistAction, -2);
    // These 100 bytes stand for what this download already wrote. After the retry the file keeps
    // them, and the download's own action has become resume (-1).
    QVERIFY(writeWholeFile(target, QByteArray(100, 'x')));
    window.StartDownload();
    QVERIFY(window.isLoaded());
    QCOMPARE(QFileInfo(target).size(), qint64(100));
    QCOMPARE(window.dl.intExistAction, -1);
}

void tst_DownloadStarters::newDownloadResetsStateRetryKeepsIt()
{
    StartNewDownload(url(QStringLiteral("a.zip")), path(QStringLiteral("a.zip")), -1);
    frmDownload& window = DownloadForms(0);
    // Non-zero values are put in every kind of state, so that what the retry keeps and what a new
    // download clears can both be seen.
    window.dl.bytSegCount = 3;
    window.dl.lngSegStart = {0, 100, 200, 300, 0, 0, 0};
    window.dl.lngSegPos = {50, 150, 250, 0, 0, 0};
    window.dl.blnKeepPositions = true;
    window.dl.blnFindLink = true;
    window.dl.intFTPState = 150;
    window.dl.intRedirects = 4;
    window.dl.intRetryCount = 2;
    window.dl.strTranscript = QStringLiteral("HTTP/1.1 206");
    window.intTransferRate = 1234;
    window.intRecievedBytes = 300;

    window.StartDownload();   // a retry of the same download
    // Segment layout, positions, flags, redirect count and retry count all survive the retry.
    QCOMPARE(window.dl.bytSegCount, quint8(3));
    QCOMPARE(window.dl.lngSegPos[2], qint64(250));
    QVERIFY(window.dl.blnKeepPositions && window.dl.blnFindLink);
    QCOMPARE(window.dl.intRedirects, qint16(4));
    QCOMPARE(window.dl.intRetryCount, qint16(2));

    window.Unload();
    // Row 1 belongs to the unloaded a.zip download, so the same window object is handed back.
    // Every field listed above is back at zero or empty.
    StartNewDownload(url(QStringLiteral("b.zip")), path(QStringLiteral("b.zip")), 1);
    QCOMPARE(&DownloadForms(0), &window);
    QCOMPARE(window.strSaveTo, path("b.zip"));
    QCOMPARE(window.dl.bytSegCount, quint8(0));
    QCOMPARE(window.dl.lngSegStart, (std::array<qint64, 7>{}));
    QVERIFY(!window.dl.blnKeepPositions && !window.dl.blnFindLink);
    QCOMPARE(window.dl.intFTPState, qint16(0));
    QCOMPARE(window.dl.intRedirects, qint16(0));
    QCOMPARE(window.dl.intRetryCount, qint16(0));
    QVERIFY(window.dl.strTranscript.isEmpty());
    QCOMPARE(window.intTransferRate, 0.0);
    QCOMPARE(window.intRecievedBytes, qint64(0));
}

void tst_DownloadStarters::urlBoxHidesPassword()
{
    // A saved login for the server's host, with its own password.
    front_->logins = {{QStringLiteral("127.0.0.1"), QStringLiteral("saved"), QStringLiteral("savedSecret")}};
    // An FTP URL with a different user and password written into it.
    const QString withPassword = server_->url(QStringLiteral("ftp"), QString()).replace(
        QStringLiteral("ftp://"), QStringLiteral("ftp://me:urlSecret@")) + QStringLiteral("f.zip");
    StartNewDownload(withPassword, path(QStringLiteral("f.zip")), -1);

    frmDownload& window = DownloadForms(0);
    QVERIFY(window.FTPMODE);
    // The password used comes from the saved login, and strURL keeps the URL as given. The text
    // box shows the file name but neither password.
    QCOMPARE(window.strPassword, QStringLiteral("savedSecret"));
    QCOMPARE(window.strURL, withPassword);
    QVERIFY(!window.txtURL->text().contains(QStringLiteral("urlSecret")));
    QVERIFY(!window.txtURL->text().contains(QStringLiteral("savedSecret")));
    QVERIFY(window.txtURL->text().contains(QStringLiteral("f.zip")));
}

void tst_DownloadStarters::unloadStopsEveryWindow()
{
    StartNewDownload(url(QStringLiteral("a.zip")), path(QStringLiteral("a.zip")), -1);
    StartNewDownload(url(QStringLiteral("b.zip")), path(QStringLiteral("b.zip")), -1);
    frmDownload* first = &DownloadForms(0);

    // Stops and unloads every pooled window in one call.
    UnloadDownloadWindows();
    for (int i = 0; i < 2; ++i) {
        QVERIFY(!DownloadForms(i).isLoaded());
        QVERIFY(!DownloadForms(i).isVisible());
        QVERIFY(!DownloadForms(i).isDownloadRunning());
        QCOMPARE(front_->fakeQueueRow(i + 1)->cell(engine::Column::Received), QStringLiteral("0 Bytes"));   // the stop routine ran
    }
    QCOMPARE(&DownloadForms(0), first);   // the pool keeps its windows
}

QUENMAR_TEST_MAIN(tst_DownloadStarters)
#include "tst_downloadstarters.moc"
