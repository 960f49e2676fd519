/*
 * Unit tests of the FTP login state machine, run without sockets: each test feeds server reply
 * bytes to FtpLogin::received, and FakeHost records every request the login makes of its window as
 * one log line, with commands sent to the server prefixed "> ". init builds a new DownloadState,
 * host and login before each test, with passive mode on and a rollback of 4096, and tests that
 * need a second clean start inside one test call it again. dataOpened and dataEnded stand in for
 * the data connection, so a test decides whether data is still arriving when an end reply is read.
 * Assertions check the commands sent, the order of host requests and the fields the login leaves
 * in DownloadState.
 */
#include "engine/ftplogin.h"
#include "shared/modsettings.h"
#include "tests/support/testenvironment.h"

#include <QHostAddress>

using engine::FtpLogin;

namespace {

// Records what the login asks of its window, one line per request.
class FakeHost : public engine::FtpLoginHost {
public:
    // Drops the last two characters, the line ending the login puts after each command, so sent()
    // can be compared with bare commands such as "USER anonymous".
    void sendCommand(const QByteArray& line) override { log << "> " + QString::fromUtf8(line).chopped(2); }
    // The latest text is also kept apart from the log, so a test can compare the final status
    // without searching the log.
    void setStatus(const QString& text) override { log << "status " + text; status = text; }
    void setRowStatus(const QString& text) override { log << "row " + text; rowStatus = text; }
    void setResumeText(const QString& text) override { log << "resume " + text; }
    void showSize(qint64 size) override { log << "size " + QString::number(size); }
    void armCountdown() override { log << "countdown"; }
    void stopCountdown() override { log << "countdown off"; }
    void loginStarted() override { log << "login started"; }
    void loggedIn() override { log << "logged in"; }
    void setPauseEnabled(bool enabled) override { log << (enabled ? "pause on" : "pause off"); }
    // The login asks for the control connection's local address; tests set it to choose what goes
    // into PORT, or to make the login pick EPRT or EPSV for IPv6.
    QHostAddress controlLocalAddress() override { return localAddress; }
    // Each attempt is logged before the answer, so a test can count how many ports the login
    // tried; a port fails if it is in refusedPorts or if refuseAllPorts is set.
    bool listenForData(quint16 port) override
    {
        log << "listen " + QString::number(port);
        return !refusedPorts.contains(port) && !refuseAllPorts;
    }
    void connectData(quint16 port) override { log << "connect data " + QString::number(port); }
    void refusePassive(const QString& message) override { log << "refuse passive " + message; }
    bool openTarget() override
    {
        log << "open target";
        return targetOpens;
    }
    void startTransfer() override { log << "start transfer"; }
    void fileNotFound() override { log << "file not found"; }
    void armStallTimer() override { log << "stall timer"; }
    // Also sets rowStatus, because the "530" row of statusTexts expects its row text from this
    // call, not from setRowStatus.
    void loginRefused(const QString& text) override
    {
        log << "refused " + text;
        rowStatus = text;
    }
    // The login reads this when the end reply and the end of data are both in, to judge whether
    // the whole file arrived; tests set received beforehand.
    qint64 receivedBytes() override { return received; }
    void completeTransfer() override { log << "complete"; }
    // The reason follows after a space, so filter("login lost") finds every loss and an exact
    // compare can check the reason.
    void loginLost(const QString& why) override { log << "login lost" + (why.isEmpty() ? QString() : " " + why); }
    void startOver() override { log << "start over"; }

    // Keeps only the "> " lines, without their prefix, in the order they were sent.
    QStringList sent() const
    {
        QStringList commands;
        for (const QString& line : log)
            if (line.startsWith("> "))
                commands << line.mid(2);
        return commands;
    }

