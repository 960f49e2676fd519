// The download manager as a process, ended the ways a session ends it: the display going away
// and termination requests, while a box or a question is open. It never dies of a signal, never
// waits on a question, and what the user gave it is in History.ini for the next start.

#include "engine/resumestate.h"
#include "manager/historyfile.h"
#include "manager/settingsholder.h"
#include "shared/clickmonitorswitch.h"
#include "shared/storedsettings.h"
#include "tests/peers/nginxpeer.h"
#include "tests/peers/testfiles.h"
#include "tests/support/browserprocess.h"
#include "tests/support/downloadmanagerprocess.h"
#include "tests/support/testenvironment.h"
#include "tests/support/virtualdisplay.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <memory>

namespace {

HistoryRows savedHistory()
{
    std::error_code error;
    return readHistoryFile(historyFilePath(), error).value_or(HistoryRows{});
}

// The saved rows whose URL is url.
std::vector<QStringList> rowsOf(const std::vector<QStringList>& rows, const QString& url)
{
    std::vector<QStringList> found;
    for (const QStringList& row : rows)
        if (row.value(5) == url)
            found.push_back(row);
    return found;
}

// The first URL of a run goes to the save-as prompt; its dialog opens in the folder of the last
// file saved.
void saveNextTo(const QString& folder)
{
    LastSavePath = QDir(folder).filePath("earlier.bin");
    QVERIFY(SettingsHolder::instance().saveToIni());
}

// A stand-in browser handing url over; it waits while the intake asks.
std::unique_ptr<QProcess> handOver(const QString& url)
{
    auto browser = std::make_unique<QProcess>();
    browser->start(bhohostPath(), {url});
    return browser;
}

// The shown windows of the display that carry the title.
int windowsTitled(const VirtualDisplay& display, const QString& title)
{
    const auto found = display.xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"}, 5000);
    return found ? int(found->split('\n', Qt::SkipEmptyParts).size()) : 0;
}

// Bounded: whether at least count shown windows carry the title.
bool waitForWindows(const VirtualDisplay& display, const QString& title, int count)
{
    QElapsedTimer clock;
    clock.start();
    while (windowsTitled(display, title) < count) {
        if (clock.elapsed() > 30000)
            return false;
        QThread::msleep(50);
    }
    return true;
}

// A person presses Enter in the window of that title once it shows, until it has gone: a key
// that comes before the window takes the focus does nothing.
bool pressEnterIn(const VirtualDisplay& display, const QString& title)
{
    if (!waitForWindows(display, title, 1))
        return false;
    for (int tries = 0; tries < 20; ++tries) {
        display.xdotool({"search", "--onlyvisible", "--name", "^" + title + "$", "windowfocus", "--sync", "key",
                         "Return"});
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 1000) {
            if (windowsTitled(display, title) == 0)
                return true;
            QThread::msleep(50);
        }
    }
    return false;
}

const QString SaveAsTitle = QStringLiteral("\\[Save file to\\?\\]");
const QString PromptTitle = QStringLiteral("Download File");

// A link handed over to the download manager on display, and Enter pressed enters times: the
// first takes the name its save-as dialog offers, the second begins the download.
bool handOverAndPressEnter(const VirtualDisplay& display, DownloadManagerProcess& harlune, const QString& url,
                           int enters, std::unique_ptr<QProcess>& browser)
{
    if (!harlune.waitForReceiver())
        return false;
    browser = handOver(url);
    const QString prompts[] = {SaveAsTitle, PromptTitle};
    for (int i = 0; i < enters; ++i)
        if (!pressEnterIn(display, prompts[i]))
            return false;
    return true;
}

} // namespace

