#include "engine/ftpreply.h"
#include "engine/ftpwire.h"
#include "tests/support/testenvironment.h"

#include <QHostAddress>

using engine::FtpReply;
using engine::FtpReplyAssembler;

namespace {

QStringList texts(const std::vector<FtpReply>& replies)
{
    QStringList out;
    for (const FtpReply& reply : replies)
        out << QString::fromLatin1(reply.code) + QLatin1Char('|') + QString::fromLatin1(reply.text);
    return out;
}

} // namespace

class tst_FtpProtocol : public QObject {
    Q_OBJECT

private slots:
    void assemblesReplies_data();
    void assemblesReplies();
    void everySplitGivesTheSameReplies();
    void endlessReplyOverflows();

    void commandText_data();
    void commandText();
    void transcriptMasksPassword_data();
    void transcriptMasksPassword();
    void sizeFromOpening_data();
    void sizeFromOpening();
    void passivePort_data();
    void passivePort();
    void portArgument_data();
    void portArgument();
    void findPortStaysInRange();
    void rollBack_data();
    void rollBack();
};

void tst_FtpProtocol::assemblesReplies_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QStringList>("replies");

    QTest::newRow("one line") << QList<QByteArray>{"220 ready\r\n"} << QStringList{"220|220 ready\r\n"};
    QTest::newRow("bare LF") << QList<QByteArray>{"331 pw\n"} << QStringList{"331|331 pw\r\n"};
    QTest::newRow("two in one chunk") << QList<QByteArray>{"200 ok\r\n350 rest\r\n"}
                                      << QStringList{"200|200 ok\r\n", "350|350 rest\r\n"};
    QTest::newRow("split inside the code") << QList<QByteArray>{"2", "2", "0 hi\r", "\n"}
                                           << QStringList{"220|220 hi\r\n"};
    QTest::newRow("incomplete line waits") << QList<QByteArray>{"150 opening"} << QStringList{};
    QTest::newRow("multi-line greeting")
        << QList<QByteArray>{"220-Welcome\r\n220-second\r\n", "220 last\r\n"}
        << QStringList{"220|220-Welcome\r\n220-second\r\n220 last\r\n"};
    // RFC 959: inner lines may begin with digits, even another code; only "220 " ends it.
    QTest::newRow("multi-line with numeric inner lines")
        << QList<QByteArray>{"220-a\r\n 123 x\r\n230 not the end\r\n220-still\r\n220\r\n331 next\r\n"}
        << QStringList{"220|220-a\r\n 123 x\r\n230 not the end\r\n220-still\r\n220\r\n", "331|331 next\r\n"};
    QTest::newRow("line without a code") << QList<QByteArray>{"hello\r\n"} << QStringList{"hel|hello\r\n"};
}

void tst_FtpProtocol::assemblesReplies()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QStringList, replies);
    FtpReplyAssembler assembler;
    QStringList got;
    for (const QByteArray& chunk : chunks)
        got << texts(assembler.feed(chunk));
    QCOMPARE(got, replies);
}

void tst_FtpProtocol::everySplitGivesTheSameReplies()
{
    const QByteArray stream = "220-Hello\r\n220 there\r\n331 Password\r\n230 In\r\n227 Entering (127,0,0,1,4,1)\r\n";
    const QStringList whole = texts(FtpReplyAssembler().feed(stream));
    QCOMPARE(whole.size(), 4);
    for (int cut = 1; cut < stream.size(); ++cut) {
        FtpReplyAssembler assembler;
        QStringList got = texts(assembler.feed(stream.left(cut)));
        got << texts(assembler.feed(stream.mid(cut)));
        QCOMPARE(got, whole);
    }
}

void tst_FtpProtocol::endlessReplyOverflows()
{
    FtpReplyAssembler assembler;
    assembler.feed("220-start\r\n");
    const QByteArray line = QByteArray(1000, 'x') + "\r\n";
    for (int i = 0; i < 70; ++i)
        QVERIFY(assembler.feed(line).empty());
    QVERIFY(assembler.overflowed());
    QVERIFY(assembler.feed("220 end\r\n").empty());
    assembler.reset();
    QCOMPARE(assembler.feed("220 end\r\n").size(), std::size_t(1));
}

