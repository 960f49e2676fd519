// The FTP side of a download driven without a window: a recording host in the window's place
// and the server's side of the control connection spoken by the test, reply by reply.

#include "engine/ftpdownload.h"
#include "engine/parseurl.h"
#include "shared/modsettings.h"
#include "tests/engine/httpdownloadharness.h"
#include "tests/peers/testfiles.h"
#include "tests/support/wholefile.h"
#include "tests/support/testenvironment.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int waitLimit = 10000;

// Records what the FTP side reports, one line per call (written bytes are only counted). What
// the window does to the connections (a failure, a reconnect, the end) it does too.
class RecordingHost : public engine::FtpDownloadHost {
public:
    void connecting() override { log << "connecting"; }
    void loginStarted() override { log << "login started"; }
    void loggedIn() override { log << "logged in"; }
    void repliesHandled() override {}
    void setStatus(const QString& text) override
    {
        log << "status " + text;
        status = text;
    }
    void setRowStatus(const QString& text) override
    {
        log << "row " + text;
        rowStatus = text;
    }
    void setResumeText(const QString& text) override { log << "resume " + text; }
    void showSize(qint64 size) override { log << "size " + QString::number(size); }
    void armCountdown() override { log << "countdown"; }
    void stopCountdown() override { log << "countdown off"; }
    void setPauseEnabled(bool enabled) override { log << (enabled ? "pause on" : "pause off"); }
    void armStallTimer() override { log << "stall timer"; }
    void refusePassive(const QString& message) override { log << "refuse passive " + message; }
    void transferStarted() override { log << "transfer started"; }
    void written() override { ++writes; }
    void complete() override
    {
        log << "complete";
        ftp->closeConnections();
    }
    void fileNotFound() override
    {
        log << "file not found";
        ftp->closeConnections();
    }
    void failed(const QString& status) override
    {
        log << "failed " + status;
        rowStatus = status;
        ftp->closeConnections();
    }
    void reconnecting() override
    {
        log << "reconnecting";
        ftp->closeConnections();
        dl->intFileNum[0].reset();
    }
    void connectionFailed(int, const QString& description) override { log << "connection failed " + description; }
    void dataConnectionFailed(const QString& description) override { log << "data failed " + description; }
    bool deleteTarget() override { return false; }

    engine::FtpDownload* ftp = nullptr;
    DownloadState* dl = nullptr;
    QStringList log;
    QString status;
    QString rowStatus;
    int writes = 0;
};

// The server's side: the commands the download sent, and replies written as the test cuts them.
// A new connection of the download replaces the last one.
class ControlPeer {
public:
    ControlPeer()
    {
        server.listen(QHostAddress::LocalHost);
        data.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            socket = server.nextPendingConnection();
            ++connections;
            QObject::connect(socket, &QTcpSocket::readyRead, [this, s = socket] {
                while (s->canReadLine())
                    commands << QString::fromUtf8(s->readLine()).trimmed();
            });
        });
    }
    // Writes bytes on the download's control connection, once it is there.
    bool say(const QByteArray& bytes)
    {
        if (!QTest::qWaitFor([this] { return socket && socket->state() == QAbstractSocket::ConnectedState; }, waitLimit))
            return false;
        socket->write(bytes);
        return true;
    }
    bool awaitCommands(int count)
    {
        return QTest::qWaitFor([&] { return commands.size() >= count; }, waitLimit);
    }
    // The 227 that names the test's data listener.
    QByteArray passiveReply() const
    {
        const quint16 port = data.serverPort();
        return "227 Entering Passive Mode (127,0,0,1," + QByteArray::number(port >> 8) + ','
            + QByteArray::number(port & 0xff) + ").\r\n";
    }
    // The download's data connection, once it is there.
    QTcpSocket* dataConnection()
    {
        if (!QTest::qWaitFor([this] { return data.hasPendingConnections(); }, waitLimit))
            return nullptr;
        return data.nextPendingConnection();
    }

    QTcpServer server;
    QTcpServer data;
    QPointer<QTcpSocket> socket;
    QStringList commands;
    int connections = 0;
};

const QByteArray greetingToLoggedIn = "220 ready\r\n331 password please\r\n230 in\r\n";

} // namespace