    QStringList log;
    QString status;
    QString rowStatus;
    QHostAddress localAddress{QStringLiteral("127.0.0.1")};
    QSet<quint16> refusedPorts;
    bool refuseAllPorts = false;
    bool targetOpens = true;
    qint64 received = 0;
};

// Takes a login from the greeting through USER and PASS to 230, ready for the data-connection
// command.
const QByteArray greetingToLoggedIn = "220 ready\r\n331 password please\r\n230 in\r\n";
// From logged in to the restart request, passive, the server naming the size.
const QByteArray passiveToRestart = "227 (127,0,0,1,4,1)\r\n200 ok\r\n213 1000\r\n";

} // namespace

class tst_FtpLogin : public QObject {
    Q_OBJECT

private slots:
    void init();

    void freshPassiveDownload();
    void freshActiveDownload();
    void activePortRetriedWhenTaken();
    void activeModeWithoutPortFails();
    void ipv6ControlUsesExtendedCommands_data();
    void ipv6ControlUsesExtendedCommands();
    void resumedDownloadRestartsBeforeFileEnd_data();
    void resumedDownloadRestartsBeforeFileEnd();
    void reconnectRestartsAtWritePosition();
    void splitAndMergedRepliesHandledOnce();
    void statusTexts_data();
    void statusTexts();
    void rejectedRestart_data();
    void rejectedRestart();
    void passiveReplyProblems();
    void transferEnd_data();
    void transferEnd();
    void activeEndWaitsForTheDataConnection();
    void overlongReplyEndsTheLogin();
    void repliesOfAnEndedLoginAreDropped();
    void urlPartsAreDecodedAndChecked();
    void transcriptHidesPassword();

private:
    // The password is percent-decoded by the login, as urlPartsAreDecodedAndChecked and
    // transcriptHidesPassword show.
    void login(const engine::FtpAccount& account = {"anonymous", "guest@example.com", "pub/f.zip"});

    std::unique_ptr<DownloadState> dl_;
    std::unique_ptr<FakeHost> host_;
    std::unique_ptr<FtpLogin> ftp_;
};

void tst_FtpLogin::init()
{
    UsePASV = true;
    Rollback = 4096;
    dl_ = std::make_unique<DownloadState>();
    // The write position counts from 1: 1 means nothing written yet, so a fresh login sends REST
    // 0, and 7001 gives REST 7000 in reconnectRestartsAtWritePosition.
    dl_->lngSegPos[0] = 1;
    host_ = std::make_unique<FakeHost>();
    ftp_ = std::make_unique<FtpLogin>(*dl_, *host_);
}

void tst_FtpLogin::login(const engine::FtpAccount& account)
{
    ftp_->begin(account);
}

void tst_FtpLogin::freshPassiveDownload()
{
    login();
    ftp_->received(greetingToLoggedIn);
    ftp_->received("227 Entering Passive Mode (127,0,0,1,19,137).\r\n");
    ftp_->received("200 Switching to Binary mode.\r\n");
    ftp_->received("213 123456\r\n");
    ftp_->received("350 Restart position accepted (0).\r\n");
    // The size is the one SIZE gave, whatever the opening reply says.
    ftp_->received("150 Opening BINARY mode data connection for f.zip (99 bytes).\r\n");

    // One command per reply, in order; the 350 to REST 0 is what releases RETR.
    QCOMPARE(host_->sent(), (QStringList{"USER anonymous", "PASS guest@example.com", "PASV", "TYPE I",
                                         "SIZE pub/f.zip", "REST 0", "RETR pub/f.zip"}));
    // The port is the last two numbers of the 227: 19 × 256 + 137 = 5001.
    QVERIFY(host_->log.contains("connect data 5001"));
    // The file is open before RETR goes out, so early data has somewhere to go.
    QVERIFY(host_->log.indexOf("open target") < host_->log.indexOf("> RETR pub/f.zip"));
    QCOMPARE(dl_->intFTPState, qint16(150));
    QCOMPARE(dl_->lngContentLength, qint64(123456));
    QCOMPARE(dl_->lngSegStart[0], qint64(0));
    QCOMPARE(dl_->lngSegPos[0], qint64(1));
    QVERIFY(dl_->blnPasvDone);
    // Everything from the size report on must come in exactly this order once the 150 arrives.
    const QStringList tail = host_->log.mid(host_->log.indexOf("size 123456"));
    QCOMPARE(tail, (QStringList{"size 123456", "status Downloading", "row Downloading", "pause on", "countdown off",
                                "start transfer"}));
}

