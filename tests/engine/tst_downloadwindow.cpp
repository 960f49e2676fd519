/*
 * Exercises one download window that the test owns itself, outside the pool. It covers controls
 * and captions, captions read from a language file, layout of the segment progress bars, the
 * server data view, existing-file handling at start, the FTP resume position, stopping then
 * closing, the question before stopping a segmented download, closing connections, progress shown
 * after a burst of writes, and hiding to the tray. prepare loads the window with a fake queue row
 * and a parsed URL but does not start it, so each test decides whether to call StartDownload. The
 * globals read by the window are set in init, and cleanup destroys the window before the server
 * and front end it refers to.
 */
#include "engine/frmdownload.h"
#include "engine/frmserverdata.h"
#include "engine/ftpdownload.h"
#include "engine/parseurl.h"
#include "platform/ui/scriptedprompts.h"
#include "platform/ui/skinlabel.h"
#include "shared/language.h"
#include "shared/modsettings.h"
#include "tests/support/downloadtesthelpers.h"
#include "tests/support/fakefrontend.h"
#include "tests/support/testenvironment.h"
#include "tests/support/wholefile.h"

#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <memory>

using platform::ui::Answer;
using platform::ui::ScriptedPrompts;

class tst_DownloadWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensWithItsControls();
    void captionsComeFromLanguageFile();
    void arrangeSegmentBars_data();
    void arrangeSegmentBars();
    void serverDataShowsTranscript();
    void startHandlesExistingFile_data();
    void startHandlesExistingFile();
    void ftpResumeStartsAtFileEnd_data();
    void ftpResumeStartsAtFileEnd();
    void stopThenClose();
    void segmentedStopAsksFirst();
    void closeConnectionsStopsTimers();
    void progressShowsWhereABurstOfWritesEnded();
    void hideAndRestore();

private:
    // A loaded window carrying a download of `url` into `target`, not started yet.
    frmDownload& prepare(const QString& url, const QString& target);

    std::unique_ptr<FakeFrontEnd> front_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<SilentServer> server_;
    // The window under test. cleanup resets it first.
    std::unique_ptr<frmDownload> window_;
};

void tst_DownloadWindow::init()
{
    front_ = std::make_unique<FakeFrontEnd>();
    dir_ = std::make_unique<QTemporaryDir>();
    server_ = std::make_unique<SilentServer>();
    window_ = std::make_unique<frmDownload>();
    // The FTP resume rows are picked on either side of this value: 10000 bytes is longer, 1000 is
    // shorter.
    Rollback = 4096;
}

void tst_DownloadWindow::cleanup()
{
    window_.reset();
    server_.reset();
    front_.reset();
}

frmDownload& tst_DownloadWindow::prepare(const QString& url, const QString& target)
{
    frmDownload& window = *window_;
    // Clears any earlier download's state before the skin, row and URL are set.
    window.beginNewDownload();
    window.applySkinOnMe();
    // The window gets queue row 1, laid out as a freshly started download.
    window.lstItem = front_->addQueueRow(1, {target, "0%", "N/A", "N/A", "N/A", url});
    // Saved logins from the front end go into the URL parsing.
    window.setParsedUrl(ParseURL(url, front_->logins));
    window.strSaveTo = target;
    window.strURL = url;
    window.show();
    return window;
}