class tst_FtpClient : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void downloadsAndReportsInOrder();
    void statusTexts_data();
    void statusTexts();
    void restartPoints_data();
    void restartPoints();
    void endOfTransfer_data();
    void endOfTransfer();
    void secondPassiveReplyIsRefused();
    void overlongReplyEndsTheLogin();
    void repliesOfAnEndedLoginAreDropped();
    void urlPartsAreDecodedAndChecked();

private:
    // Points the record at the peer: ftp://user:password@127.0.0.1:port/path.
    void aimAt(const QString& credentials = "anonymous:guest@example.com", const QString& path = "pub/f.zip");
    // Starts the download and answers it up to the passive reply; its data connection.
    QTcpSocket* startPassive();
    // Answers TYPE, SIZE (with sizeReply) and REST, and waits for RETR.
    bool answerUpToRetrieve(const QByteArray& sizeReply);

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<ControlPeer> peer_;
    std::unique_ptr<DownloadRecord> record_;
    std::unique_ptr<DownloadState> dl_;
    std::unique_ptr<RecordingHost> host_;
    std::unique_ptr<engine::FtpDownload> ftp_;
};

void tst_FtpClient::init()
{
    useTestDownloadSettings();
    UsePASV = true;
    Retries = 1;
    dir_ = std::make_unique<QTemporaryDir>();
    peer_ = std::make_unique<ControlPeer>();
    record_ = std::make_unique<DownloadRecord>();
    dl_ = std::make_unique<DownloadState>();
    host_ = std::make_unique<RecordingHost>();
    ftp_ = std::make_unique<engine::FtpDownload>(*record_, *dl_, *host_);
    host_->ftp = ftp_.get();
    host_->dl = dl_.get();
}

void tst_FtpClient::cleanup()
{
    ftp_.reset();
    peer_.reset();
}

void tst_FtpClient::aimAt(const QString& credentials, const QString& path)
{
    const QString url
        = "ftp://" + credentials + "@127.0.0.1:" + QString::number(peer_->server.serverPort()) + "/" + path;
    record_->strURL = url;
    record_->strSaveTo = dir_->filePath("f.zip");
    record_->setParsedUrl(ParseURL(url, {}));
}

QTcpSocket* tst_FtpClient::startPassive()
{
    ftp_->start();
    if (!peer_->say(greetingToLoggedIn) || !peer_->awaitCommands(3) || !peer_->say(peer_->passiveReply()))
        return nullptr;
    return peer_->dataConnection();
}

bool tst_FtpClient::answerUpToRetrieve(const QByteArray& sizeReply)
{
    return peer_->say("200 Switching to Binary mode.\r\n" + sizeReply + "\r\n350 Restart position accepted.\r\n")
        && peer_->awaitCommands(7);
}

void tst_FtpClient::downloadsAndReportsInOrder()
{
    aimAt();
    QTcpSocket* data = startPassive();
    QVERIFY(data);
    QVERIFY(answerUpToRetrieve("213 1000"));
    // The size is the one SIZE gave, whatever the opening reply says.
    QVERIFY(peer_->say("150 Opening BINARY mode data connection for f.zip (99 bytes).\r\n"));
    QTRY_VERIFY_WITH_TIMEOUT(host_->log.contains("transfer started"), waitLimit);
    QCOMPARE(dl_->intFTPState, qint16(150));
    QCOMPARE(dl_->lngContentLength, qint64(1000));
    QVERIFY(dl_->blnPasvDone);
    data->write(QByteArray(1000, 'f'));
    data->disconnectFromHost();
    QVERIFY(peer_->say("226 Transfer complete.\r\n"));
    QTRY_VERIFY_WITH_TIMEOUT(host_->log.contains("complete"), waitLimit);

    QCOMPARE(peer_->commands, (QStringList{"USER anonymous", "PASS guest@example.com", "PASV", "TYPE I",
                                  "SIZE pub/f.zip", "REST 0", "RETR pub/f.zip"}));
    QCOMPARE(readWholeFile(record_->strSaveTo), QByteArray(1000, 'f'));
    QVERIFY(host_->writes > 0);
    QCOMPARE(host_->log,
        (QStringList{"connecting", "status Logging In...", "row Logging In...", "login started",
            "status Connected... Setting Up Transfer!", "row Connected", "logged in", "countdown",
            "resume ** Resume Supported **", "pause off", "status Waiting For File...", "size 1000",
            "status Downloading", "row Downloading", "pause on", "countdown off", "transfer started",
            "status Transfer Completed...", "complete"}));
    // The transcript has every line both ways, the password hidden.
    QVERIFY(dl_->strTranscript.contains("USER anonymous\r\n331 password please\r\nPASS ****\r\n230 in\r\n"));
    QVERIFY(!dl_->strTranscript.contains("guest@example.com"));
}