void tst_FtpLogin::freshActiveDownload()
{
    UsePASV = false;
    host_->localAddress = QHostAddress("10.0.0.5");
    login();
    ftp_->received(greetingToLoggedIn);
    // The server answers PORT and TYPE I in two replies: SIZE and REST go out once.
    ftp_->received("200 PORT command successful.\r\n200 Type set to I.\r\n");
    ftp_->received("502 SIZE not implemented.\r\n");
    ftp_->received("350 Restarting at 0.\r\n");
    ftp_->received("125 Data connection already open. Transfer starting.\r\n");

    const QStringList sent = host_->sent();
    // Seven commands, although two 200 replies came in one chunk: the second 200 must not send
    // SIZE and REST a second time.
    QCOMPARE(sent.size(), 7);
    const int port = dl_->sngDataPort;
    // Active ports lie in 3078..3211; PORT carries the port as high byte 12 (12 × 256 = 3072) and
    // low byte port − 3072.
    QVERIFY(port >= 3078 && port <= 3211);
    QVERIFY(host_->log.indexOf("listen " + QString::number(port)) < host_->log.indexOf("> " + sent[2]));
    QCOMPARE(sent, (QStringList{"USER anonymous", "PASS guest@example.com",
                                QStringLiteral("PORT 10,0,0,5,12,%1").arg(port - 3072), "TYPE I", "SIZE pub/f.zip",
                                "REST 0", "RETR pub/f.zip"}));
    QVERIFY(dl_->blnPortSent);
    QCOMPARE(dl_->intFTPState, qint16(150));
    QCOMPARE(dl_->lngContentLength, FtpLogin::unknownSize);
    QVERIFY(host_->log.contains("start transfer"));
}

void tst_FtpLogin::activePortRetriedWhenTaken()
{
    UsePASV = false;
    // Every port but 3100 is refused, so the login must go on trying until 3100; PORT then ends in
    // 12,28 (3100 − 3072 = 28).
    for (quint16 port = 3078; port <= 3211; ++port)
        if (port != 3100)
            host_->refusedPorts.insert(port);
    login();
    ftp_->received(greetingToLoggedIn);
    QCOMPARE(dl_->sngDataPort, quint16(3100));
    QVERIFY(host_->sent().contains("PORT 127,0,0,1,12,28"));

    // The next login of the same download (after a pause or a time-out) announces again.
    host_->refusedPorts.clear();
    ftp_->begin({"anonymous", "x", "f"});
    ftp_->received(greetingToLoggedIn);
    const QStringList ports = host_->sent().filter("PORT");
    QCOMPARE(ports.size(), 2);
    QCOMPARE(ports[1], QStringLiteral("PORT 127,0,0,1,12,%1").arg(dl_->sngDataPort - 3072));
    QCOMPARE(host_->sent().filter("TYPE I").size(), 2);
}

void tst_FtpLogin::activeModeWithoutPortFails()
{
    UsePASV = false;
    host_->refuseAllPorts = true;
    login();
    ftp_->received(greetingToLoggedIn);
    // 134 is every port from 3078 to 3211, each tried once before the login gives up with a 425
    // state and no PORT.
    QCOMPARE(host_->log.filter("listen").size(), 134);
    QCOMPARE(host_->status, QString("Could Not Establish Data Connection"));
    QCOMPARE(dl_->intFTPState, qint16(425));
    QVERIFY(host_->sent().filter("PORT").isEmpty());
}