class TestEndings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(runBrowser({"--register", libraryPath()}).exitCode, 0);
        QVERIFY(IECapClicks(true));
    }

    void init() { QFile::remove(QString::fromStdString(historyFilePath().string())); }

    void lostDisplayWithABoxOpen_data()
    {
        QTest::addColumn<int>("enters");
        QTest::addColumn<QString>("segmented");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("open");
        QTest::addColumn<int>("windows");
        QTest::addColumn<bool>("completes");
        // Where to save the handed-over link, and whether to begin it.
        QTest::newRow("save-as dialog") << 0 << "0" << qint64(100000) << SaveAsTitle << 1 << false;
        QTest::newRow("Download File") << 1 << "0" << qint64(100000) << PromptTitle << 1 << false;
        // The completion is announced: the box stands on the stack of the download window. It has
        // the program's title, as the main window has.
        QTest::newRow("Download Successful.") << 2 << "0" << qint64(100000) << "Brisquel" << 2 << true;
        // The download waits for the answer whether to split it.
        QTest::newRow("Use Segemnted?!") << 2 << "1" << qint64(3 * 1024 * 1024) << "Brisquel" << 2 << false;
    }

    // The X server goes away (a logout) with one box open: the process ends without a signal,
    // and the finished download is in the completed list, the others in the queue.
    void lostDisplayWithABoxOpen()
    {
        QFETCH(int, enters);
        QFETCH(QString, segmented);
        QFETCH(qint64, size);
        QFETCH(QString, open);
        QFETCH(int, windows);
        QFETCH(bool, completes);
        QTemporaryDir served;
        QTemporaryDir target;
        QVERIFY(makeTestFile(served.filePath("file.zip"), size, 3));
        NginxPeer nginx({.documentRoot = served.path()});
        QVERIFY_PEER(nginx);
        QVERIFY(storeSetting("PromptDone", "1"));
        QVERIFY(storeSetting("CloseDownloadWindowWhenDone", "0"));
        QVERIFY(storeSetting("Segment", segmented.toStdString()));
        saveNextTo(target.path());
        VirtualDisplay display;
        QVERIFY2(display.isRunning(), qPrintable(display.errorString()));
        DownloadManagerProcess harlune({.display = display.name()});
        const QString url = nginx.url("/file.zip");
        std::unique_ptr<QProcess> browser;
        QVERIFY2(handOverAndPressEnter(display, harlune, url, enters, browser), qPrintable(harlune.errors()));
        QVERIFY2(waitForWindows(display, open, windows), qPrintable(harlune.errors()));
        if (enters > 0) {
            // The intake has ended: the link is the program's, and the browser left it.
            QVERIFY(browser->waitForFinished(10000));
            QCOMPARE(browser->readAllStandardOutput(), QByteArray("cancel\n"));
        }

        display.stop();
        // Qt's own status for a lost display; no signal, no sanitizer report.
        QCOMPARE(harlune.waitForEnd(), 1);
        QVERIFY2(!harlune.errors().contains("Sanitizer"), qPrintable(harlune.errors()));
        const HistoryRows saved = savedHistory();
        const std::vector<QStringList> rows = rowsOf(completes ? saved.completed : saved.queue, url);
        QCOMPARE(rows.size(), std::size_t(1));
        const QString file = QDir(target.path()).filePath("file.zip");
        QCOMPARE(rows[0].value(0), file);
        if (completes)
            QCOMPARE(sha256OfFile(file), sha256OfFile(served.filePath("file.zip")));
    }

    // The display goes away while a download runs: its resume state names every byte on the disk
    // by then, not only those of its last checkpoint, and its row waits in the queue, stopped.
    void lostDisplayDuringADownloadKeepsItsResumeState()
    {
        constexpr qint64 size = 4 * 1024 * 1024;
        QTemporaryDir served;
        QTemporaryDir target;
        QVERIFY(makeTestFile(served.filePath("file.zip"), size, 5));
        NginxPeer nginx({.documentRoot = served.path()});
        QVERIFY_PEER(nginx);
        QVERIFY(storeSetting("Segment", "0"));
        saveNextTo(target.path());
        VirtualDisplay display;
        QVERIFY2(display.isRunning(), qPrintable(display.errorString()));
        DownloadManagerProcess harlune({.display = display.name()});
        const QString url = nginx.url("/slow/file.zip");
        std::unique_ptr<QProcess> browser;
        QVERIFY2(handOverAndPressEnter(display, harlune, url, 2, browser), qPrintable(harlune.errors()));
        // Some way in at the server's slow pace, and well before a checkpoint of the running
        // download would write the state again.
        const QString file = QDir(target.path()).filePath("file.zip");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(file).size() >= 96 * 1024, 30000);
        const qint64 written = QFileInfo(file).size();

        display.stop();
        QCOMPARE(harlune.waitForEnd(), 1);
        QVERIFY2(!harlune.errors().contains("Sanitizer"), qPrintable(harlune.errors()));
        const engine::StoredResumeState stored = engine::loadResumeState(file);
        QVERIFY(stored.state);
        const qint64 kept = stored.state->positions[0] - 1;
        QVERIFY2(kept >= written, qPrintable(QStringLiteral("%1 of %2 bytes").arg(kept).arg(written)));
        QFile bytes(file);
        QVERIFY(bytes.open(QIODevice::ReadOnly));
        QVERIFY(bytes.read(kept) == testFileBytes(5, 0, kept));
        const std::vector<QStringList> rows = rowsOf(savedHistory().queue, url);
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows[0].value(4), QString("Paused/Stopped"));
    }

    void terminationKeepsAHandedOverLink_data()
    {
        QTest::addColumn<bool>("pathChosen");
        // Asked where to save it.
        QTest::newRow("save-as dialog open") << false;
        // Then asked to begin it, queue it or drop it.
        QTest::newRow("Download File open") << true;
    }

    // A link the browser left to the program stays a queue row when the program is asked to end
    // while its questions are open: with the path chosen, else where the intake would queue it.
    void terminationKeepsAHandedOverLink()
    {
        QFETCH(bool, pathChosen);
        QTemporaryDir target;
        saveNextTo(target.path());
        const QString chosen = QDir(target.path()).filePath("chosen.zip");
        DownloadManagerProcess harlune({.dialogAnswers = {pathChosen ? "save-as " + chosen : "hold"}});
        QVERIFY2(harlune.waitForReceiver(), qPrintable(harlune.errors()));
        const QString url = "http://127.0.0.1:1/handed/over.zip";
        const auto browser = handOver(url);
        QVERIFY2(harlune.waitForError("every answer used"), qPrintable(harlune.errors()));

        QCOMPARE(harlune.terminate(), 0);
        const std::vector<QStringList> rows = rowsOf(savedHistory().queue, url);
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows[0].value(0), pathChosen ? chosen : QDir(target.path()).filePath("over.zip"));
        QCOMPARE(rows[0].value(1), QString("0%"));
        QCOMPARE(rows[0].value(4), QString("Not Downloaded"));
    }

    // A termination request while the download window's "Download Successful." box is open: the
    // box returns as if closed, the window is not torn down under it, and the row is complete.
    void terminationWithTheSuccessBoxOpen()
    {
        QTemporaryDir served;
        QTemporaryDir target;
        QVERIFY(makeTestFile(served.filePath("file.zip"), 100000, 4));
        NginxPeer nginx({.documentRoot = served.path()});
        QVERIFY_PEER(nginx);
        QVERIFY(storeSetting("PromptDone", "1"));
        QVERIFY(storeSetting("CloseDownloadWindowWhenDone", "0"));
        QVERIFY(storeSetting("Segment", "0"));
        const QString file = QDir(target.path()).filePath("file.zip");
        DownloadManagerProcess harlune({.dialogAnswers = {"save-as " + file, "press Begin Download", "hold"}});
        QVERIFY2(harlune.waitForReceiver(), qPrintable(harlune.errors()));
        const QString url = nginx.url("/file.zip");
        const auto browser = handOver(url);
        QVERIFY2(harlune.waitForError("holding the dialog"), qPrintable(harlune.errors()));

        QCOMPARE(harlune.terminate(10000), 0);
        QVERIFY2(!harlune.errors().contains("Sanitizer"), qPrintable(harlune.errors()));
        QCOMPARE(rowsOf(savedHistory().completed, url).size(), std::size_t(1));
        QCOMPARE(sha256OfFile(file), sha256OfFile(served.filePath("file.zip")));
    }

    // A change in the settings window not applied yet: a termination request drops it without
    // asking and the program ends at once.
    void terminationDropsUnappliedSettings()
    {
        const std::string before = storedSetting("UsePASV", "<missing>");
        DownloadManagerProcess harlune(
            {.dialogAnswers = {"press Settings", "press Proxy", "press Use PASV Mode for FTP Transfers"}});
        QVERIFY2(harlune.waitForError("every answer used"), qPrintable(harlune.errors()));

        QCOMPARE(harlune.terminate(10000), 0);
        QCOMPARE(storedSetting("UsePASV", "<missing>"), before);
        QVERIFY2(!harlune.errors().contains("no answer for the dialog"), qPrintable(harlune.errors()));
    }
};

QUENMAR_TEST_MAIN(TestEndings)
#include "tst_endings.moc"