void tst_FtpClient::statusTexts_data()
{
    QTest::addColumn<QByteArray>("replies");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("row");
    QTest::addColumn<qint16>("state");
    QTest::addColumn<QStringList>("effects");

    const QByteArray toRestart = "200 ok\r\n213 1000\r\n";
    QTest::newRow("530") << QByteArray("220 hi\r\n331 pw\r\n530 Login incorrect.\r\n")
                         << "User anonymous can not log in." << " can not log in." << qint16(331)
                         << QStringList{"countdown off", "failed  can not log in."};
    QTest::newRow("550 after RETR") << toRestart + "350 ok\r\n550 Failed to open file.\r\n" << "File Not Found"
                                    << "File Not Found" << qint16(550) << QStringList{"countdown off", "file not found"};
    QTest::newRow("550 to PASV") << QByteArray() << "Connected... Setting Up Transfer!" << "Connected" << qint16(230)
                                 << QStringList{};
    // REST 0 refused: the file is still fetched, from its start.
    QTest::newRow("504") << toRestart + "504 no\r\n" << "Waiting For File..." << "Connected" << qint16(504)
                         << QStringList{"resume **RESUME NOT SUPPORTED**", "stall timer"};
    QTest::newRow("425") << toRestart + "350 ok\r\n425 Can't open data connection.\r\n"
                         << "Could Not Establish Data Connection" << "Could Not Establish Data Connection"
                         << qint16(425) << QStringList{};
    QTest::newRow("unknown code") << toRestart + "350 ok\r\n421 bye\r\n" << "Waiting For File..." << "Connected"
                                  << qint16(350) << QStringList{};
}

void tst_FtpClient::statusTexts()
{
    QFETCH(QByteArray, replies);
    QFETCH(QString, status);
    QFETCH(QString, row);
    QFETCH(qint16, state);
    QFETCH(QStringList, effects);
    aimAt();
    ftp_->start();
    const QByteArray tag = QTest::currentDataTag();
    if (tag == "530") {
        QVERIFY(peer_->say(replies));
    } else {
        QVERIFY(peer_->say(greetingToLoggedIn));
        QVERIFY(peer_->awaitCommands(3));
        QVERIFY(peer_->say(tag == "550 to PASV" ? QByteArray("550 no\r\n") : peer_->passiveReply() + replies));
    }
    QTRY_COMPARE_WITH_TIMEOUT(host_->status, status, waitLimit);
    QTRY_COMPARE_WITH_TIMEOUT(host_->rowStatus, row, waitLimit);
    QTRY_COMPARE_WITH_TIMEOUT(dl_->intFTPState, state, waitLimit);
    for (const QString& effect : effects)
        QVERIFY2(host_->log.contains(effect), qPrintable(effect));
}

void tst_FtpClient::restartPoints_data()
{
    QTest::addColumn<qint64>("fileSize");   // a resumed file; -1: a pause at pausedAt
    QTest::addColumn<qint64>("pausedAt");
    QTest::addColumn<QString>("rest");

    // A resume moves back by the rollback once. A 10,000-byte file resumed: position 10,001.
    QTest::newRow("resumed file") << qint64(10000) << qint64(0) << "REST 5905";
    QTest::newRow("short file cut at 0") << qint64(99) << qint64(0) << "REST 0";
    QTest::newRow("after a pause at 50,001") << qint64(-1) << qint64(50001) << "REST 45905";
}