void tst_FtpLogin::ipv6ControlUsesExtendedCommands_data()
{
    QTest::addColumn<bool>("passive");
    QTest::addColumn<QString>("localAddress");
    QTest::addColumn<QString>("dataCommand");
    QTest::newRow("active over IPv6") << false << "::1" << "EPRT |2|::1|{port}|";
    QTest::newRow("passive over IPv6") << true << "::1" << "EPSV";
    // An IPv4-mapped IPv6 address is treated as IPv4: plain PORT with the IPv4 numbers, not EPRT.
    QTest::newRow("active over IPv4 written as IPv6") << false << "::ffff:127.0.0.1" << "PORT 127,0,0,1,12,{low}";
}

void tst_FtpLogin::ipv6ControlUsesExtendedCommands()
{
    QFETCH(bool, passive);
    QFETCH(QString, localAddress);
    QFETCH(QString, dataCommand);
    UsePASV = passive;
    host_->localAddress = QHostAddress(localAddress);
    login();
    ftp_->received(greetingToLoggedIn);
    // {port} and {low} are filled in from the port the login actually chose, which the test cannot
    // know beforehand.
    const QString expected = QString(dataCommand)
                                 .replace("{port}", QString::number(dl_->sngDataPort))
                                 .replace("{low}", QString::number(dl_->sngDataPort - 3072));
    // Index 2 is the command after USER and PASS, the one that sets up the data connection.
    QCOMPARE(host_->sent().value(2), expected);
    if (passive) {
        ftp_->received("229 Entering Extended Passive Mode (|||6446|)\r\n");
        QVERIFY(host_->log.contains("connect data 6446"));
        QCOMPARE(host_->sent().value(3), QStringLiteral("TYPE I"));
        // A second passive reply in one login is refused, as a second 227 is.
        ftp_->received("229 Entering Extended Passive Mode (|||6447|)\r\n");
        // The last log line must be the refusal, so the second 229 opened no data connection.
        QVERIFY(host_->log.last().startsWith("refuse passive"));
    } else {
        QVERIFY(host_->log.contains(QStringLiteral("listen %1").arg(dl_->sngDataPort)));
        QCOMPARE(host_->sent().value(3), QStringLiteral("TYPE I"));
    }
}

void tst_FtpLogin::resumedDownloadRestartsBeforeFileEnd_data()
{
    QTest::addColumn<qint64>("position");
    QTest::addColumn<QString>("rest");

    // A resume moves back by the rollback once. A 10,000-byte file resumed: position 10,001.
    QTest::newRow("resumed file") << qint64(10001) << "REST 5905";
    // Paused at 50,001.
    QTest::newRow("after pause") << qint64(50001) << "REST 45905";
    // 100 − 1 − 4096 is negative, so the restart point is clipped to 0.
    QTest::newRow("short file cut at 0") << qint64(100) << "REST 0";
}

void tst_FtpLogin::resumedDownloadRestartsBeforeFileEnd()
{
    QFETCH(qint64, position);
    QFETCH(QString, rest);
    dl_->lngSegStart[0] = position - 1;
    dl_->lngSegPos[0] = position;
    // Marks the positions as a resume to keep, which is what makes the login move back by the
    // rollback.
    dl_->blnKeepPositions = true;
    login();
    ftp_->received(greetingToLoggedIn);
    ftp_->received(passiveToRestart);
    QCOMPARE(host_->sent().filter("REST"), QStringList{rest});
    const qint64 offset = rest.mid(5).toLongLong();
    QCOMPARE(dl_->lngSegStart[0], offset);
    // After REST the start and write position are both moved to the restart point, keeping the
    // one-byte offset between them.
    QCOMPARE(dl_->lngSegPos[0], offset + 1);
    QVERIFY(host_->log.contains("resume ** Resume Supported **"));
    QVERIFY(host_->log.contains("pause off"));
}

void tst_FtpLogin::reconnectRestartsAtWritePosition()
{
    // The control connection came back mid-file without a resume: REST must name where the
    // next byte is written, or the file gets the start of the file again at that place.
    dl_->lngSegPos[0] = 7001;
    login();
    ftp_->received(greetingToLoggedIn);
    ftp_->received(passiveToRestart);
    QCOMPARE(host_->sent().filter("REST"), QStringList{"REST 7000"});
    // Without blnKeepPositions no rollback is applied and the write position is left as it was.
    QCOMPARE(dl_->lngSegPos[0], qint64(7001));
}