void tst_DownloadWindow::opensWithItsControls()
{
    frmDownload& window = prepare(server_->url("http", "a.zip"), dir_->filePath("a.zip"));
    // Waits until the window is exposed, so that the geometry checks below see real sizes.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QStringLiteral("Download Window"));
    QCOMPARE(window.fraFileInfo->title(), QStringLiteral("File Info"));
    QCOMPARE(window.txtSaveTo->parentWidget(), window.fraFileInfo);
    QCOMPARE(window.txtURL->parentWidget(), window.fraFileInfo);
    QCOMPARE(window.cmdOpen->text(), QStringLiteral("&Open"));
    QCOMPARE(window.cmdGotoDir->text(), QStringLiteral("&Go To Dir"));
    QCOMPARE(window.cmdMore->text(), QStringLiteral("More..."));

    // The four button captions are checked only after StartDownload has run.
    window.StartDownload();
    QCOMPARE(window.strCapPause, QStringLiteral("&Pause"));
    QCOMPARE(window.strCapResume, QStringLiteral("&Resume"));
    QCOMPARE(window.strCapStop, QStringLiteral("&Stop"));
    QCOMPARE(window.strCapClose, QStringLiteral("&Close"));
    QCOMPARE(window.cmdPause->text(), window.strCapPause);
    QCOMPARE(window.cmdStop->text(), window.strCapStop);
    // Open and Go To Dir stay hidden while a download runs.
    QVERIFY(window.cmdOpen->isHidden() && window.cmdGotoDir->isHidden());
    QVERIFY(window.tmrTimeOut.isActive());
    QVERIFY(!window.tmrReconnect.Enabled());
    // The reconnect timer counts in seconds and is off at start.
    QCOMPARE(window.tmrReconnect.IntervalUnit(), qint32(ExtraTimer::Seconds));

    // Every control lies inside the window.
    for (QWidget* control : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!control->isWindow())
            QVERIFY2(window.rect().contains(control->geometry()), qPrintable(control->objectName()));
}

void tst_DownloadWindow::captionsComeFromLanguageFile()
{
    // Saved so that the scope guard can put the program directory back.
    const QByteArray programDir = qgetenv("QUENMAR_PROGRAM_DIR");
    QVERIFY(QDir().mkpath(dir_->filePath("Lang-I")));
    QFile language(dir_->filePath("Lang-I/Test.ini"));
    QVERIFY(language.open(QIODevice::WriteOnly));
    // The file has no entry for the Stop caption, so Stop keeps its default.
    language.write("[Yalt]\r\n04012=&Halt\r\n04013=&Go On\r\n04015=&Shut\r\n");
    language.close();
    // Restores the environment and the language file even when a check returns early from the
    // test.
    const auto restore = qScopeGuard([&] {
        qputenv("QUENMAR_PROGRAM_DIR", programDir);
        LangFile = QStringLiteral("English.ini");
    });
    qputenv("QUENMAR_PROGRAM_DIR", dir_->path().toUtf8());
    LangFile = QStringLiteral("Test.ini");

    window_->SetCaptions();
    QCOMPARE(window_->cmdPause->text(), QStringLiteral("&Halt"));
    QCOMPARE(window_->strCapResume, QStringLiteral("&Go On"));
    QCOMPARE(window_->cmdStop->text(), QStringLiteral("&Stop"));   // missing id: the default
    QCOMPARE(window_->strCapClose, QStringLiteral("&Shut"));
}

void tst_DownloadWindow::arrangeSegmentBars_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<int>>("lefts");
    // Width 4600 / count twips, left edges (4600 / count) * i + 120 twips, at 15 twips a pixel.
    QTest::newRow("1") << 1 << 307 << QList<int>{8};
    QTest::newRow("2") << 2 << 153 << QList<int>{8, 161};
    QTest::newRow("3") << 3 << 102 << QList<int>{8, 110, 212};
    QTest::newRow("4") << 4 << 77 << QList<int>{8, 85, 161, 238};
    QTest::newRow("5") << 5 << 61 << QList<int>{8, 69, 131, 192, 253};
    QTest::newRow("6") << 6 << 51 << QList<int>{8, 59, 110, 161, 212, 264};
}