void tst_FtpProtocol::commandText_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QByteArray>("line");   // empty: refused

    QTest::newRow("type") << QByteArray("TYPE") << "I" << QByteArray("TYPE I\r\n");
    QTest::newRow("pasv") << QByteArray("PASV") << QString() << QByteArray("PASV\r\n");
    QTest::newRow("rest") << QByteArray("REST") << "41810" << QByteArray("REST 41810\r\n");
    QTest::newRow("utf-8 name") << QByteArray("RETR") << QString::fromUtf8("pub/ä b.zip")
                                << QByteArray("RETR pub/\xc3\xa4 b.zip\r\n");
    QTest::newRow("CR LF smuggles a command") << QByteArray("RETR") << "a\r\nDELE b" << QByteArray();
    QTest::newRow("bare LF") << QByteArray("USER") << "a\nb" << QByteArray();
    QTest::newRow("NUL") << QByteArray("PASS") << QString::fromLatin1("a\0b", 3) << QByteArray();
}

void tst_FtpProtocol::commandText()
{
    QFETCH(QByteArray, verb);
    QFETCH(QString, argument);
    QFETCH(QByteArray, line);
    QCOMPARE(engine::ftpCommand(verb, argument).value_or(QByteArray()), line);
}

void tst_FtpProtocol::transcriptMasksPassword_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("kept");
    QTest::newRow("PASS") << QByteArray("PASS s3cret\r\n") << QByteArray("PASS ****\r\n");
    QTest::newRow("lower case") << QByteArray("pass s3cret\r\n") << QByteArray("PASS ****\r\n");
    QTest::newRow("USER kept") << QByteArray("USER bob\r\n") << QByteArray("USER bob\r\n");
}

void tst_FtpProtocol::transcriptMasksPassword()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, kept);
    QCOMPARE(engine::ftpTranscriptLine(line), kept);
}

void tst_FtpProtocol::sizeFromOpening_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<qint64>("size");   // -1: none

    QTest::newRow("vsftpd") << QByteArray("150 Opening BINARY mode data connection for a.zip (123456 bytes).\r\n")
                            << qint64(123456);
    QTest::newRow("last of two") << QByteArray("150 Opening for (1 bytes) file (99 bytes).\r\n") << qint64(99);
    QTest::newRow("bracket in the name") << QByteArray("150 Opening for x(2).zip (7 bytes).\r\n") << qint64(7);
    QTest::newRow("beyond 4 GiB") << QByteArray("150 Opening (5000000000 bytes)\r\n") << qint64(5000000000);
    QTest::newRow("no size") << QByteArray("150 File status okay. About to open data connection.\r\n") << qint64(-1);
    QTest::newRow("125 without size") << QByteArray("125 Data connection already open. Transfer starting.\r\n")
                                      << qint64(-1);
    QTest::newRow("not a number") << QByteArray("150 Opening (many bytes)\r\n") << qint64(-1);
    QTest::newRow("negative") << QByteArray("150 Opening (-5 bytes)\r\n") << qint64(-1);
}

void tst_FtpProtocol::sizeFromOpening()
{
    QFETCH(QByteArray, reply);
    QFETCH(qint64, size);
    QCOMPARE(engine::ftpSizeFromOpening(reply).value_or(-1), size);
}

