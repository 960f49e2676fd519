// FTP downloads of the download window against a scripted server: the replies and misbehaviour
// that real servers do not give on demand.

#include "platform/ui/scriptedprompts.h"
#include "platform/ui/skinlabel.h"
#include "shared/utilities.h"
#include "tests/support/fakeftpserver.h"
#include "tests/engine/httpdownloadharness.h"
#include "tests/peers/testfiles.h"
#include "tests/support/wholefile.h"
#include "tests/support/testenvironment.h"

#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

Q_DECLARE_METATYPE(FakeFtpScript)

namespace {

constexpr int transferTimeout = 20000;
constexpr qint64 fileSize = 300000;

QByteArray readWholeFile()
{
    return testFileBytes(11, 0, fileSize);
}

// What the window went through, for a failure message.
QByteArray story(const frmDownload& window)
{
    return (window.lblStatus->text() + QStringLiteral(" | received %1 | ").arg(window.GetReceivedBytes())
               + window.dl.strTranscript)
        .toUtf8();
}

} // namespace

class tst_FtpDownload : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void downloadsWhole_data();
    void downloadsWhole();
    void statusTexts_data();
    void statusTexts();
    void refusedLoginIsNotRepeated();
    void countdownRunsFromTheConnect();
    void refusedConnectionToldOnce();
    void pauseAndResumeWithRest();
    void claimedSizeNeverReachedFails();
    void stalledDataConnectionIsResumed();
    void pausedDuringLoginCanBeResumed();
    void passwordNeverShown();
    void progressWhileSizeUnknown_data();
    void progressWhileSizeUnknown();
    void firstRateAfterResumeCountsOnlyNewBytes();
    void resumeOfLongerLocalFileStartsOver_data();
    void resumeOfLongerLocalFileStartsOver();

private:
    std::unique_ptr<HttpDownloadHarness> h_;
    // A dialog nobody expects fails the test instead of waiting for a click.
    std::unique_ptr<platform::ui::ScriptedPrompts> prompts_;
};

void tst_FtpDownload::init()
{
    h_ = std::make_unique<HttpDownloadHarness>();
    prompts_ = std::make_unique<platform::ui::ScriptedPrompts>();
    UsePASV = true;
}

void tst_FtpDownload::cleanup()
{
    h_.reset();
    prompts_.reset();
}