void tst_DownloadWindow::arrangeSegmentBars()
{
    QFETCH(int, count);
    QFETCH(int, width);
    QFETCH(QList<int>, lefts);
    frmDownload& window = *window_;
    window.show();
    // Six bars at value 40 first, so the smaller count shows which bars it resets and which it
    // leaves alone.
    window.ArrangeSegmentBars(6);
    for (auto* bar : window.PVProgressBar)
        bar->setValue(40);
    const QRect lastOfSix = window.PVProgressBar[5]->geometry();
    const int percentLeft = window.lblPer->x();

    window.ArrangeSegmentBars(count);
    // The overall bar is shown only with two segments or more.
    QCOMPARE(window.ProgressBar1->isVisible(), count >= 2);
    for (int i = 0; i < count; ++i) {
        const QProgressBar* bar = window.PVProgressBar[i];
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->x(), lefts[i]);
        QCOMPARE(bar->width(), width);
        // Bars that were arranged start again at 0.
        QCOMPARE(bar->value(), 0);
        QVERIFY(window.rect().contains(bar->geometry()));
        if (i > 0)
            QVERIFY(bar->x() >= window.PVProgressBar[i - 1]->geometry().right());
    }
    // Bars above the count keep what they had.
    if (count < 6) {
        QVERIFY(window.PVProgressBar[5]->isVisible());
        QCOMPARE(window.PVProgressBar[5]->value(), 40);
        QCOMPARE(window.PVProgressBar[5]->geometry(), lastOfSix);
    }
    // With one segment the percent label moves to x 137; otherwise it stays where six bars left
    // it.
    QCOMPARE(window.lblPer->x(), count == 1 ? 137 : percentLeft);
}

void tst_DownloadWindow::serverDataShowsTranscript()
{
    frmDownload& window = *window_;
    QCOMPARE(window.mnuMore->actions().size(), 1);
    QCOMPARE(window.interactdata_mnu->text(), QStringLiteral("&Server Data"));

    window.dl.strTranscript = QStringLiteral("HTTP/1.1 206 Partial Content\r\nContent-Length: 10");
    window.interactdata_mnu->trigger();
    QVERIFY(frmServerData::instance().isVisible());
    // The CRLF of the transcript appears as a single newline in the view.
    QCOMPARE(frmServerData::instance().txtServerData->toPlainText(),
        QStringLiteral("HTTP/1.1 206 Partial Content\nContent-Length: 10"));
    // The view is a single shared instance, so it is closed here rather than left open for later
    // tests.
    frmServerData::instance().close();
}

void tst_DownloadWindow::startHandlesExistingFile_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("fileKept");
    QTest::addColumn<bool>("loaded");
    // Each action runs for both schemes. Both -2 and -3 unload the window and leave the row's
    // cells alone.
    for (const QString scheme : {"http", "ftp"}) {
        QTest::addRow("%s overwrite", qPrintable(scheme)) << scheme << 0 << false << true;
        QTest::addRow("%s resume", qPrintable(scheme)) << scheme << -1 << true << true;
        QTest::addRow("%s cancel", qPrintable(scheme)) << scheme << -2 << true << false;
        QTest::addRow("%s skip", qPrintable(scheme)) << scheme << -3 << true << false;
    }
}

void tst_DownloadWindow::startHandlesExistingFile()
{
    QFETCH(QString, scheme);
    QFETCH(int, action);
    QFETCH(bool, fileKept);
    QFETCH(bool, loaded);
    const QString target = dir_->filePath("a.zip");
    QVERIFY(writeWholeFile(target, QByteArray(10, 'x')));
    QFile::setPermissions(target, QFile::ReadOwner);   // read-only is deleted all the same
    frmDownload& window = prepare(server_->url(scheme, "a.zip"), target);
    const QStringList cells = front_->fakeQueueRow(1)->cells;

    // Sets the action directly, so no question is asked.
    window.setExistAction(action);
    window.StartDownload();
    QCOMPARE(QFile::exists(target), fileKept);
    QCOMPARE(window.isLoaded(), loaded);
    QCOMPARE(window.isVisible(), loaded);
    if (!loaded)
        QCOMPARE(front_->fakeQueueRow(1)->cells, cells);
}

void tst_DownloadWindow::ftpResumeStartsAtFileEnd_data()
{
    QTest::addColumn<qint64>("length");
    QTest::addColumn<qint64>("start");
    // The login moves back by the rollback, once, before it asks for the rest.
    QTest::newRow("longer than the rollback") << qint64(10000) << qint64(10000);
    QTest::newRow("shorter than the rollback") << qint64(1000) << qint64(1000);
}

