// The one FTP login and transfer sequence, driven reply by reply with a recording host: which
// command follows which reply, and what the host is told in between.

#include "platform/ftpengine/ftpsequence.h"
#include "tests/support/testenvironment.h"

#include <QtTest>

#include <functional>

using namespace platform::ftpengine;

namespace {

// Uses the view's explicit length, so bytes need no terminating NUL.
QString text(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// Records every call, one line each; commands as "> LINE". Answers as it is told.
class RecordingHost : public FtpSequenceHost {
public:
    // chopped(2) drops the CR LF that ends each sent line, so the log reads "> USER bob".
    void send(const std::string& line) override { log << "> " + text(line).chopped(2); }
    void unsendable(FtpCommand, std::string_view verb) override { log << "unsendable " + text(verb); }
    void refused(FtpCommand, const FtpReply& reply) override { log << "refused " + QString::number(reply.code); }
    void greeted() override { log << "greeted"; }
    void passwordAsked() override { log << "password asked"; }
    // Per the loginQuestions rows, nullopt leaves the login waiting with "account?" last, while an
    // empty string ends it with "login refused 332".
    std::optional<std::string> accountNeeded() override
    {
        log << "account?";
        return account;
    }
    // std::exchange hands the retry password out once; a second 530 then finds nullopt, and the
    // login is refused.
    std::optional<std::string> passwordRetry() override
    {
        log << "password again?";
        return std::exchange(retryPassword, std::nullopt);
    }
    // onLoggedIn lets a test start a transfer from inside this call, the moment the login
    // completes.
    void loggedIn() override
    {
        log << "logged in";
        if (onLoggedIn)
            onLoggedIn();
    }
    void loginRefused(const FtpReply& reply) override { log << "login refused " + QString::number(reply.code); }
    // nullopt stands for no port to listen on, which ends the transfer with "no data connection"
    // before any PORT.
    std::optional<SocketAddress> listenForData() override
    {
        log << "listen";
        return listenAddress;
    }
    // named is present when the passive reply carries an address; after EPSV only the port is
    // logged.
    void connectData(std::uint16_t port, const std::optional<SocketAddress>& named) override
    {
        log << "connect " + QString::number(port) + (named ? " named " + text(named->hostText()) : QString());
    }
    void passiveRepeated(const FtpReply&) override { log << "passive repeated"; }
    void dataConnectionFailed(const FtpReply* reply) override
    {
        log << "no data connection" + (reply ? " " + QString::number(reply->code) : QString());
    }
    void dataConnectionReady() override { log << "ready"; }
    void sizeKnown(std::optional<std::int64_t> size) override
    {
        log << "size " + (size ? QString::number(*size) : QStringLiteral("unknown"));
    }
    // nullopt sends no REST at all, while 0 still sends "REST 0".
    std::optional<std::int64_t> restartOffset() override { return offset; }
    void restartAccepted() override { log << "restart accepted"; }
    void restartRefused(const FtpReply& reply) override { log << "restart refused " + QString::number(reply.code); }
    // Logs "prepare" and answers with prepared, which every test here leaves true.
    bool readyForTransfer() override
    {
        log << "prepare";
        return prepared;
    }
    void transferRequested() override { log << "requested"; }
    void transferRefused(const FtpReply& reply) override { log << "transfer refused " + QString::number(reply.code); }
    void transferOpening(const FtpReply& reply) override { log << "opening " + QString::number(reply.code); }
    void transferEnded(const FtpReply& reply, bool opened) override
    {
        log << "ended " + QString::number(reply.code) + (opened ? "" : " without data");
    }

    // Keeps only the command lines, with their "> " removed.
    QStringList sent() const
    {
        QStringList commands;
        for (const QString& line : log)
            if (line.startsWith("> "))
                commands << line.mid(2);
        return commands;
    }

    QStringList log;
    std::optional<std::string> account;
    std::optional<std::string> retryPassword;
    // Port 3078 = 12 * 256 + 6, giving "PORT 10,0,0,5,12,6" in the active rows.
    std::optional<SocketAddress> listenAddress = SocketAddress::fromText("10.0.0.5", 3078);
    std::optional<std::int64_t> offset = 0;
    bool prepared = true;
    std::function<void()> onLoggedIn;
};

FtpTransferRequest transferOf(std::string verb, std::string argument = {}, bool passive = true)
{
    FtpTransferRequest request;
    request.verb = std::move(verb);
    request.argument = std::move(argument);
    request.passive = passive;
    return request;
}

// The download engine's way: TYPE I and SIZE with the data connection, REST always.
FtpTransferRequest download(bool passive = true)
{
    // The argument is sent as-is after RETR and SIZE, so commands read "RETR pub/f.zip".
    FtpTransferRequest request = transferOf("RETR", "pub/f.zip", passive);
    request.type = "I";
    request.askSize = true;
    return request;
}

} // namespace

// Drives FtpSequence with canned replies and compares what it sends and tells its host against an
// expected log.
class tst_FtpSequence : public QObject {
    Q_OBJECT

private slots:
    void init();