void tst_FtpLogin::splitAndMergedRepliesHandledOnce()
{
    login();
    // Lines with a hyphen after the code continue a reply, so nothing may be sent until the "220 "
    // line arrives.
    ftp_->received("220-Welcome to the\r\n220-test server\r\n");
    QVERIFY(host_->sent().isEmpty());
    // The trailing "3" is the start of the next reply and must be kept for the next chunk, not
    // parsed alone.
    ftp_->received("220 ready\r\n3");
    ftp_->received("31 pw\r\n230-motd\r\n230 in\r\n227 Entering Passive Mode (127,0,0,1,4,1)\r");
    ftp_->received("\n200 ok\r\n21");
    ftp_->received("3 5\r\n350 ok\r\n");
    QCOMPARE(host_->sent(), (QStringList{"USER anonymous", "PASS guest@example.com", "PASV", "TYPE I",
                                         "SIZE pub/f.zip", "REST 0", "RETR pub/f.zip"}));
    QCOMPARE(host_->log.count("countdown"), 1);   // from the login on
    QCOMPARE(host_->log.filter("connect data").size(), 1);
}

void tst_FtpLogin::statusTexts_data()
{
    QTest::addColumn<QByteArray>("replies");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("row");
    QTest::addColumn<qint16>("state");
    QTest::addColumn<QStringList>("effects");

    // Replies that bring the login up to the point where RETR has just been sent.
    const QByteArray toRetr = greetingToLoggedIn + passiveToRestart + "350 ok\r\n";
    QTest::newRow("530") << QByteArray("220 hi\r\n331 pw\r\n530 Login incorrect.\r\n")
                         << "User anonymous can not log in." << " can not log in." << qint16(331)
                         << QStringList{"countdown off", "refused  can not log in."};
    QTest::newRow("550 after RETR") << toRetr + "550 Failed to open file.\r\n" << "File Not Found"
                                    << "File Not Found" << qint16(550)
                                    << QStringList{"countdown off", "file not found"};
    // A 550 outside RETR is not taken as a missing file: state stays at 230 and the status is
    // unchanged.
    QTest::newRow("550 elsewhere") << greetingToLoggedIn + "550 no\r\n" << "Connected... Setting Up Transfer!"
                                   << "Connected" << qint16(230) << QStringList{};
    // REST 0 refused: the file is still fetched, from its start.
    QTest::newRow("504") << greetingToLoggedIn + passiveToRestart + "504 no\r\n"
                         << "Waiting For File..." << "Connected" << qint16(504)
                         << QStringList{"resume **RESUME NOT SUPPORTED**", "stall timer"};
    QTest::newRow("425") << toRetr + "425 Can't open data connection.\r\n" << "Could Not Establish Data Connection"
                         << "Could Not Establish Data Connection" << qint16(425) << QStringList{};
    // An unknown code changes nothing: the state stays at 350 and the status is still the one set
    // after REST.
    QTest::newRow("unknown code") << toRetr + "421 bye\r\n" << "Waiting For File..." << "Connected" << qint16(350)
                                  << QStringList{};
}

void tst_FtpLogin::statusTexts()
{
    QFETCH(QByteArray, replies);
    QFETCH(QString, status);
    QFETCH(QString, row);
    QFETCH(qint16, state);
    QFETCH(QStringList, effects);
    login();
    ftp_->received(replies);
    QCOMPARE(host_->status, status);
    QCOMPARE(host_->rowStatus, row);
    QCOMPARE(dl_->intFTPState, state);
    for (const QString& effect : effects)
        QVERIFY2(host_->log.contains(effect), qPrintable(effect));
}