void tst_DownloadWindow::ftpResumeStartsAtFileEnd()
{
    QFETCH(qint64, length);
    QFETCH(qint64, start);
    const QString target = dir_->filePath("a.zip");
    QVERIFY(writeWholeFile(target, QByteArray(length, 'x')));
    frmDownload& window = prepare(server_->url("ftp", "a.zip"), target);
    // The save path cell is blanked so that StartDownload can be seen writing the target back into
    // it.
    front_->fakeQueueRow(1)->setCell(engine::Column::SavePath, QString());

    window.setExistAction(-1);
    window.StartDownload();
    // The segment starts at the file's length and its position is one past that. For 10000 bytes
    // the start is 10000 and the position 10001, and the file is not truncated.
    QCOMPARE(window.dl.lngSegStart[0], start);
    QCOMPARE(window.dl.lngSegPos[0], start + 1);
    QVERIFY(window.dl.blnKeepPositions);
    QCOMPARE(QFileInfo(target).size(), length);
    QCOMPARE(front_->fakeQueueRow(1)->cell(engine::Column::SavePath), target);
}

void tst_DownloadWindow::stopThenClose()
{
    frmDownload& window = prepare(server_->url("http", "a.zip"), dir_->filePath("a.zip"));
    window.StartDownload();
    // Stands in for a download part way through: 1000 bytes long, position 251, file open, rate
    // 500.
    window.dl.lngContentLength = 1000;
    window.dl.lngSegPos[0] = 251;
    window.dl.intFileNum[0] = engine::TargetFile::open(dir_->filePath("a.zip"));
    QVERIFY(window.dl.intFileNum[0]);
    window.intTransferRate = 500;

    // The received count is the position minus the start minus 1: 251 - 0 - 1 = 250.
    window.cmdStop->click();
    QCOMPARE(front_->movieVariables.value("_root.Connected"), QStringLiteral("0"));
    QCOMPARE(window.lblStatus->text(), QStringLiteral("Transfer Stopped"));
    QCOMPARE(front_->fakeQueueRow(1)->cell(engine::Column::Status), QStringLiteral("Paused/Stopped"));
    QCOMPARE(front_->fakeQueueRow(1)->cell(engine::Column::Received), QStringLiteral("250 Bytes"));
    QCOMPARE(window.intRecievedBytes, qint64(250));
    QCOMPARE(window.intTransferRate, 0.0);
    QVERIFY(!window.dl.intFileNum[0]);
    QVERIFY(!window.tmrTimeOut.isActive());
    QCOMPARE(window.cmdStop->text(), QStringLiteral("&Close"));
    QVERIFY(window.cmdStop->isEnabled() && !window.cmdPause->isEnabled());
    QVERIFY(window.cmdOpen->isVisible() && window.cmdGotoDir->isVisible());
    QVERIFY(!window.isDownloadRunning());
    QVERIFY(window.isLoaded());

    // The button now reads Close; this click unloads the window and leaves the row's status as the
    // stop wrote it.
    window.cmdStop->click();
    QVERIFY(!window.isLoaded());
    QVERIFY(!window.isVisible());
    QCOMPARE(front_->fakeQueueRow(1)->cell(engine::Column::Status), QStringLiteral("Paused/Stopped"));
}

void tst_DownloadWindow::segmentedStopAsksFirst()
{
    frmDownload& window = prepare(server_->url("http", "a.zip"), dir_->filePath("a.zip"));
    window.StartDownload();
    window.dl.lngContentLength = 3000;
    window.dl.bytSegCount = 3;
    window.dl.lngSegStart = {0, 1000, 2000, 3000, 0, 0, 0};
    window.dl.lngSegPos = {11, 1011, 2011, 0, 0, 0};

    {
        ScriptedPrompts prompts;
        prompts.answer(Answer::No);
        window.cmdStop->click();
        QCOMPARE(prompts.asked().size(), std::size_t(1));
        QCOMPARE(prompts.asked()[0].buttons, platform::ui::Buttons::YesNo);
    }
    QCOMPARE(window.cmdStop->text(), window.strCapStop);
    QVERIFY(window.isDownloadRunning());

    ScriptedPrompts prompts;
    prompts.answer(Answer::Yes);
    window.cmdStop->click();
    // The three segments each give position minus start minus 1 = 10 bytes, 30 in all.
    QCOMPARE(window.intRecievedBytes, qint64(30));
    QCOMPARE(window.cmdStop->text(), window.strCapClose);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(window.PVProgressBar[i]->value(), 100);
}