void tst_FtpClient::restartPoints()
{
    QFETCH(qint64, fileSize);
    QFETCH(qint64, pausedAt);
    QFETCH(QString, rest);
    aimAt();
    if (fileSize >= 0) {
        QVERIFY(makeTestFile(record_->strSaveTo, fileSize, 3));
        dl_->intExistAction = -1;
        ftp_->start();
    } else {
        dl_->lngSegStart[0] = pausedAt - 1;
        dl_->lngSegPos[0] = pausedAt;
        ftp_->resume();
    }
    QVERIFY(peer_->say(greetingToLoggedIn));
    QVERIFY(peer_->awaitCommands(3));
    QVERIFY(peer_->say(peer_->passiveReply() + "200 ok\r\n213 100000\r\n"));
    QVERIFY(peer_->awaitCommands(6));
    QCOMPARE(peer_->commands.filter("REST"), QStringList{rest});
    const qint64 offset = rest.mid(5).toLongLong();
    QCOMPARE(dl_->lngSegStart[0], offset);
    QCOMPARE(dl_->lngSegPos[0], offset + 1);
    QVERIFY(host_->log.contains("pause off"));
}

void tst_FtpClient::endOfTransfer_data()
{
    QTest::addColumn<QByteArray>("sizeReply");
    QTest::addColumn<QByteArray>("opening");
    QTest::addColumn<int>("sent");
    QTest::addColumn<QByteArray>("end");
    QTest::addColumn<bool>("endFirst");   // the end reply comes before the data connection ends
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<qint64>("size");

    const QByteArray noSize = "502 SIZE not implemented.";
    const QByteArray sized = "150 Opening BINARY mode data connection for f.zip (1000 bytes).";
    const QByteArray unsized = "125 Data connection already open. Transfer starting.";
    const QByteArray done = "226 Transfer complete.";
    const QString shortText = "status The server ended the transfer before the whole file came";
    QTest::newRow("226, whole") << noSize << sized << 1000 << done << false << "complete" << qint64(1000);
    QTest::newRow("226, short") << noSize << sized << 999 << done << false << shortText << qint64(0);
    QTest::newRow("226 before the data ends") << noSize << sized << 1000 << done << true << "complete" << qint64(1000);
    QTest::newRow("426, whole") << noSize << sized << 1000 << QByteArray("426 Failure writing.") << false << "complete"
                                << qint64(1000);
    QTest::newRow("426, short") << noSize << sized << 500 << QByteArray("426 Connection closed; transfer aborted.")
                                << false << shortText << qint64(0);
    QTest::newRow("no size, 226") << noSize << unsized << 777 << done << false << "complete" << qint64(777);
    QTest::newRow("no size, 426") << noSize << unsized << 777 << QByteArray("426 aborted") << false << "reconnecting"
                                  << qint64(0);
    // SIZE names the size: an opening reply that says less, or nothing, cuts nothing off.
    QTest::newRow("SIZE, opening says less") << QByteArray("213 2000") << sized << 1000 << done << false << shortText
                                             << qint64(0);
    QTest::newRow("SIZE, whole") << QByteArray("213 2000") << unsized << 2000 << done << true << "complete"
                                 << qint64(2000);
}

void tst_FtpClient::endOfTransfer()
{
    QFETCH(QByteArray, sizeReply);
    QFETCH(QByteArray, opening);
    QFETCH(int, sent);
    QFETCH(QByteArray, end);
    QFETCH(bool, endFirst);
    QFETCH(QString, outcome);
    QFETCH(qint64, size);
    aimAt();
    QTcpSocket* data = startPassive();
    QVERIFY(data);
    QVERIFY(answerUpToRetrieve(sizeReply));
    QVERIFY(peer_->say(opening + "\r\n"));
    QTRY_VERIFY_WITH_TIMEOUT(host_->log.contains("transfer started"), waitLimit);
    data->write(QByteArray(sent, 'd'));
    QVERIFY(data->waitForBytesWritten(waitLimit) || data->bytesToWrite() == 0);
    QTRY_COMPARE_WITH_TIMEOUT(dl_->receivedBytes(), qint64(sent), waitLimit);
    if (endFirst) {
        QVERIFY(peer_->say(end + "\r\n"));
        // Nothing is decided while data may still come.
        QTest::qWait(100);
        QVERIFY(!host_->log.contains("complete") && host_->log.filter("before the whole file").isEmpty());
        data->disconnectFromHost();
    } else {
        data->disconnectFromHost();
        QTest::qWait(50);
        QVERIFY(peer_->say(end + "\r\n"));
    }
    QTRY_VERIFY_WITH_TIMEOUT(host_->log.contains(outcome), waitLimit);
    if (outcome == "complete")
        QCOMPARE(dl_->lngContentLength, size);
    QCOMPARE(host_->log.contains("status Transfer Completed..."), end.startsWith("226"));
}