void tst_FtpLogin::rejectedRestart_data()
{
    QTest::addColumn<qint64>("position");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("retrieves");

    QTest::newRow("504 to REST 0") << qint64(1) << QByteArray("504 Command not implemented for that parameter.")
                                   << true;
    QTest::newRow("502 to REST 0") << qint64(1) << QByteArray("502 REST not implemented.") << true;
    // Refusing a restart at 5000 must not send RETR, since fetching from byte 0 would not fit the
    // 5000 bytes already written.
    QTest::newRow("504 to REST 5000") << qint64(5001) << QByteArray("504 no") << false;
}

void tst_FtpLogin::rejectedRestart()
{
    QFETCH(qint64, position);
    QFETCH(QByteArray, answer);
    QFETCH(bool, retrieves);
    UsePASV = false;
    dl_->lngSegPos[0] = position;
    login();
    ftp_->received(greetingToLoggedIn);
    ftp_->received("200 PORT ok\r\n200 TYPE ok\r\n213 10\r\n" + answer + "\r\n");
    QCOMPARE(host_->sent().contains("RETR pub/f.zip"), retrieves);
    if (retrieves) {
        ftp_->received("150 Opening (10 bytes)\r\n");
        // The transfer that follows still writes from position 1.
        QCOMPARE(dl_->lngSegPos[0], qint64(1));
        QVERIFY(host_->log.contains("start transfer"));
    }
}

void tst_FtpLogin::passiveReplyProblems()
{
    login();
    ftp_->received(greetingToLoggedIn + "227 Entering Passive Mode (127,0,1,19,137).\r\n");
    QCOMPARE(host_->status, QString("Could Not Establish Data Connection"));
    QCOMPARE(dl_->intFTPState, qint16(425));
    QVERIFY(host_->log.filter("connect data").isEmpty());
    QVERIFY(!host_->sent().contains("TYPE I"));

    // Resets the login, host and state for the second half of the test.
    init();
    login();
    ftp_->received(greetingToLoggedIn + "227 (10,9,8,7,4,1)\r\n");
    // 4 × 256 + 1 = 1025; the data connection goes to the control server, not to 10.9.8.7.
    QVERIFY(host_->log.contains("connect data 1025"));   // the address named is not used
    // A second 227 in the same login is refused and opens no second data connection.
    ftp_->received("227 (10,9,8,7,4,2)\r\n");
    QVERIFY(host_->log.last().startsWith(
        "refuse passive FTP Server could not build PASV Mode data connection!  Try Non-PASV mode!"));
    QCOMPARE(host_->log.filter("connect data").size(), 1);
}

void tst_FtpLogin::transferEnd_data()
{
    QTest::addColumn<QByteArray>("sizeReply");
    QTest::addColumn<QByteArray>("opening");
    QTest::addColumn<qint64>("received");
    QTest::addColumn<QByteArray>("end");
    QTest::addColumn<bool>("dataStillOpen");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<qint64>("size");

    const QByteArray noSize = "502 SIZE not implemented.";
    const QByteArray sized = "150 Opening BINARY mode data connection for f.zip (1000 bytes).";
    const QByteArray unsized = "125 Data connection already open. Transfer starting.";
    const QByteArray done = "226 Transfer complete.";
    // "received" is what arrived on the data connection; "size" is the content length expected
    // after a completion.
    QTest::newRow("226, whole") << noSize << sized << qint64(1000) << done << false << "complete" << qint64(1000);
    QTest::newRow("226, short") << noSize << sized << qint64(999) << done << false << "login lost short" << qint64(0);
    QTest::newRow("226 before the data ends") << noSize << sized << qint64(1000) << QByteArray("226 done") << true
                                              << "complete" << qint64(1000);
    // A 426 after the whole claimed size arrived still counts as complete.
    QTest::newRow("426, whole") << noSize << sized << qint64(1000) << QByteArray("426 Failure writing.") << false
                                << "complete" << qint64(1000);
    QTest::newRow("426, short") << noSize << sized << qint64(500) << QByteArray("426 Connection closed; transfer aborted.")
                                << false << "login lost short" << qint64(0);
    QTest::newRow("no size, 226") << noSize << unsized << qint64(777) << QByteArray("226 done") << false << "complete"
                                  << qint64(777);
    QTest::newRow("no size, 226 first") << noSize << unsized << qint64(777) << QByteArray("226 done") << true
                                        << "complete" << qint64(777);
    // Without any size a 426 cannot show the file was whole, so the login is lost with no reason
    // given.
    QTest::newRow("no size, 426") << noSize << unsized << qint64(777) << QByteArray("426 aborted") << false
                                  << "login lost" << qint64(0);
    // SIZE names the size: an opening reply that says less, or nothing, cuts nothing off.
    const QByteArray size2000 = "213 2000";
    // SIZE said 2000, so a 150 naming 1000 does not make 1000 bytes a whole file.
    QTest::newRow("SIZE, opening says less") << size2000 << sized << qint64(1000) << done << false
                                             << "login lost short" << qint64(0);
    QTest::newRow("SIZE, no size in the opening") << size2000 << unsized << qint64(1999) << done << false
                                                  << "login lost short" << qint64(0);
    QTest::newRow("SIZE, whole") << size2000 << sized << qint64(2000) << done << false << "complete" << qint64(2000);
}