// Writes come faster than the displays follow them: once a burst is over, every display shows
// where the bytes are, with no further write and also for segments that wrote nothing last.
void tst_DownloadWindow::progressShowsWhereABurstOfWritesEnded()
{
    frmDownload& window = prepare(server_->url("http", "a.zip"), dir_->filePath("a.zip"));
    window.dl.lngContentLength = 3000;
    window.dl.bytSegCount = 3;
    window.dl.lngSegStart = {0, 1000, 2000, 3000, 0, 0, 0};
    window.dl.lngSegPos = {1, 1001, 2001, 0, 0, 0};
    // Segments 1 and 0 are written in turns. Segment 1 ends at 1501 and segment 0 at 1001, while
    // segment 2 stays at 2001 and writes nothing.
    for (int step = 1; step <= 10; ++step) {
        window.dl.lngSegPos[1] = 1001 + 50 * step;
        window.Update(1);
        window.dl.lngSegPos[0] = 1 + 100 * step;
        window.Update(0);
    }
    // 1000 + 500 + 0 = 1500 of 3000 bytes, hence 50%. The expected bars equal each position over
    // the next segment's start, truncated: 1501 / 2000 gives 75 and 2001 / 3000 gives 66.
    QTRY_COMPARE_WITH_TIMEOUT(window.lblPer->text(), QStringLiteral("50%"), 5000);
    QCOMPARE(window.ProgressBar1->value(), 50);
    QVERIFY(window.windowTitle().endsWith(QStringLiteral(" [50%]")));
    QCOMPARE(window.PVProgressBar[0]->value(), 100);
    QCOMPARE(window.PVProgressBar[1]->value(), 75);
    QCOMPARE(window.PVProgressBar[2]->value(), 66);
    QCOMPARE(front_->fakeQueueRow(1)->cell(engine::Column::Percent), QStringLiteral("50%"));
}

void tst_DownloadWindow::closeConnectionsStopsTimers()
{
    frmDownload& window = prepare(server_->url("ftp", "a.zip"), dir_->filePath("a.zip"));
    // Both update timers running, a file open and a non-zero rate show what CloseConnections has
    // to reset.
    window.tmrUpdate.start();
    window.tmrUpdate2.start();
    window.dl.intFileNum[0] = engine::TargetFile::open(dir_->filePath("a.zip"));
    QVERIFY(window.dl.intFileNum[0]);
    window.lblTransferRate->setText(QStringLiteral("5 KB /Second"));

    window.CloseConnections();
    QVERIFY(!window.tmrUpdate.isActive() && !window.tmrUpdate2.isActive());
    QCOMPARE(window.lblTransferRate->text(), QStringLiteral("0 Bytes/Second"));
    QVERIFY(!window.dl.intFileNum[0]);   // FTP closes its file with the connections
    QCOMPARE(window.ftp().wsFTPControl.state(), platform::net::SocketState::Closed);
}

void tst_DownloadWindow::hideAndRestore()
{
    frmDownload& window = prepare(server_->url("http", "a.zip"), dir_->filePath("a.zip"));
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.cmdHide->click();
    // Without a notification area (offscreen) the window minimises so that it stays reachable.
    QVERIFY(platform::ui::trayAvailable() ? window.isHidden() && window.Tray1.IsVisible() : window.isMinimized());

    // A click on the tray icon brings the window back and hides the icon.
    emit window.Tray1.LeftClick();
    QVERIFY(window.isVisible());
    QVERIFY(!window.isMinimized());
    QVERIFY(!window.Tray1.IsVisible());
}

QUENMAR_TEST_MAIN(tst_DownloadWindow)
#include "tst_downloadwindow.moc"