void tst_FtpDownload::downloadsWhole_data()
{
    QTest::addColumn<bool>("passive");
    QTest::addColumn<FakeFtpScript>("script");
    QTest::addColumn<QStringList>("restarts");   // REST commands the server saw, in order

    FakeFtpScript plain;
    plain.file = readWholeFile();
    const QStringList fromZero{"REST 0"};

    QTest::newRow("passive") << true << plain << fromZero;
    QTest::newRow("active") << false << plain << fromZero;

    FakeFtpScript split = plain;
    split.greeting = "220-Welcome\r\n220-to the fake\r\n220 server.\r\n";
    split.bytePerWrite = true;
    QTest::newRow("multi-line greeting, a byte per write") << true << split << fromZero;

    FakeFtpScript merged = plain;
    merged.greeting = "220-Welcome\r\n220 ready\r\n";
    merged.mergeReplies = true;
    merged.opening125 = true;
    merged.sizeInOpening = false;
    QTest::newRow("merged replies, 125 without size, active") << false << merged << fromZero;
    QTest::newRow("merged replies, 125 without size, passive") << true << merged << fromZero;

    FakeFtpScript early = plain;
    early.endBeforeData = true;
    early.chunkDelayMs = 5;
    early.chunkSize = 32 * 1024;
    QTest::newRow("226 before the data ends") << true << early << fromZero;
    // Active: the 226 may come before the server's data connection was even accepted.
    QTest::newRow("226 before the data ends, active") << false << early << fromZero;
    early.sizeInOpening = false;
    QTest::newRow("226 before the data ends, no size") << true << early << fromZero;
    QTest::newRow("226 before the data ends, no size, active") << false << early << fromZero;

    FakeFtpScript before = plain;
    before.dataBeforeOpening = true;
    QTest::newRow("data before the opening reply") << true << before << fromZero;
    QTest::newRow("data before the opening reply, active") << false << before << fromZero;

    FakeFtpScript noRest = plain;
    noRest.restReply = "504 Command not implemented for that parameter.\r\n";
    QTest::newRow("REST refused") << true << noRest << fromZero;

    FakeFtpScript elsewhere = plain;
    elsewhere.pasvAddress = "10,9,8,7";
    QTest::newRow("227 names another address") << true << elsewhere << fromZero;

    FakeFtpScript foreign = plain;
    foreign.foreignActiveConnectionFirst = true;
    QTest::newRow("foreign data connection refused") << false << foreign << fromZero;

    // The new login must first cut off the old data connection, whose bytes would otherwise
    // land after the place the new REST asks for.
    FakeFtpScript hangUp = plain;
    hangUp.hangUpMidTransfer = true;
    hangUp.chunkSize = 8 * 1024;
    hangUp.chunkDelayMs = 60;   // still sending when the window logs in again, a second later
    QTest::newRow("control connection lost mid-transfer") << true << hangUp << QStringList{"REST 0", "REST *"};

    // 100,000 bytes arrive (write position 100,001); the resume moves back by 4096, once:
    // REST 100001 - 4096.
    FakeFtpScript dropped = plain;
    dropped.dropAfter = 100000;
    const QStringList resumed{"REST 0", "REST 95905"};
    QTest::newRow("426 after a drop resumes") << true << dropped << resumed;
    QTest::newRow("426 after a drop resumes, active") << false << dropped << resumed;
    dropped.dropReply = "226 Transfer complete.\r\n";
    QTest::newRow("226 after a short transfer resumes") << true << dropped << resumed;
    dropped.sizeInOpening = false;
    dropped.dropReply = "426 Connection closed; transfer aborted.\r\n";
    QTest::newRow("426 without size resumes") << true << dropped << resumed;
}

void tst_FtpDownload::downloadsWhole()
{
    QFETCH(bool, passive);
    QFETCH(FakeFtpScript, script);
    QFETCH(QStringList, restarts);
    UsePASV = passive;
    FakeFtpServer server(script);
    const QString target = h_->path("f.bin");
    frmDownload& window = h_->start(server.url("pub/f.bin"), target);

    QTRY_VERIFY2_WITH_TIMEOUT(h_->completed(), story(window).constData(), transferTimeout);
    QCOMPARE(readWholeFile(target), script.file);
    QCOMPARE(window.intRecievedBytes, fileSize);
    const QStringList restSeen = server.commands.filter("REST");
    QCOMPARE(restSeen.size(), restarts.size());
    for (int i = 0; i < restarts.size(); ++i)
        if (restarts[i] != QLatin1String("REST *"))
            QCOMPARE(restSeen[i], restarts[i]);
    QCOMPARE(server.commands.filter("RETR").size(), restarts.size());
    QCOMPARE(server.commands.filter("RETR").first(), QStringLiteral("RETR pub/f.bin"));
    QCOMPARE(h_->front.completed.front()->cell(engine::Column::Status), QStringLiteral("Download Success"));
    QCOMPARE(server.foreignConnectionsRefused, script.foreignActiveConnectionFirst ? 1 : 0);
}