void tst_FtpLogin::transferEnd()
{
    QFETCH(QByteArray, sizeReply);
    QFETCH(QByteArray, opening);
    QFETCH(qint64, received);
    QFETCH(QByteArray, end);
    QFETCH(bool, dataStillOpen);
    QFETCH(QString, outcome);
    QFETCH(qint64, size);
    login();
    // SIZE's answer and the opening reply vary by row; the rest of the login is the same for every
    // row.
    ftp_->received(greetingToLoggedIn + "227 (127,0,0,1,4,1)\r\n200 ok\r\n" + sizeReply + "\r\n350 ok\r\n" + opening
        + "\r\n");
    // Cleared so that only what the end of the transfer causes is left to check.
    host_->log.clear();
    host_->received = received;
    // Unless the row keeps data open, the data connection ends before the end reply is read.
    if (!dataStillOpen)
        ftp_->dataEnded();
    ftp_->received(end + "\r\n");
    if (dataStillOpen) {
        // Nothing is decided while data may still come.
        QVERIFY(!host_->log.contains("complete") && host_->log.filter("login lost").isEmpty());
        ftp_->dataEnded();
    }
    // Exactly one outcome must be reported, whichever of the end reply and the data end came last.
    const QStringList outcomes = host_->log.filter(QRegularExpression("^(complete|login lost)"));
    QCOMPARE(outcomes.size(), 1);
    if (outcome == "login lost short")
        QCOMPARE(outcomes[0], QStringLiteral("login lost The server ended the transfer before the whole file came"));
    else
        QCOMPARE(outcomes[0], outcome);
    if (outcome == "complete")
        QCOMPARE(dl_->lngContentLength, size);
    // The completed status follows the 226 itself, even when the transfer then turns out short.
    QCOMPARE(host_->status == "Transfer Completed...", end.startsWith("226"));
}

void tst_FtpLogin::activeEndWaitsForTheDataConnection()
{
    // The server's end reply can be handled before its active data connection is accepted: the
    // transfer is only over once that connection came and was drained.
    UsePASV = false;
    login();
    ftp_->received(greetingToLoggedIn);
    ftp_->received("200 PORT ok\r\n200 TYPE ok\r\n213 1000\r\n350 ok\r\n150 Opening (1000 bytes).\r\n");
    host_->log.clear();
    ftp_->received("226 Transfer complete.\r\n");
    QVERIFY(host_->log.filter(QRegularExpression("^(complete|login lost)")).isEmpty());
    // Only once the active data connection has been opened and then ended is the transfer judged,
    // here with all 1000 bytes.
    ftp_->dataOpened();
    host_->received = 1000;
    ftp_->dataEnded();
    QCOMPARE(host_->log.filter(QRegularExpression("^(complete|login lost)")), QStringList{"complete"});
}

