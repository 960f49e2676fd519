// The protocol core against a scripted server: login questions, a foreign passive address,
// silence, drops, line breaks in names and a reply line that never ends.

#include "platform/ftpengine/ftpsession.h"
#include "tests/support/scriptedftpserver.h"
#include "tests/peers/testfiles.h"
#include "tests/support/testenvironment.h"
#include "tests/support/wholefile.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace platform::ftpengine;

namespace {

// Stands in for the user side of a session: it records each callback the session makes so the
// checks can read them afterwards, and it answers the session's account and password questions
// from fields a test sets before calling open.
class RecordingHost : public SessionHost {
public:
    // States are appended in the order reported, so states.back() is the last state the session
    // entered.
    void stateChanged(int state) override { states.push_back(state); }
    void logLine(const std::string& line) override { log.push_back(line); }
    void serverFolderChanged(const std::string&) override {}
    void serverFolderUnknown(const std::string& why) override { folderUnknownWhy = why; }
    // Only the latest total and done survive; the download checks compare lastTotal with the size
    // the session settled on.
    void transferProgress(const std::string&, const std::string&, std::int64_t total, std::int64_t done) override
    {
        lastTotal = total;
        lastDone = done;
    }
    // Entries from every call are appended, so several listing batches add up in one vector.
    void listingEntries(std::vector<ListingEntry> entries) override
    {
        for (ListingEntry& entry : entries)
            listed.push_back(std::move(entry));
    }
    void receivingFile(const std::string&) override {}
    void sendingFile(const std::string&) override {}
    void scanningFolder(const std::string&) override {}
    // Joins both names and the reason with '|', so a skip with an empty second name reads
    // "/linked||" followed by the number, and the whole vector can be compared in one step.
    void fileSkipped(const std::string& first, const std::string& second, std::uint32_t reason) override
    {
        skipped.push_back(first + "|" + second + "|" + std::to_string(reason));
    }
    void disconnected() override { ++disconnects; }
    // Always agrees to replace, so a download over an existing local file goes ahead without a
    // question.
    std::optional<bool> replaceLocalFile(const std::string&) override { return true; }
    // Counts each question, so a check can prove the session asked exactly once, and hands back
    // whatever account the test stored.
    std::optional<std::string> accountNeeded() override
    {
        ++accountQuestions;
        return account;
    }
    // Counts each question and returns retryPassword, which stays default-constructed unless a
    // test assigns it.
    std::optional<std::string> passwordRetry() override
    {
        ++passwordQuestions;
        return retryPassword;
    }