void tst_FtpDownload::statusTexts_data()
{
    QTest::addColumn<FakeFtpScript>("script");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("resumeLabel");
    QTest::addColumn<bool>("stopCloses");

    FakeFtpScript script;
    script.file = readWholeFile();

    FakeFtpScript refused = script;
    refused.passReply = "530 Login incorrect.\r\n";
    QTest::newRow("530") << refused << "User anonymous can not log in." << " can not log in." << QString() << true;

    FakeFtpScript missing = script;
    missing.retrReply = "550 Failed to open file.\r\n";
    QTest::newRow("550 after REST") << missing << "File Not Found" << "File Not Found" << "** Resume Supported **"
                                    << true;

    FakeFtpScript noData = script;
    noData.retrReply = "425 Can't open data connection.\r\n";
    QTest::newRow("425") << noData << "Could Not Establish Data Connection" << "Could Not Establish Data Connection"
                         << "** Resume Supported **" << false;

    FakeFtpScript badPassive = script;
    badPassive.pasvReply = "227 Entering Passive Mode (127,0,1,19,137).\r\n";
    QTest::newRow("malformed 227") << badPassive << "Could Not Establish Data Connection"
                                   << "Could Not Establish Data Connection" << QString() << false;

    // A resume asks for a restart the server cannot make.
    FakeFtpScript noRest = script;
    noRest.restReply = "504 Command not implemented for that parameter.\r\n";
    noRest.retrReply = "550 unused\r\n";
    QTest::newRow("504 on resume") << noRest << "Connected... Setting Up Transfer!" << "Connected"
                                   << "**RESUME NOT SUPPORTED**" << false;
}