void tst_FtpLogin::overlongReplyEndsTheLogin()
{
    login();
    ftp_->received("220-Welcome\r\n");
    // Each line is 1006 bytes; 70 of them continue the 220 reply without its closing line, so the
    // login must give up rather than buffer without end.
    const QByteArray line = "220-" + QByteArray(1000, 'x') + "\r\n";
    for (int i = 0; i < 70; ++i)
        ftp_->received(line);
    QCOMPARE(host_->log.filter("login lost"), QStringList{"login lost The server sent a reply line that never ends."});
    QVERIFY(host_->sent().isEmpty());
    // The next login starts clean.
    login();
    ftp_->received("220 ready\r\n");
    QCOMPARE(host_->sent(), QStringList{"USER anonymous"});
}

void tst_FtpLogin::repliesOfAnEndedLoginAreDropped()
{
    // A short transfer makes the window log in anew; a reply that came in the same chunk belongs
    // to the old connection and must not answer the new greeting.
    struct Relogin : FakeHost {
        FtpLogin* ftp = nullptr;
        void loginLost(const QString& why) override
        {
            FakeHost::loginLost(why);
            ftp->begin({"anonymous", "x", "f"});
        }
    };
    Relogin relogin;
    FtpLogin ftp(*dl_, relogin);
    relogin.ftp = &ftp;
    ftp.begin({"anonymous", "x", "f"});
    // The 150 names 10 bytes while received stays 0, so the coming 226 makes the transfer short.
    ftp.received(greetingToLoggedIn + passiveToRestart + "350 ok\r\n150 go (10 bytes)\r\n");
    ftp.dataEnded();
    relogin.log.clear();
    // The 226 ends the old login and starts a new one; the "220 stale" in the same chunk must be
    // dropped, not taken as the new greeting.
    ftp.received("226 done\r\n220 stale\r\n");
    QCOMPARE(relogin.log.filter("login lost").size(), 1);
    QVERIFY(relogin.sent().isEmpty());
    ftp.received("220 new greeting\r\n");
    QCOMPARE(relogin.sent(), QStringList{"USER anonymous"});
}

void tst_FtpLogin::urlPartsAreDecodedAndChecked()
{
    // User, password and path are percent-decoded: %40 to @, %3A to :, %20 to a space.
    login({"us%40er", "p%3Ass", "pub/a%20b.zip"});
    ftp_->received(greetingToLoggedIn + passiveToRestart + "350 ok\r\n");
    QCOMPARE(host_->sent(), (QStringList{"USER us@er", "PASS p:ss", "PASV", "TYPE I", "SIZE pub/a b.zip", "REST 0",
                                         "RETR pub/a b.zip"}));

    init();
    // %0D%0A decodes to a line break inside the path; the login sends neither SIZE nor RETR with
    // it and reports the file as not found.
    login({"anonymous", "x", "pub/a%0D%0ADELE%20b"});
    ftp_->received(greetingToLoggedIn + "227 (127,0,0,1,4,1)\r\n200 ok\r\n");
    QVERIFY(host_->sent().filter("SIZE").isEmpty());
    QVERIFY(host_->sent().filter("RETR").isEmpty());
    QVERIFY(host_->sent().filter("DELE").isEmpty());
    QCOMPARE(host_->status, QString("File Not Found"));
    QVERIFY(host_->log.contains("file not found"));
}

void tst_FtpLogin::transcriptHidesPassword()
{
    // %21 decodes to "!", so the server must get "s3cret!" while the transcript shows only stars.
    login({"bob", "s3cret%21", "f"});
    ftp_->received(greetingToLoggedIn);
    QVERIFY(host_->sent().contains("PASS s3cret!"));
    QVERIFY(!dl_->strTranscript.contains("s3cret"));
    QVERIFY(dl_->strTranscript.contains("PASS ****\r\n"));
    QVERIFY(dl_->strTranscript.contains("USER bob\r\n"));
    QVERIFY(dl_->strTranscript.contains("331 password please\r\n"));
}

QUENMAR_TEST_MAIN(tst_FtpLogin)
#include "tst_ftplogin.moc"