    // Substring search over all recorded lines, so the text may appear anywhere inside a logged
    // line.
    bool logged(const std::string& text) const
    {
        return std::any_of(log.begin(), log.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

    std::vector<int> states;
    std::vector<std::string> log;
    std::vector<ListingEntry> listed;
    std::string folderUnknownWhy;
    std::vector<std::string> skipped;
    // -1 in both means no progress was reported.
    std::int64_t lastTotal = -1;
    std::int64_t lastDone = -1;
    int disconnects = 0;
    int accountQuestions = 0;
    std::string account;
    int passwordQuestions = 0;
    std::string retryPassword;
};

// Bundles one scripted server with the host, abort signal and session. Members are built in
// declaration order, so host and abort exist before session, which takes references to them.
struct Fixture {
    explicit Fixture(ScriptedFtpServer::Script script) : server(std::move(script)) {}

    // Logs in to the scripted server on loopback as bob with the password "wrong" and the same
    // limit for all three timeouts; the short limits passed by the timeout checks (500 or 700 ms)
    // keep those checks quick.
    CallOutcome open(int timeoutMs = 5000)
    {
        LoginSettings settings;
        settings.host = "127.0.0.1";
        settings.port = std::uint16_t(server.port());
        settings.user = "bob";
        settings.password = "wrong";
        settings.timeouts = {timeoutMs, timeoutMs, timeoutMs};
        // perform runs the operation under the given engine state and returns its CallOutcome; a
        // code of 0 is success throughout these checks.
        return session.perform(engineBusy, [&] { session.open(settings); });
    }
    // Every later operation runs under engineSendingCommand, the state used for commands after
    // login.
    CallOutcome call(const std::function<void()>& operation) { return session.perform(engineSendingCommand, operation); }

    ScriptedFtpServer server;
    RecordingHost host;
    AbortSignal abort;
    FtpSession session {host, abort};
};

} // namespace

class tst_FtpSessionScripted : public QObject {
    Q_OBJECT

private slots:
    void accountQuestion();
    void passwordRetry();
    void emptyPasswordAnswerGivesUp();
    void passiveDataGoesToTheControlPeer();
    void activeDataArrivingAfterTheEndReply();
    void silentServerTimesOut();
    void dropDuringListing();
    void lineBreakInNameIsNotSent();
    void replyLineThatNeverEnds();
    void dataThatStopsTimesOut();
    void downloadSizeFromSize_data();
    void downloadSizeFromSize();
    void hostileServersEndTheCall_data();
    void hostileServersEndTheCall();
    void folderDownloadSkipsWhatCannotBeWritten();
};

// After PASS the server asks for an account with 332; the session must ask the host once, send
// exactly "ACCT dept-7" and finish logging in. The log must show the password masked and never the
// plain "wrong".
void tst_FtpSessionScripted::accountQuestion()
{
    Fixture f([](ScriptedFtpServer::Conversation& c) {
        c.askPassword();
        c.send("332 Account needed\r\n");
        // Any other command ends the script, so the login cannot complete and the outcome check
        // fails.
        if (c.expect() != "ACCT dept-7")
            return;
        c.send("230 Welcome\r\n");
        c.answerSetup();
        c.waitForClose();
    });
    f.host.account = "dept-7";
    const CallOutcome outcome = f.open();
    QCOMPARE(outcome.code, 0u);
    QCOMPARE(f.host.accountQuestions, 1);
    QVERIFY(f.session.connected());
    QVERIFY(f.host.logged("PASS ****"));
    QVERIFY(!f.host.logged("wrong"));
}

// A 530 makes the session ask the host for a new password once, then start over with USER before
// sending the new PASS.
void tst_FtpSessionScripted::passwordRetry()
{
    Fixture f([](ScriptedFtpServer::Conversation& c) {
        c.askPassword();
        c.send("530 Login incorrect\r\n");
        c.expect();   // USER again
        c.send("331 Password\r\n");
        if (c.expect() != "PASS right")
            return;
        c.send("230 Welcome\r\n");
        c.answerSetup();
        c.waitForClose();
    });
    f.host.retryPassword = "right";
    QCOMPARE(f.open().code, 0u);
    QCOMPARE(f.host.passwordQuestions, 1);
    const auto commands = f.server.commands();
    // Index 2 is the third command received: after the first USER and PASS comes the repeated USER
    // bob.
    QCOMPARE(commands.at(2), std::string("USER bob"));
}

// retryPassword is left unset here; the session then gives up with loginError carrying the
// server's 530 line, is no longer connected, and its last reported state is engineNotConnected.
void tst_FtpSessionScripted::emptyPasswordAnswerGivesUp()
{
    Fixture f([](ScriptedFtpServer::Conversation& c) {
        c.askPassword();
        c.send("530 Login incorrect\r\n");
        c.waitForClose();
    });
    const CallOutcome outcome = f.open();
    QCOMPARE(outcome.code, loginError);
    QCOMPARE(QString::fromStdString(outcome.description), QStringLiteral("530 Login incorrect"));
    QVERIFY(!f.session.connected());
    QCOMPARE(f.host.states.back(), int(engineNotConnected));
}

void tst_FtpSessionScripted::passiveDataGoesToTheControlPeer()
{
    Fixture f([](ScriptedFtpServer::Conversation& c) {
        c.login();
        // An address the client must not connect to.
        const int data = c.offerPassive("10,9,8,7");
        // The listing bytes are sent and the data socket closed before 226, the usual order for a
        // passive transfer.
        c.expect();   // LIST
        c.send("150 Here it comes\r\n");
        const std::string listing = "-rw-r--r-- 1 u g 5 Jan  1  2020 a.txt\r\n";
        ::send(data, listing.data(), listing.size(), MSG_NOSIGNAL);
        ::close(data);
        c.send("226 Done\r\n");
        c.waitForClose();
    });
    QCOMPARE(f.open().code, 0u);
    std::vector<ListingEntry> entries;
    // Default transfer settings; the server answers the passive request it expects before LIST.
    const CallOutcome outcome = f.call([&] { entries = f.session.folderItems("", {}); });
    QCOMPARE(outcome.code, 0u);
    QCOMPARE(entries.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(entries[0].name), QStringLiteral("a.txt"));
    // The exact log text is compared, dotted address included.
    QVERIFY(f.host.logged("The server named 10.9.8.7 for passive data; using 127.0.0.1 instead."));
}

// Through a proxy the server's connection to our port is relayed later than its replies: the
// end reply may come before the data connection, whose bytes are still the listing.
void tst_FtpSessionScripted::activeDataArrivingAfterTheEndReply()
{
    Fixture f([](ScriptedFtpServer::Conversation& c) {
        c.login();
        // Worked example: "PORT 127,0,0,1,195,81" puts comma at the last ',' and before at the one
        // ahead of 195, so dataPort is 195 * 256 + 81 = 50001.
        const std::string port = c.expect();   // PORT h1,h2,h3,h4,p1,p2
        const auto comma = port.rfind(',');
        const auto before = port.rfind(',', comma - 1);
        const int dataPort = std::stoi(port.substr(before + 1, comma - before - 1)) * 256 + std::stoi(port.substr(comma + 1));
        c.send("200 PORT command successful\r\n");
        c.expect();   // LIST
        c.send("150 Here it comes\r\n");
        ::usleep(100 * 1000);
        c.send("226 Done\r\n");
        ::usleep(200 * 1000);
        const int data = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(std::uint16_t(dataPort));
        // If the connect fails nothing is sent, and the entry count check then fails.
        if (::connect(data, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            const std::string listing = "-rw-r--r-- 1 u g 5 Jan  1  2020 a.txt\r\n";
            ::send(data, listing.data(), listing.size(), MSG_NOSIGNAL);
        }
        ::close(data);
        c.waitForClose();
    });
    QCOMPARE(f.open().code, 0u);
    TransferSettings active;
    active.passive = false;
    std::vector<ListingEntry> entries;
    // passive is false, so the session sends PORT and waits for the server to connect back.
    const CallOutcome outcome = f.call([&] { entries = f.session.folderItems("", active); });
    QCOMPARE(outcome.code, 0u);
    QCOMPARE(entries.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(entries[0].name), QStringLiteral("a.txt"));
    // A late data connection must not cost the control connection.
    QVERIFY(f.session.connected());
}

// CWD is never answered; with 500 ms timeouts the call ends in timeoutError, the session drops the
// connection and the host hears disconnected exactly once.
void tst_FtpSessionScripted::silentServerTimesOut()
{
    Fixture f([](ScriptedFtpServer::Conversation& c) {
        c.login();
        c.expect();   // CWD, never answered
        c.waitForClose();
    });
    QCOMPARE(f.open(500).code, 0u);
    const CallOutcome outcome = f.call([&] { f.session.changeFolder("/x"); });
    QCOMPARE(outcome.code, timeoutError);
    QVERIFY(!f.session.connected());
    QCOMPARE(f.host.disconnects, 1);
}

// The server sends 150, closes the data socket and ends its script without 226; the call must fail
// with connectionLostError, end disconnected and hand the host no entries.
void tst_FtpSessionScripted::dropDuringListing()
{
    Fixture f([](ScriptedFtpServer::Conversation& c) {
        c.login();
        const int data = c.offerPassive();
        c.expect();   // LIST
        c.send("150 Here it comes\r\n");
        ::close(data);
    });
    QCOMPARE(f.open().code, 0u);
    const CallOutcome outcome = f.call([&] { f.session.listFolder("", {}); });
    QCOMPARE(outcome.code, connectionLostError);
    QVERIFY(!f.session.connected());
    QCOMPARE(f.host.disconnects, 1);
    QCOMPARE(f.host.states.back(), int(engineNotConnected));
    QVERIFY(f.host.listed.empty());
}

// Arguments holding CR, LF or NUL must be refused with unsafeArgumentError before anything goes on
// the wire, and the session stays connected. Since no RNFR shows up either, rename is refused
// before its first command.
void tst_FtpSessionScripted::lineBreakInNameIsNotSent()
{
    Fixture f([](ScriptedFtpServer::Conversation& c) {
        c.login();
        c.waitForClose();
    });
    QCOMPARE(f.open().code, 0u);
    QCOMPARE(f.call([&] { f.session.rename("a", "b\r\nDELE important"); }).code, unsafeArgumentError);
    // The length 8 keeps the embedded NUL; building the string from the bare literal would stop at
    // the NUL.
    QCOMPARE(f.call([&] { f.session.removeFile(std::string("x\0DELE y", 8)); }).code, unsafeArgumentError);
    QCOMPARE(f.call([&] { f.session.rawCommand("NOOP\nDELE important", {}); }).code, unsafeArgumentError);
    QVERIFY(f.session.connected());
    f.session.perform(engineSendingCommand, [&] { f.session.close(); });
    for (const std::string& command : f.server.commands()) {
        QVERIFY2(command.find("DELE") == std::string::npos, command.c_str());
        QVERIFY2(command.find("RNFR") == std::string::npos, command.c_str());
    }
}

// The reply starts with "250" but then sends 64 pieces of 8192 'x' (524288 bytes) with no line
// end; the session must stop with protocolError, disconnect and log why.
void tst_FtpSessionScripted::replyLineThatNeverEnds()
{
    Fixture f([](ScriptedFtpServer::Conversation& c) {
        c.login();
        c.expect();   // CWD
        const std::string endless(8192, 'x');
        for (int i = 0; i < 64; ++i)
            c.send(i == 0 ? "250" + endless : endless);
        c.waitForClose();
    });
    QCOMPARE(f.open().code, 0u);
    const CallOutcome outcome = f.call([&] { f.session.changeFolder("/x"); });
    QCOMPARE(outcome.code, protocolError);
    QVERIFY(!f.session.connected());
    QVERIFY(f.host.logged("The server sent a reply line that never ends."));
}

// The 150 promises 100 bytes, only 10 arrive, and the data socket stays open; with 700 ms timeouts
// the call must end in timeoutError and leave neither the target nor any other file, hidden ones
// included, in the folder.
void tst_FtpSessionScripted::dataThatStopsTimesOut()
{
    QTemporaryDir dir;
    Fixture f([](ScriptedFtpServer::Conversation& c) {
        c.login();
        c.expect();   // TYPE I
        c.send("200 Binary\r\n");
        c.expect();   // SIZE
        c.send("550 Not here\r\n");
        // SIZE is refused, so the 150 reply is the only source of the size.
        const int data = c.offerPassive();
        c.expect();   // RETR
        c.send("150 Opening (100 bytes)\r\n");
        ::send(data, "0123456789", 10, MSG_NOSIGNAL);
        // The data socket is closed only after the client closes, so the data connection stays
        // silent but open while the client waits.
        c.waitForClose();
        ::close(data);
    });
    QCOMPARE(f.open(700).code, 0u);
    const std::string target = dir.filePath("stalled.bin").toStdString();
    const CallOutcome outcome = f.call([&] { f.session.downloadFile("stalled.bin", 0, target, {}); });
    QCOMPARE(outcome.code, timeoutError);
    QVERIFY(!QFile::exists(dir.filePath("stalled.bin")));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

// In every row the server sends ten bytes. With "213 100" the ten fall short, giving
// incompleteTransferError and a total of 100; with "213 10" the file is whole; when SIZE is
// refused the reported total becomes the 10 bytes received.
void tst_FtpSessionScripted::downloadSizeFromSize_data()
{
    // The server's 150 names no size and ends with 226 after ten bytes.
    QTest::addColumn<QString>("sizeReply");
    QTest::addColumn<quint32>("code");
    QTest::addColumn<qint64>("total");
    QTest::newRow("short transfer") << "213 100" << quint32(incompleteTransferError) << qint64(100);
    QTest::newRow("whole file") << "213 10" << 0u << qint64(10);
    QTest::newRow("SIZE refused") << "500 Unknown command" << 0u << qint64(10);
}

// An existing local file is replaced only when the transfer completes; a short one must keep the
// old content and leave no other file beside it.
void tst_FtpSessionScripted::downloadSizeFromSize()
{
    QFETCH(QString, sizeReply);
    QFETCH(quint32, code);
    QFETCH(qint64, total);
    QTemporaryDir dir;
    const QString path = dir.filePath("file.bin");
    QVERIFY(writeWholeFile(path, "the old file"));
    // The reply is captured as a std::string by value, so the script does not depend on the QFETCH
    // variable.
    Fixture f([reply = sizeReply.toStdString()](ScriptedFtpServer::Conversation& c) {
        c.login();
        c.expect();   // TYPE I
        c.send("200 Binary\r\n");
        // Any command other than exactly "SIZE file.bin" ends the script, failing the download.
        if (c.expect() != "SIZE file.bin")
            return;
        c.send(reply + "\r\n");
        const int data = c.offerPassive();
        c.expect();   // RETR
        c.send("150 Opening data connection\r\n");
        ::send(data, "0123456789", 10, MSG_NOSIGNAL);
        ::close(data);
        c.send("226 Transfer complete\r\n");
        c.waitForClose();
    });
    QCOMPARE(f.open().code, 0u);
    const CallOutcome outcome = f.call([&] { f.session.downloadFile("file.bin", 0, path.toStdString(), {}); });
    QCOMPARE(outcome.code, code);
    QCOMPARE(f.host.lastTotal, total);
    if (code == 0) {
        QCOMPARE(readWholeFile(path), QByteArray("0123456789"));
    } else {
        QCOMPARE(outcome.description, std::string("The file has 100 bytes, but the server sent 10."));
        // A failed replacement keeps the old file and leaves nothing beside it.
        QCOMPARE(readWholeFile(path), QByteArray("the old file"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
    // A short transfer is reported as an error but keeps the control connection.
    QVERIFY(f.session.connected());
}

namespace {

// Four server behaviours: three must end the call with the expected error within the 700 ms
// timeout, and SlowButSteady must succeed.
enum class Hostile { TrickledData, TrickledReply, ClaimedSizeNeverReached, SlowButSteady };

// The file's 64 KiB in pieces of 4 KiB, 20 ms apart: far above the least rate a connection must
// keep, however loaded the machine.
const std::string steadyFile(64 * 1024, 's');

} // namespace

// Registers Hostile with Qt's meta-type system so QTest data columns can hold it.
Q_DECLARE_METATYPE(Hostile)

void tst_FtpSessionScripted::hostileServersEndTheCall_data()
{
    QTest::addColumn<Hostile>("hostile");
    QTest::addColumn<quint32>("code");
    QTest::addColumn<QString>("description");

    // One byte every 100 ms is 10 bytes a second, below the 256 named in the expected message.
    QTest::newRow("data trickled, a byte every 100 ms") << Hostile::TrickledData << quint32(timeoutError)
                                                         << "The server sent fewer than 256 bytes a second over the "
                                                            "time-out: the data connection was closed.";
    // One character every 20 ms spreads the reply of more than 500 characters over about ten
    // seconds, far past the time-out.
    QTest::newRow("reply trickled, a byte every 20 ms") << Hostile::TrickledReply << quint32(timeoutError)
                                                        << "The server's reply did not end within the time-out.";
    QTest::newRow("size in the opening never reached") << Hostile::ClaimedSizeNeverReached
                                                       << quint32(incompleteTransferError)
                                                       << "The file has 100 bytes, but the server sent 10.";
    // Sixteen pieces of 4096 bytes, one every 20 ms, come to about 200 KiB a second, and the file
    // must arrive whole with no error.
    QTest::newRow("slow but steady") << Hostile::SlowButSteady << 0u << "";
}

void tst_FtpSessionScripted::hostileServersEndTheCall()
{
    // Every wait of these servers would go on far longer than the session's time-out of 700 ms.
    QFETCH(Hostile, hostile);
    QFETCH(quint32, code);
    QFETCH(QString, description);
    QTemporaryDir dir;
    const QString path = dir.filePath("file.bin");
    Fixture f([hostile](ScriptedFtpServer::Conversation& c) {
        c.login();
        // The trickled reply needs only a CWD, so this case leaves the script before TYPE and
        // SIZE.
        if (hostile == Hostile::TrickledReply) {
            c.expect();   // CWD
            c.trickle("250 " + std::string(500, 'x'), 20);
            c.waitForClose();
            return;
        }
        c.expect();   // TYPE I
        c.send("200 Binary\r\n");
        c.expect();   // SIZE
        // Only the trickled data case gets a size, 60, matching the 60 bytes it trickles; the
        // others refuse SIZE, so any size must come from the 150 reply.
        c.send(hostile == Hostile::TrickledData ? "213 60\r\n" : "550 No size here\r\n");
        const int data = c.offerPassive();
        c.expect();   // RETR
        switch (hostile) {
        case Hostile::TrickledData:
            c.send("150 Opening\r\n");
            // 60 bytes at 100 ms apart take six seconds, and each byte arrives well within the 700
            // ms limit, so only the rate check can end the call.
            ScriptedFtpServer::Conversation::trickle(data, std::string(60, 't'), 100);
            break;
        case Hostile::ClaimedSizeNeverReached:
            c.send("150 Opening (100 bytes)\r\n");
            ::send(data, "0123456789", 10, MSG_NOSIGNAL);
            ::close(data);
            c.send("226 Transfer complete\r\n");
            break;
        case Hostile::SlowButSteady:
            c.send("150 Opening\r\n");
            for (std::size_t at = 0; at < steadyFile.size(); at += 4096) {
                ::send(data, steadyFile.data() + at, 4096, MSG_NOSIGNAL);
                ::usleep(20000);
            }
            ::close(data);
            c.send("226 Transfer complete\r\n");
            break;
        case Hostile::TrickledReply:
            break;
        }
        c.waitForClose();
        // The trickled data socket is closed only once the client has gone, since the trickle may
        // outlast the client's wait.
        if (hostile == Hostile::TrickledData)
            ::close(data);
    });
    QCOMPARE(f.open(700).code, 0u);
    // The trickled reply case runs changeFolder; every other case downloads file.bin to the
    // temporary folder.
    const CallOutcome outcome = hostile == Hostile::TrickledReply
        ? f.call([&] { f.session.changeFolder("/x"); })
        : f.call([&] { f.session.downloadFile("file.bin", 0, path.toStdString(), {}); });
    QCOMPARE(outcome.code, code);
    QCOMPARE(QString::fromStdString(outcome.description), description);
    // On success the file must equal steadyFile; a failed download must leave no file, and the
    // changeFolder case has none to check.
    if (code == 0)
        QCOMPARE(readWholeFile(path), QByteArray::fromStdString(steadyFile));
    else if (hostile != Hostile::TrickledReply)
        QVERIFY(!QFile::exists(path));
}

// Checks that each name the local side cannot create is reported through fileSkipped and the log,
// that the other files are still downloaded, and that nothing is written through the link.
void tst_FtpSessionScripted::folderDownloadSkipsWhatCannotBeWritten()
{
    // One name is too long for the local file system, and a link stands where a folder would
    // go: both are skipped, said why, and the rest of the folder comes.
    QTemporaryDir dir;
    const QString local = dir.filePath("local");
    // elsewhere is the link's target and must stay empty, proving nothing was written through the
    // link.
    QVERIFY(QDir().mkpath(local) && QDir().mkpath(dir.filePath("elsewhere")));
    QVERIFY(QFile::link(dir.filePath("elsewhere"), local + "/linked"));
    // 300 characters exceed the per-name limit of common file systems, which gives the "File name
    // too long" error the log is expected to show.
    const std::string longName(300, 'n');
    // longName is captured by reference; it outlives the session, which the test's own scope
    // holds.
    Fixture f([&longName](ScriptedFtpServer::Conversation& c) {
        c.login();
        c.expect();   // CWD /
        c.send("250 ok\r\n");
        c.expect();   // PWD
        c.send("257 \"/\" is current\r\n");
        int data = c.offerPassive();
        c.expect();   // LIST
        c.send("150 Here it comes\r\n");
        // Three entries in listing order: the over-long file, good.txt, and a folder named linked
        // that collides with the local link.
        const std::string listing = "-rw-r--r-- 1 u g 5 Jan  1  2020 " + longName
            + "\r\n-rw-r--r-- 1 u g 5 Jan  1  2020 good.txt\r\ndrwxr-xr-x 2 u g 0 Jan  1  2020 linked\r\n";
        ::send(data, listing.data(), listing.size(), MSG_NOSIGNAL);
        ::close(data);
        c.send("226 Done\r\n");
        c.expect();   // TYPE I
        c.send("200 Binary\r\n");
        // A second passive offer serves only good.txt; any other RETR ends the script, so skipped
        // names must never be requested.
        data = c.offerPassive();
        if (c.expect() != "RETR good.txt")
            return;
        c.send("150 Opening\r\n");
        ::send(data, "hello", 5, MSG_NOSIGNAL);
        ::close(data);
        c.send("226 Done\r\n");
        c.waitForClose();
    });
    QCOMPARE(f.open().code, 0u);
    const CallOutcome outcome = f.call([&] { f.session.downloadFolder("*", local.toStdString(), true, {}); });
    // An empty description means the folder download as a whole did not fail.
    QCOMPARE(QString::fromStdString(outcome.description), QString());
    QCOMPARE(readWholeFile(local + "/good.txt"), QByteArray("hello"));
    const std::string reason = std::to_string(skippedUnwritable);
    // Skips are reported in listing order, each with an empty second name and the
    // skippedUnwritable reason.
    QCOMPARE(f.host.skipped, (std::vector<std::string>{"/" + longName + "||" + reason, "/linked||" + reason}));
    QVERIFY(f.host.logged("Skipped /" + longName + ": Cannot create " + local.toStdString() + "/" + longName
                          + ": File name too long"));
    QVERIFY(f.host.logged("Skipped /linked: cannot create the folder " + local.toStdString() + "/linked: File exists"));
    // No log line may contain the word Success.
    QVERIFY(!f.host.logged("Success"));
    QVERIFY(QDir(dir.filePath("elsewhere")).isEmpty());
    QVERIFY(f.session.connected());
}

QUENMAR_TEST_MAIN(tst_FtpSessionScripted)
#include "tst_ftpsessionscripted.moc"