    void downloadsInTheOrderOfTheReplies_data();
    void downloadsInTheOrderOfTheReplies();
    void sessionTransferAsksOnlyWhatItNeeds();
    void extendedCommands_data();
    void extendedCommands();
    void dataConnectionProblems_data();
    void dataConnectionProblems();
    void restartRefused_data();
    void restartRefused();
    void transferEnds_data();
    void transferEnds();
    void loginQuestions_data();
    void loginQuestions();
    void unsendableArgumentsStopIt();
    void hostThatBeginsAnewEndsTheReply();

private:
    // Feeds each reply (CR LF added) to the sequence.
    void feed(const QStringList& replies);

    // init replaces both, building sequence_ on *host_, so each test and each data row starts with
    // a fresh pair.
    std::unique_ptr<RecordingHost> host_;
    std::unique_ptr<FtpSequence> sequence_;
};

void tst_FtpSequence::init()
{
    host_ = std::make_unique<RecordingHost>();
    sequence_ = std::make_unique<FtpSequence>(*host_);
}

// A multi-line reply such as "220-Welcome\r\n220 ready" is fed as one string, and the assembler
// hands it on as one reply. Only complete replies reach received.
void tst_FtpSequence::feed(const QStringList& replies)
{
    FtpReplyAssembler assembler;
    for (const QString& reply : replies) {
        std::vector<FtpReply> done;
        assembler.feed((reply + "\r\n").toStdString(), done);
        for (const FtpReply& whole : done)
            sequence_->received(whole);
    }
}

void tst_FtpSequence::downloadsInTheOrderOfTheReplies_data()
{
    QTest::addColumn<bool>("passive");
    QTest::addColumn<QStringList>("replies");
    QTest::addColumn<QStringList>("log");

    // The replies to USER and PASS, with the log they are expected to produce.
    const QStringList login{"220 ready", "331 password please", "230 in"};
    const QStringList loginLog{"greeted", "> USER bob", "password asked", "> PASS secret", "logged in"};
    QTest::newRow("passive") << true
                             << login + QStringList{"227 Entering Passive Mode (10,9,8,7,19,137).", "200 Binary",
                                    "213 123456", "350 Restarting at 0.", "150 Opening (99 bytes)."}
                             << loginLog + QStringList{"> PASV", "connect 5001 named 10.9.8.7", "> TYPE I", "ready",
                                    "> SIZE pub/f.zip", "size 123456", "> REST 0", "restart accepted", "prepare",
                                    "> RETR pub/f.zip", "requested", "opening 150"};
    // PORT and TYPE go out together; the first 200 of the two moves on, once.
    QTest::newRow("active") << false
                            << login + QStringList{"200 PORT ok", "200 TYPE ok", "502 SIZE not implemented.",
                                   "350 ok", "125 Transfer starting."}
                            << loginLog + QStringList{"listen", "> PORT 10,0,0,5,12,6", "> TYPE I", "ready",
                                   "> SIZE pub/f.zip", "size unknown", "> REST 0", "restart accepted", "prepare",
                                   "> RETR pub/f.zip", "requested", "opening 125"};
    // A refused PORT alone does not stop it: the TYPE's 200 moves on, and the transfer shows.
    QTest::newRow("active, PORT refused") << false
                                          << login + QStringList{"500 PORT refused", "200 TYPE ok", "213 5"}
                                          << loginLog + QStringList{"listen", "> PORT 10,0,0,5,12,6", "> TYPE I",
                                                 "refused 500", "ready", "> SIZE pub/f.zip", "size 5", "> REST 0"};
    // A login without a password and a multi-line greeting.
    QTest::newRow("no password") << true
                                            << QStringList{"220-Welcome\r\n220 ready", "230 in", "227 (127,0,0,1,4,1)",
                                                   "200 ok", "213 1"}
                                            << QStringList{"greeted", "> USER bob", "logged in", "> PASV",
                                                   "connect 1025 named 127.0.0.1", "> TYPE I", "ready",
                                                   "> SIZE pub/f.zip", "size 1", "> REST 0"};
}

void tst_FtpSequence::downloadsInTheOrderOfTheReplies()
{
    QFETCH(bool, passive);
    QFETCH(QStringList, replies);
    QFETCH(QStringList, log);
    // The transfer begins from inside loggedIn, so the replies after 230 drive it.
    host_->onLoggedIn = [&] { sequence_->transfer(download(passive)); };
    sequence_->login({"bob", "secret"});
    feed(replies);
    QCOMPARE(host_->log, log);
}

void tst_FtpSequence::sessionTransferAsksOnlyWhatItNeeds()
{
    // The FTP client's session sets its type and asks sizes itself, and restarts only past 0.
    host_->offset = std::nullopt;
    // An empty login sends "USER anonymous" and a bare "PASS".
    sequence_->login({});
    feed({"220 hi", "331 pw", "230 in"});
    QVERIFY(sequence_->isLoggedIn());
    // No type and no size are asked for, and offset is nullopt, so only PASV and STOR go out.
    sequence_->transfer(transferOf("STOR", "up.bin"));
    feed({"227 (127,0,0,1,4,1)", "150 go"});
    QVERIFY(sequence_->isTransferOpen());
    // The data end comes before the 226, so the 226 ends the transfer at once.
    sequence_->dataEnded();
    feed({"226 done"});
    QVERIFY(sequence_->isTransferEnded());
    QCOMPARE(host_->sent(), (QStringList{"USER anonymous", "PASS", "PASV", "STOR up.bin"}));
    QCOMPARE(host_->log.last(), QStringLiteral("ended 226"));

    // The next transfer of the same login, on an empty folder the server answers at once.
    host_->log.clear();
    // Active LIST: a 226 with no preceding 1xx ends it as "without data".
    sequence_->transfer(transferOf("LIST", {}, false));
    feed({"200 PORT ok", "226 nothing"});
    QCOMPARE(host_->log, (QStringList{"listen", "> PORT 10,0,0,5,12,6", "ready", "prepare", "> LIST", "requested",
                             "ended 226 without data"}));
}

void tst_FtpSequence::extendedCommands_data()
{
    QTest::addColumn<bool>("passive");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("log");
    // 229 gives only the port (6446), so the connection is made with no named address.
    QTest::newRow("EPSV") << true << "229 Entering Extended Passive Mode (|||6446|)"
                          << QStringList{"> EPSV", "connect 6446", "> TYPE I"};
    // EPRT names protocol 2 (IPv6), the listen address ::1 and port 3100.
    QTest::newRow("EPRT") << false << "200 EPRT ok"
                          << QStringList{"listen", "> EPRT |2|::1|3100|", "> TYPE I", "ready", "> SIZE pub/f.zip"};
}

void tst_FtpSequence::extendedCommands()
{
    QFETCH(bool, passive);
    QFETCH(QString, reply);
    QFETCH(QStringList, log);
    // An IPv6 listen address, as EPRT reports it.
    host_->listenAddress = SocketAddress::fromText("::1", 3100);
    sequence_->login({});
    feed({"220 hi", "230 in"});
    host_->log.clear();
    FtpTransferRequest request = download(passive);
    // extended makes the sequence send EPSV or EPRT instead of PASV or PORT.
    request.extended = true;
    sequence_->transfer(request);
    feed({reply});
    QCOMPARE(host_->log, log);
}

void tst_FtpSequence::dataConnectionProblems_data()
{
    QTest::addColumn<bool>("passive");
    QTest::addColumn<bool>("portFree");
    QTest::addColumn<QStringList>("replies");
    QTest::addColumn<QStringList>("log");

    // No listen address and no replies: nothing is sent, and the data connection fails without a
    // reply code.
    QTest::newRow("no port to listen on") << false << false << QStringList{}
                                          << QStringList{"listen", "no data connection"};
    // The 227 holds only five numbers, so no address and port can be read from it.
    QTest::newRow("227 without a port") << true << true << QStringList{"227 Entering Passive Mode (127,0,1,19,137)."}
                                        << QStringList{"> PASV", "no data connection 227"};
    // A second 227 arrives after the data connection was already set up and is reported as
    // repeated.
    QTest::newRow("second 227") << true << true << QStringList{"227 (10,9,8,7,4,1)", "227 (10,9,8,7,4,2)"}
                                << QStringList{"> PASV", "connect 1025 named 10.9.8.7", "> TYPE I",
                                       "passive repeated"};
    QTest::newRow("PASV refused") << true << true << QStringList{"502 no passive"}
                                  << QStringList{"> PASV", "refused 502"};
    // A 425 before any 1xx opening ends the transfer as a data connection failure.
    QTest::newRow("425 to RETR") << true << true
                                 << QStringList{"227 (127,0,0,1,4,1)", "200 ok", "213 1", "350 ok", "425 no"}
                                 << QStringList{"> PASV", "connect 1025 named 127.0.0.1", "> TYPE I", "ready",
                                        "> SIZE pub/f.zip", "size 1", "> REST 0", "restart accepted", "prepare",
                                        "> RETR pub/f.zip", "requested", "no data connection 425"};
    // A 425 after the 150 opening is still reported as a data connection failure.
    QTest::newRow("425 after the opening") << true << true
                                           << QStringList{"227 (127,0,0,1,4,1)", "200 ok", "213 1", "350 ok",
                                                  "150 go", "425 gone"}
                                           << QStringList{"> PASV", "connect 1025 named 127.0.0.1", "> TYPE I",
                                                  "ready", "> SIZE pub/f.zip", "size 1", "> REST 0",
                                                  "restart accepted", "prepare", "> RETR pub/f.zip", "requested",
                                                  "opening 150", "no data connection 425"};
}

void tst_FtpSequence::dataConnectionProblems()
{
    QFETCH(bool, passive);
    QFETCH(bool, portFree);
    QFETCH(QStringList, replies);
    QFETCH(QStringList, log);
    if (!portFree)
        host_->listenAddress.reset();
    sequence_->login({});
    feed({"220 hi", "230 in"});
    host_->log.clear();
    sequence_->transfer(download(passive));
    feed(replies);
    QCOMPARE(host_->log, log);
}

void tst_FtpSequence::restartRefused_data()
{
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("retrieves");
    // A refused REST 0 still lets RETR go out, since a transfer from byte 0 needs no restart. A
    // refused REST 5000 stops the sequence before RETR.
    QTest::newRow("504 to REST 0") << qint64(0) << "504 Command not implemented for that parameter." << true;
    QTest::newRow("502 to REST 0") << qint64(0) << "502 REST not implemented." << true;
    QTest::newRow("504 to REST 5000") << qint64(5000) << "504 no" << false;
}

void tst_FtpSequence::restartRefused()
{
    QFETCH(qint64, offset);
    QFETCH(QString, answer);
    QFETCH(bool, retrieves);
    host_->offset = offset;
    sequence_->login({});
    feed({"220 hi", "230 in"});
    sequence_->transfer(download(false));
    // These answer PORT, TYPE, SIZE and REST in turn; the 150 matters only if RETR was sent.
    feed({"200 PORT ok", "200 TYPE ok", "213 10", answer, "150 go"});
    // answer.left(3) is the reply code, for example "504".
    QVERIFY(host_->log.contains("restart refused " + answer.left(3)));
    QCOMPARE(host_->sent().contains("RETR pub/f.zip"), retrieves);
    QCOMPARE(host_->log.contains("opening 150"), retrieves);
    QCOMPARE(sequence_->isStopped(), !retrieves);
}

void tst_FtpSequence::transferEnds_data()
{
    QTest::addColumn<QStringList>("replies");
    QTest::addColumn<bool>("dataEndsFirst");
    QTest::addColumn<QString>("outcome");

    QTest::newRow("226 after the data") << QStringList{"150 go", "226 done"} << true << "ended 226";
    QTest::newRow("226 before the data ends") << QStringList{"150 go", "226 done"} << false << "ended 226";
    QTest::newRow("426") << QStringList{"150 go", "426 aborted"} << true << "ended 426";
    QTest::newRow("550 before any data") << QStringList{"550 Failed to open file."} << true << "transfer refused 550";
    QTest::newRow("450 before any data") << QStringList{"450 busy"} << true << "transfer refused 450";
    QTest::newRow("226 without an opening") << QStringList{"226 empty"} << true << "ended 226 without data";
}

void tst_FtpSequence::transferEnds()
{
    QFETCH(QStringList, replies);
    QFETCH(bool, dataEndsFirst);
    QFETCH(QString, outcome);
    // No REST is sent, so after "200 PORT ok" the RETR follows at once.
    host_->offset = std::nullopt;
    sequence_->login({});
    feed({"220 hi", "230 in"});
    sequence_->transfer(transferOf("RETR", "f", false));
    feed({"200 PORT ok"});
    // Stands in for the data connection opening before the control replies arrive.
    sequence_->dataOpened();
    if (dataEndsFirst)
        sequence_->dataEnded();
    host_->log.clear();
    feed(replies);
    if (!dataEndsFirst) {
        // Nothing is decided while data may still come.
        QVERIFY(host_->log.filter("ended").isEmpty());
        sequence_->dataEnded();
    }
    QCOMPARE(host_->log.last(), outcome);
    // Whatever the order, exactly one ending or refusal is reported.
    QCOMPARE(host_->log.filter(QRegularExpression("^(ended|transfer refused)")).size(), 1);
}

void tst_FtpSequence::loginQuestions_data()
{
    QTest::addColumn<QStringList>("replies");
    QTest::addColumn<QString>("account");   // "-": none
    QTest::addColumn<QString>("retry");     // "-": none
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("last");

    const QStringList upToPass{"220 hi", "331 pw"};
    // After 332 the host's account is sent with ACCT, and the following 230 completes the login.
    QTest::newRow("account given") << upToPass + QStringList{"332 account", "230 in"} << "dept-7" << "-"
                                   << QStringList{"USER bob", "PASS wrong", "ACCT dept-7"} << "logged in";
    QTest::newRow("account refused to give") << upToPass + QStringList{"332 account"} << "" << "-"
                                             << QStringList{"USER bob", "PASS wrong"} << "login refused 332";
    QTest::newRow("no account to give: waits") << upToPass + QStringList{"332 account"} << "-" << "-"
                                               << QStringList{"USER bob", "PASS wrong"} << "account?";
    // After 530 to PASS, the retry password restarts the login with USER and PASS.
    QTest::newRow("password again") << upToPass + QStringList{"530 Login incorrect", "331 pw", "230 in"} << "-"
                                    << "right" << QStringList{"USER bob", "PASS wrong", "USER bob", "PASS right"}
                                    << "logged in";
    QTest::newRow("no password again") << upToPass + QStringList{"530 Login incorrect"} << "-" << "-"
                                       << QStringList{"USER bob", "PASS wrong"} << "login refused 530";
    // A retry password is not used after a 530 to USER; only a refused PASS asks for one.
    QTest::newRow("530 to USER") << QStringList{"220 hi", "530 not you"} << "-" << "right"
                                 << QStringList{"USER bob"} << "login refused 530";
    QTest::newRow("5xx to PASS") << upToPass + QStringList{"500 no"} << "-" << "-"
                                 << QStringList{"USER bob", "PASS wrong"} << "login refused 500";
    // A 4xx to USER is a plain refusal, not a refused login.
    QTest::newRow("4xx to USER") << QStringList{"220 hi", "421 busy"} << "-" << "-" << QStringList{"USER bob"}
                                 << "refused 421";
    // A 1xx greeting is waited out; the 421 after it is refused before USER is sent.
    QTest::newRow("greeting refused") << QStringList{"120 soon", "421 busy"} << "-" << "-" << QStringList{}
                                      << "refused 421";
    // A 530 to PASV after login counts as a refused login.
    QTest::newRow("530 to PASV") << upToPass + QStringList{"230 in", "530 Please login"} << "-" << "-"
                                 << QStringList{"USER bob", "PASS wrong", "PASV"} << "login refused 530";
}

void tst_FtpSequence::loginQuestions()
{
    QFETCH(QStringList, replies);
    QFETCH(QString, account);
    QFETCH(QString, retry);
    QFETCH(QStringList, sent);
    QFETCH(QString, last);
    if (account != "-")
        host_->account = account.toStdString();
    if (retry != "-")
        host_->retryPassword = retry.toStdString();
    // Only the "530 to PASV" row starts a transfer, so that PASV goes out after 230.
    host_->onLoggedIn = [&] {
        if (QTest::currentDataTag() == QLatin1String("530 to PASV"))
            sequence_->transfer(transferOf("RETR", "f"));
    };
    sequence_->login({"bob", "wrong"});
    feed(replies);
    QCOMPARE(host_->sent(), sent);
    QCOMPARE(host_->log.last(), last);
}

void tst_FtpSequence::unsendableArgumentsStopIt()
{
    // A CR LF inside the user name would end the line early and start another command, so nothing
    // is sent and the sequence stops.
    sequence_->login({"bob\r\nDELE x", "pw"});
    feed({"220 hi"});
    QVERIFY(host_->sent().isEmpty());
    QCOMPARE(host_->log.last(), QStringLiteral("unsendable USER"));
    QVERIFY(sequence_->isStopped());

    // A fresh host and sequence for the second half.
    init();
    sequence_->login({});
    feed({"220 hi", "230 in"});
    FtpTransferRequest request = download();
    request.argument = "a\r\nDELE b";
    sequence_->transfer(request);
    // PASV and TYPE go out, but the SIZE argument holds CR LF, so it is not sent and the host
    // hears "unsendable SIZE".
    feed({"227 (127,0,0,1,4,1)", "200 ok", "350 ok"});
    QCOMPARE(host_->sent(), (QStringList{"USER anonymous", "PASV", "TYPE I"}));
    QCOMPARE(host_->log.last(), QStringLiteral("unsendable SIZE"));
}

void tst_FtpSequence::hostThatBeginsAnewEndsTheReply()
{
    // A host that logs in again from inside a call (a refused transfer makes the download log in
    // anew) has the old reply go no further.
    struct Relogin : RecordingHost {
        // Set after construction, since the sequence needs the host first.
        FtpSequence* sequence = nullptr;
        // Starts a new login from inside the old transfer's call, then still answers true.
        bool readyForTransfer() override
        {
            RecordingHost::readyForTransfer();
            sequence->login({});
            return true;
        }
    } relogin;
    FtpSequence sequence(relogin);
    relogin.sequence = &sequence;
    relogin.offset = std::nullopt;
    relogin.onLoggedIn = [&] { sequence.transfer(transferOf("RETR", "f")); };
    sequence.login({});
    FtpReplyAssembler assembler;
    std::vector<FtpReply> replies;
    // Three replies fed at once: greeting, login and 227. The 227 leads to readyForTransfer, which
    // logs in anew.
    assembler.feed("220 hi\r\n230 in\r\n227 (127,0,0,1,4,1)\r\n", replies);
    for (const FtpReply& reply : replies)
        sequence.received(reply);
    // RETR never goes out: the old 227 stops after the new login begins, and the new USER waits
    // for a greeting.
    QCOMPARE(relogin.sent(), (QStringList{"USER anonymous", "PASV"}));
    // The new login has reset the logged-in state.
    QVERIFY(!sequence.isLoggedIn());
    std::vector<FtpReply> greeting;
    assembler.feed("220 again\r\n", greeting);
    // Only the fresh 220 lets the new login send its USER.
    sequence.received(greeting.front());
    QCOMPARE(relogin.sent().last(), QStringLiteral("USER anonymous"));
}

QUENMAR_TEST_MAIN(tst_FtpSequence)
#include "tst_ftpsequence.moc"