void tst_FtpProtocol::passivePort_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("port");   // -1: malformed

    QTest::newRow("usual") << QByteArray("227 Entering Passive Mode (192,168,1,2,19,137).\r\n") << 5001;
    QTest::newRow("blanks") << QByteArray("227 Entering Passive Mode ( 127, 0, 0, 1, 4, 1 )\r\n") << 1025;
    QTest::newRow("no parentheses") << QByteArray("227 Entering Passive Mode 127,0,0,1,200,10\r\n") << 51210;
    QTest::newRow("three dots only") << QByteArray("227 Entering Passive Mode (127,0,1,19,137).\r\n") << -1;
    QTest::newRow("number above 255") << QByteArray("227 Entering Passive Mode (127,0,0,1,256,1).\r\n") << -1;
    QTest::newRow("port 0") << QByteArray("227 Entering Passive Mode (127,0,0,1,0,0).\r\n") << -1;
    QTest::newRow("letters") << QByteArray("227 Entering Passive Mode (a,b,c,d,e,f).\r\n") << -1;
    QTest::newRow("unclosed") << QByteArray("227 Entering Passive Mode (127,0,0,1,4,1\r\n") << -1;
    QTest::newRow("nothing") << QByteArray("227 \r\n") << -1;
    // RFC 2428: only the port, between delimiters.
    QTest::newRow("229") << QByteArray("229 Entering Extended Passive Mode (|||6446|)\r\n") << 6446;
    QTest::newRow("229, other delimiter") << QByteArray("229 Entering Extended Passive Mode (!!!1025!)\r\n") << 1025;
    QTest::newRow("229 naming an address, not used")
        << QByteArray("229 Entering Extended Passive Mode (|2|::1|6446|)\r\n") << 6446;
    QTest::newRow("229 port too large") << QByteArray("229 Entering Extended Passive Mode (|||65536|)\r\n") << -1;
    QTest::newRow("229 unclosed") << QByteArray("229 Entering Extended Passive Mode (|||6446|\r\n") << -1;
}

void tst_FtpProtocol::passivePort()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, port);
    const auto parsed = reply.startsWith("229") ? engine::ftpExtendedPassivePort(reply) : engine::ftpPassivePort(reply);
    QCOMPARE(parsed ? int(*parsed) : -1, port);
}

void tst_FtpProtocol::portArgument_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("argument");   // empty: none

    QTest::newRow("worked example") << "10.0.0.5" << 3078 << QByteArray("10,0,0,5,12,6");
    QTest::newRow("loopback, last port") << "127.0.0.1" << 3211 << QByteArray("127,0,0,1,12,139");
    QTest::newRow("mapped IPv4") << "::ffff:127.0.0.1" << 3100 << QByteArray("127,0,0,1,12,28");
    QTest::newRow("IPv6 takes EPRT") << "::1" << 3100 << QByteArray("|2|::1|3100|");
    QTest::newRow("IPv6 with a scope") << "fe80::1%2" << 3211 << QByteArray("|2|fe80::1|3211|");
}

void tst_FtpProtocol::portArgument()
{
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(QByteArray, argument);
    const QHostAddress local(address);
    QCOMPARE(engine::isIpv6Control(local), argument.startsWith('|'));
    const auto text = engine::isIpv6Control(local) ? std::optional(engine::ftpEprtArgument(local, quint16(port)))
                                                   : engine::ftpPortArgument(local, quint16(port));
    QCOMPARE(text.value_or(QByteArray()), argument);
}

void tst_FtpProtocol::findPortStaysInRange()
{
    std::mt19937 random(7);
    QSet<int> seen;
    for (int i = 0; i < 5000; ++i) {
        const int port = engine::FindPort(random);
        QVERIFY2(port >= 3078 && port <= 3211, qPrintable(QString::number(port)));
        seen.insert(port);
    }
    QCOMPARE(seen.size(), 134);
}

void tst_FtpProtocol::rollBack_data()
{
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("rollback");
    QTest::addColumn<qint64>("start");

    // Pause at write position 50,001, then the new login's 200 moves back once more.
    QTest::newRow("resume of a pause") << qint64(50001) << qint64(4096) << qint64(45905);
    QTest::newRow("login after that resume") << qint64(45906) << qint64(4096) << qint64(41810);
    // A 10,000-byte file resumed: StartDownload leaves position 5905.
    QTest::newRow("resumed file at login") << qint64(5905) << qint64(4096) << qint64(1809);
    QTest::newRow("cut at offset 0") << qint64(3000) << qint64(4096) << qint64(0);
    QTest::newRow("exactly the rollback") << qint64(4096) << qint64(4096) << qint64(0);
}

void tst_FtpProtocol::rollBack()
{
    QFETCH(qint64, position);
    QFETCH(qint64, rollback);
    QFETCH(qint64, start);
    const engine::FtpRestart moved = engine::ftpRollBack(position, rollback);
    QCOMPARE(moved.start, start);
    QCOMPARE(moved.position, start + 1);
}

QUENMAR_TEST_MAIN(tst_FtpProtocol)
#include "tst_ftpprotocol.moc"