void tst_FtpClient::secondPassiveReplyIsRefused()
{
    aimAt();
    ftp_->start();
    QVERIFY(peer_->say(greetingToLoggedIn));
    QVERIFY(peer_->awaitCommands(3));
    QVERIFY(peer_->say(peer_->passiveReply() + peer_->passiveReply()));
    QTRY_VERIFY_WITH_TIMEOUT(!host_->log.filter("refuse passive").isEmpty(), waitLimit);
    QCOMPARE(host_->log.filter("refuse passive"),
        QStringList{"refuse passive FTP Server could not build PASV Mode data connection!  Try Non-PASV mode!"});
    // The control connection is closed.
    QTRY_COMPARE_WITH_TIMEOUT(peer_->socket->state(), QAbstractSocket::UnconnectedState, waitLimit);
}

void tst_FtpClient::overlongReplyEndsTheLogin()
{
    aimAt();
    ftp_->start();
    QByteArray endless = "220-Welcome\r\n";
    for (int i = 0; i < 70; ++i)
        endless += "220-" + QByteArray(1000, 'x') + "\r\n";
    QVERIFY(peer_->say(endless));
    QTRY_COMPARE_WITH_TIMEOUT(host_->status, QStringLiteral("The server sent a reply line that never ends."), waitLimit);
    QVERIFY(peer_->commands.isEmpty());
    // The next login starts clean.
    QTRY_COMPARE_WITH_TIMEOUT(peer_->connections, 2, waitLimit);
    QVERIFY(peer_->say("220 ready\r\n"));
    QVERIFY(peer_->awaitCommands(1));
    QCOMPARE(peer_->commands, QStringList{"USER anonymous"});
}

void tst_FtpClient::repliesOfAnEndedLoginAreDropped()
{
    // A short transfer ends the login; a reply that came in the same chunk belongs to the old
    // connection and must not be answered.
    aimAt();
    QTcpSocket* data = startPassive();
    QVERIFY(data);
    QVERIFY(answerUpToRetrieve("213 10"));
    QVERIFY(peer_->say("150 go (10 bytes)\r\n"));
    QTRY_VERIFY_WITH_TIMEOUT(host_->log.contains("transfer started"), waitLimit);
    data->disconnectFromHost();
    QTest::qWait(50);
    QVERIFY(peer_->say("226 done\r\n220 stale\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(host_->status, QStringLiteral("The server ended the transfer before the whole file came"),
        waitLimit);
    QTest::qWait(100);
    QCOMPARE(peer_->commands.size(), 7);
}

void tst_FtpClient::urlPartsAreDecodedAndChecked()
{
    aimAt("us%40er:p%3Ass", "pub/a%20b.zip");
    ftp_->start();
    QVERIFY(peer_->say(greetingToLoggedIn));
    QVERIFY(peer_->awaitCommands(3));
    QVERIFY(peer_->say(peer_->passiveReply() + "200 ok\r\n213 5\r\n350 ok\r\n"));
    QVERIFY(peer_->awaitCommands(7));
    QCOMPARE(peer_->commands, (QStringList{"USER us@er", "PASS p:ss", "PASV", "TYPE I", "SIZE pub/a b.zip", "REST 0",
                                  "RETR pub/a b.zip"}));
    QVERIFY(!dl_->strTranscript.contains("p:ss"));
    QVERIFY(dl_->strTranscript.contains("PASS ****\r\n"));

    // A line break in the path would make a command of its own: it names no file.
    cleanup();
    init();
    aimAt("anonymous:x", "pub/a%0D%0ADELE%20b");
    ftp_->start();
    QVERIFY(peer_->say(greetingToLoggedIn));
    QVERIFY(peer_->awaitCommands(3));
    QVERIFY(peer_->say(peer_->passiveReply() + "200 ok\r\n"));
    QTRY_VERIFY_WITH_TIMEOUT(host_->log.contains("file not found"), waitLimit);
    QCOMPARE(host_->status, QStringLiteral("File Not Found"));
    QTest::qWait(100);
    QCOMPARE(peer_->commands, (QStringList{"USER anonymous", "PASS x", "PASV", "TYPE I"}));
}

QUENMAR_TEST_MAIN(tst_FtpClient)
#include "tst_ftpclient.moc"