void tst_FtpDownload::statusTexts()
{
    QFETCH(FakeFtpScript, script);
    QFETCH(QString, status);
    QFETCH(QString, row);
    QFETCH(QString, resumeLabel);
    QFETCH(bool, stopCloses);
    FakeFtpServer server(script);
    const QString target = h_->path("f.bin");
    const bool resume = QTest::currentDataTag() == QLatin1String("504 on resume");
    if (resume)
        QVERIFY(makeTestFile(target, 20000, 11));
    frmDownload& window = h_->start(server.url("f.bin"), target, resume ? -1 : 0);

    QTRY_COMPARE_WITH_TIMEOUT(window.lblResume->text(), resumeLabel, transferTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(window.lblStatus->text(), status, transferTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(h_->row().cell(engine::Column::Status), row, transferTimeout);
    QCOMPARE(window.cmdStop->text() == window.strCapClose, stopCloses);
    QVERIFY(!h_->completed());
    if (resume)
        QVERIFY(server.commands.filter("RETR").isEmpty());
    if (stopCloses) {
        window.cmdStop->click();
        QVERIFY(!window.isLoaded());
    }
}

void tst_FtpDownload::refusedLoginIsNotRepeated()
{
    FakeFtpScript script;
    script.passReply = "530 Login incorrect.\r\n";
    FakeFtpServer server(script);
    frmDownload& window = h_->start(server.url("f.bin"), h_->path("f.bin"));
    QTRY_COMPARE_WITH_TIMEOUT(window.lblStatus->text(), QStringLiteral("User anonymous can not log in."),
        transferTimeout);
    // The server hangs up after 530; logging in again would only be refused again.
    QTest::qWait(1500);
    QCOMPARE(server.sessionCount(), 1);
    QVERIFY(!window.tmrTimeOut.isActive());
}

void tst_FtpDownload::countdownRunsFromTheConnect()
{
    Timeout = 1;
    Retry = true;
    Retries = 1;
    FakeFtpScript script;
    script.silentAfterLogin = true;
    FakeFtpServer server(script);
    frmDownload& window = h_->start(server.url("f.bin"), h_->path("f.bin"));
    // A server that never greets is timed as well as one that stops after its 230.
    QVERIFY(window.tmrTimeOut.isActive());
    // Retries + 1 restarts, then the countdown gives up.
    QTRY_COMPARE_WITH_TIMEOUT(server.sessionCount(), 3, transferTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(!window.tmrTimeOut.isActive(), transferTimeout);
    QCOMPARE(window.lblStatus->text(), QStringLiteral("Connection has timed out."));
    QCOMPARE(h_->row().cell(engine::Column::Status), QStringLiteral("Connection has timed out."));
    QCOMPARE(server.sessionCount(), 3);
}

void tst_FtpDownload::refusedConnectionToldOnce()
{
    using platform::ui::Answer;
    Timeout = 1;
    Retry = true;
    Retries = 3;
    const QString refused = QStringLiteral("Connection refused");

    // Refused before any login: one box, the row says why, and the retries end in a failure.
    {
        FakeFtpServer gone(FakeFtpScript{});
        const QString url = gone.url("f.bin");
        gone.refuseNewConnections();
        prompts_->answer(Answer::Ok);
        frmDownload& window = h_->start(url, h_->path("f.bin"));
        QTRY_COMPARE_WITH_TIMEOUT(window.phase(), engine::DownloadPhase::Failed, transferTimeout);
        QCOMPARE(h_->row().cell(engine::Column::Status), refused);
        QVERIFY(!window.isDownloadRunning());
        QVERIFY(!window.tmrTimeOut.isActive());
        QCOMPARE(prompts_->asked().size(), std::size_t(1));
        QVERIFY(prompts_->asked()[0].text.startsWith("Error was occurred.\r\n"));
        QVERIFY(prompts_->asked()[0].text.endsWith(refused));
    }

    // The server went away after a login: every retry meets the refusal, which is told once.
    FakeFtpScript script;
    script.silentAfterLogin = true;
    FakeFtpServer server(script);
    h_->front.queue.clear();
    frmDownload& window = h_->start(server.url("f.bin"), h_->path("f.bin"));
    QTRY_VERIFY_WITH_TIMEOUT(window.tmrTimeOut.isActive(), transferTimeout);
    server.refuseNewConnections();
    prompts_->answer(Answer::Ok);
    QTRY_COMPARE_WITH_TIMEOUT(h_->row().cell(engine::Column::Status), refused, transferTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(window.phase(), engine::DownloadPhase::Failed, 4 * transferTimeout);
    QVERIFY(!window.tmrTimeOut.isActive());
    QCOMPARE(prompts_->asked().size(), std::size_t(2));
}

void tst_FtpDownload::pauseAndResumeWithRest()
{
    FakeFtpScript script;
    script.file = readWholeFile();
    script.chunkSize = 8 * 1024;
    script.chunkDelayMs = 10;
    FakeFtpServer server(script);
    const QString target = h_->path("f.bin");
    frmDownload& window = h_->start(server.url("f.bin"), target);

    QTRY_VERIFY_WITH_TIMEOUT(window.GetReceivedBytes() > 50000, transferTimeout);
    window.Pause_Resume();
    QVERIFY(window.isPaused());
    const qint64 paused = window.GetReceivedBytes();
    QVERIFY(paused < fileSize);
    QCOMPARE(window.dl.intFTPState, qint16(0));
    QTest::qWait(100);
    QCOMPARE(window.GetReceivedBytes(), paused);

    window.Pause_Resume();
    QTRY_VERIFY_WITH_TIMEOUT(h_->completed(), transferTimeout);
    QCOMPARE(readWholeFile(target), script.file);
    QCOMPARE(server.commands.filter("REST"),
        (QStringList{"REST 0", QStringLiteral("REST %1").arg(std::max<qint64>(paused + 1 - 4096, 0))}));
}

void tst_FtpDownload::claimedSizeNeverReachedFails()
{
    // The 150 claims more than the server ever sends: every login ends short at the same place,
    // and after `Retries` of them the download fails instead of logging in for ever.
    Retries = 2;
    FakeFtpScript script;
    script.file = readWholeFile();
    script.claimedSize = fileSize + 5000;
    FakeFtpServer server(script);
    frmDownload& window = h_->start(server.url("f.bin"), h_->path("f.bin"));
    QTRY_COMPARE_WITH_TIMEOUT(window.phase(), engine::DownloadPhase::Failed, 4 * transferTimeout);
    QCOMPARE(h_->row().cell(engine::Column::Status), QStringLiteral("The server ended the transfer before the whole file came"));
    // The first login, the one that resumes with the rest, and one for each retry: those last
    // logins all resume at one place. (A loaded machine may cut the first transfer short on the
    // way, and a login that brings the file further counts as progress, so there may be more.)
    const QStringList rests = server.commands.filter("REST");
    QCOMPARE(server.commands.filter("RETR").size(), rests.size());
    QVERIFY2(rests.size() >= 2 + Retries, qPrintable(rests.join(", ")));
    const QStringList lastLogins = rests.mid(rests.size() - (Retries + 1));
    QVERIFY2(lastLogins.count(lastLogins.front()) == Retries + 1 && lastLogins.front() != "REST 0",
             qPrintable(rests.join(", ")));
    QVERIFY(!h_->completed());
}

void tst_FtpDownload::stalledDataConnectionIsResumed()
{
    // The first transfer stops for good after 100,000 bytes: the silent data connection is given
    // up after the read time-out, and the next login resumes where the bytes stopped.
    Timeout = 1;
    Retries = 2;
    FakeFtpScript script;
    script.file = readWholeFile();
    script.stallAfter = 100000;
    FakeFtpServer server(script);
    const QString target = h_->path("f.bin");
    frmDownload& window = h_->start(server.url("f.bin"), target);
    QTRY_VERIFY2_WITH_TIMEOUT(h_->completed(), story(window).constData(), transferTimeout);
    QCOMPARE(readWholeFile(target), script.file);
    QCOMPARE(server.commands.filter("REST"), (QStringList{"REST 0", "REST 95905"}));
}

void tst_FtpDownload::pausedDuringLoginCanBeResumed()
{
    // Between the restart request and the opening reply the login holds Pause off; a pause made
    // then (by "Pause All" or the stall timer) must leave a Resume that can be pressed.
    FakeFtpScript script;
    script.retrReply = "450 Requested file action not taken.\r\n";
    FakeFtpServer server(script);
    frmDownload& window = h_->start(server.url("f.bin"), h_->path("f.bin"));
    QTRY_VERIFY_WITH_TIMEOUT(server.commands.contains("RETR f.bin"), transferTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(!window.cmdPause->isEnabled(), transferTimeout);
    window.Pause_Resume();
    QVERIFY(window.isPaused());
    QVERIFY(window.cmdPause->isEnabled());
    QCOMPARE(window.cmdPause->text(), window.strCapResume);
}

void tst_FtpDownload::passwordNeverShown()
{
    FakeFtpScript script;
    script.file = readWholeFile();
    FakeFtpServer server(script);
    frmDownload& window = h_->start(server.url("f.bin", "bob:s3cret%21"), h_->path("f.bin"));
    QTRY_VERIFY_WITH_TIMEOUT(h_->completed(), transferTimeout);
    QVERIFY(server.commands.contains("USER bob"));
    QVERIFY(server.commands.contains("PASS s3cret!"));

    QVERIFY(window.dl.strTranscript.contains("PASS ****"));
    QVERIFY(window.dl.strTranscript.contains("150 Opening BINARY mode"));
    QVERIFY(!window.dl.strTranscript.contains("s3cret"));
    for (const QLineEdit* box : window.findChildren<QLineEdit*>())
        QVERIFY2(!box->text().contains("s3cret"), qPrintable(box->objectName()));
    for (const QLabel* label : window.findChildren<QLabel*>())
        QVERIFY2(!label->text().contains("s3cret"), qPrintable(label->objectName()));
    for (int column = int(engine::Column::SavePath); column <= int(engine::Column::Status); ++column)
        QVERIFY(!h_->front.completed.front()->cell(engine::Column(column)).contains("s3cret"));
}

void tst_FtpDownload::progressWhileSizeUnknown_data()
{
    QTest::addColumn<bool>("sizeInOpening");
    QTest::newRow("size in the opening reply") << true;
    QTest::newRow("no size") << false;
}

void tst_FtpDownload::progressWhileSizeUnknown()
{
    // Without a size there is no time left to tell; the label says so like the other unknowns.
    QFETCH(bool, sizeInOpening);
    FakeFtpScript script;
    script.file = readWholeFile();
    script.sizeInOpening = sizeInOpening;
    script.chunkSize = 8 * 1024;
    script.chunkDelayMs = 20;
    FakeFtpServer server(script);
    frmDownload& window = h_->start(server.url("f.bin"), h_->path("f.bin"));
    QTRY_VERIFY_WITH_TIMEOUT(window.GetReceivedBytes() > 0, transferTimeout);
    window.tmrUpdate2_Timer();
    QVERIFY2(!h_->completed(), "the transfer ended before the rate tick");
    QCOMPARE(window.lblTimeRemaining->text() == QLatin1String("N/A"), !sizeInOpening);
    QTRY_VERIFY2_WITH_TIMEOUT(h_->completed(), story(window).constData(), transferTimeout);
    QCOMPARE(window.lblTimeRemaining->text(), QStringLiteral("00:00:00"));
    // Done, the size is what arrived and every percent display shows the end.
    QCOMPARE(window.lblPer->text(), QStringLiteral("100%"));
    QVERIFY2(window.windowTitle().endsWith(QStringLiteral(" [100%]")), qPrintable(window.windowTitle()));
    QCOMPARE(window.PVProgressBar[0]->value(), 100);
    QCOMPARE(h_->front.completed.front()->cell(engine::Column::Percent), QStringLiteral("100%"));
    QCOMPARE(h_->front.completed.front()->cell(engine::Column::Size), FormatSize(double(fileSize)));
}

void tst_FtpDownload::firstRateAfterResumeCountsOnlyNewBytes()
{
    FakeFtpScript script;
    script.file = readWholeFile();
    script.chunkSize = 8 * 1024;
    script.chunkDelayMs = 20;
    FakeFtpServer server(script);
    const QString target = h_->path("f.bin");
    constexpr qint64 kept = 200000;
    {
        QFile part(target);
        QVERIFY(part.open(QIODevice::WriteOnly));
        part.write(script.file.left(kept));
    }
    frmDownload& window = h_->start(server.url("f.bin"), target, -1);
    QTRY_VERIFY_WITH_TIMEOUT(window.GetReceivedBytes() > kept, transferTimeout);
    window.tmrUpdate2_Timer();
    QVERIFY2(!h_->completed(), "the transfer ended before the rate tick");
    const qint64 restart = server.commands.filter("REST").last().mid(5).toLongLong();
    QVERIFY(restart > 0 && restart <= kept);
    // The tick counts what arrived since the transfer began at the restart point, nothing before.
    QCOMPARE(qRound64(window.intTransferRate * 2.5), window.dl.lngLastSample - restart);
    QTRY_VERIFY2_WITH_TIMEOUT(h_->completed(), story(window).constData(), transferTimeout);
    QVERIFY(readWholeFile(target) == script.file);
}

void tst_FtpDownload::resumeOfLongerLocalFileStartsOver_data()
{
    QTest::addColumn<qint64>("localSize");
    QTest::newRow("restart point inside the remote file") << fileSize + 2000;
    QTest::newRow("restart point past the remote end") << fileSize + 100000;
}

void tst_FtpDownload::resumeOfLongerLocalFileStartsOver()
{
    // A local file longer than the remote one is no part of it: nothing of it may stay behind.
    QFETCH(qint64, localSize);
    FakeFtpScript script;
    script.file = readWholeFile();
    FakeFtpServer server(script);
    const QString target = h_->path("f.bin");
    QVERIFY(makeTestFile(target, localSize, 12));
    frmDownload& window = h_->start(server.url("f.bin"), target, -1);
    QTRY_VERIFY2_WITH_TIMEOUT(h_->completed(), story(window).constData(), transferTimeout);
    QCOMPARE(readWholeFile(target).size(), fileSize);
    QVERIFY(readWholeFile(target) == script.file);
    QCOMPARE(server.commands.filter("REST").last(), QStringLiteral("REST 0"));
}

QUENMAR_TEST_MAIN(tst_FtpDownload)
#include "tst_ftpdownload.moc"
