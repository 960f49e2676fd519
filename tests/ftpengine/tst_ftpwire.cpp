// The pure parts of the FTP wire: reply assembly, command lines, the numbers and addresses in
// replies, and TYPE A line ends.

#include "platform/ftpengine/asciiconversion.h"
#include "platform/ftpengine/ftpreply.h"
#include "platform/ftpengine/ftpwire.h"
#include "tests/support/testenvironment.h"

#include <QtTest>

using namespace platform::ftpengine;

namespace {

// Turns a std::string into a QByteArray so QCOMPARE prints readable values.
QByteArray q(const std::string& text)
{
    return QByteArray::fromStdString(text);
}

// The replies of the stream fed in pieces of the given size, as "code|line1\nline2" texts.
QStringList assemble(const QByteArray& stream, int pieceSize)
{
    // Feeds the stream in pieces of pieceSize bytes, the last one shorter: an 11-byte stream with
    // size 3 goes in as 3, 3, 3 and 2 bytes.
    FtpReplyAssembler assembler;
    std::vector<FtpReply> replies;
    for (qsizetype at = 0; at < stream.size(); at += pieceSize)
        assembler.feed(std::string_view(stream.constData() + at, size_t(std::min<qsizetype>(pieceSize, stream.size() - at))),
                       replies);
    QStringList texts;
    // reply.text() joins the lines with '\n', giving rows such as "211|211-Features:\n MLST
    // type*;...".
    for (const FtpReply& reply : replies)
        texts << QString::number(reply.code) + "|" + QString::fromStdString(reply.text());
    return texts;
}

} // namespace

class tst_FtpWire : public QObject {
    Q_OBJECT

private slots:
    void assemblesReplies_data();
    void assemblesReplies();
    void refusesReplyThatNeverEnds();
    void commandLines_data();
    void commandLines();
    void masksPassword_data();
    void masksPassword();
    void passiveReplies_data();
    void passiveReplies();
    void extendedPassiveReplies_data();
    void extendedPassiveReplies();
    void activeArguments();
    void sizeOfOpening_data();
    void sizeOfOpening();
    void sizeReplies_data();
    void sizeReplies();
    void currentFolder_data();
    void currentFolder();
    void asciiLineEnds_data();
    void asciiLineEnds();
};

// A multi-line reply ends only at a line with the same code followed by a blank or by nothing
// ("221 no" and "123 not the end" do not end it); a line without a code yields code 0, and text
// without a line end is held back.
void tst_FtpWire::assemblesReplies_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QStringList>("replies");
    QTest::newRow("one line") << QByteArray("220 Ready\r\n") << QStringList{"220|220 Ready"};
    QTest::newRow("bare LF") << QByteArray("200 OK\n") << QStringList{"200|200 OK"};
    QTest::newRow("merged") << QByteArray("150 Opening\r\n226 Done\r\n") << QStringList{"150|150 Opening", "226|226 Done"};
    QTest::newRow("multi-line") << QByteArray("211-Features:\r\n MLST type*;\r\n UTF8\r\n211 End\r\n")
                                << QStringList{"211|211-Features:\n MLST type*;\n UTF8\n211 End"};
    QTest::newRow("inner lines with digits") << QByteArray("230-Welcome\r\n230-more\r\n123 not the end\r\n230 Done\r\n")
                                             << QStringList{"230|230-Welcome\n230-more\n123 not the end\n230 Done"};
    QTest::newRow("other code does not close") << QByteArray("220-Hi\r\n221 no\r\n220 Yes\r\n")
                                               << QStringList{"220|220-Hi\n221 no\n220 Yes"};
    QTest::newRow("code alone closes") << QByteArray("250-a\r\n250\r\n") << QStringList{"250|250-a\n250"};
    QTest::newRow("not a code") << QByteArray("garbage\r\n") << QStringList{"0|garbage"};
    QTest::newRow("incomplete stays") << QByteArray("220 Ready\r\n331 Pass") << QStringList{"220|220 Ready"};
}

void tst_FtpWire::assemblesReplies()
{
    QFETCH(QByteArray, stream);
    QFETCH(QStringList, replies);
    // Whole, and split at every byte.
    QCOMPARE(assemble(stream, int(stream.size())), replies);
    QCOMPARE(assemble(stream, 1), replies);
    QCOMPARE(assemble(stream, 3), replies);
}

// 20 pieces of 4096 bytes with no line end give 81920 bytes; the assembler must report overflow
// before that and produce no reply.
void tst_FtpWire::refusesReplyThatNeverEnds()
{
    FtpReplyAssembler assembler;
    std::vector<FtpReply> replies;
    const std::string chunk(4096, 'x');
    for (int i = 0; i < 20 && !assembler.overflowed(); ++i)
        assembler.feed(chunk, replies);
    QVERIFY(assembler.overflowed());
    QVERIFY(replies.empty());
    // Also a multi-line reply whose closing line never comes.
    assembler.reset();
    assembler.feed("220-start\r\n", replies);
    for (int i = 0; i < 2000 && !assembler.overflowed(); ++i)
        assembler.feed("220-more text that goes on and on\r\n", replies);
    QVERIFY(assembler.overflowed());
}

// The verb and argument are joined by one blank and ended with CR LF, with no blank when the
// argument is empty; CR, LF or NUL in either part refuses the whole line.
void tst_FtpWire::commandLines_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QByteArray>("argument");
    QTest::addColumn<QByteArray>("line");   // empty: refused
    QTest::newRow("plain") << QByteArray("CWD") << QByteArray("/a b") << QByteArray("CWD /a b\r\n");
    QTest::newRow("no argument") << QByteArray("PWD") << QByteArray() << QByteArray("PWD\r\n");
    QTest::newRow("UTF-8") << QByteArray("RETR") << QByteArray("na\xc3\xafve.txt") << QByteArray("RETR na\xc3\xafve.txt\r\n");
    QTest::newRow("CR") << QByteArray("RETR") << QByteArray("a\rDELE b") << QByteArray();
    QTest::newRow("LF") << QByteArray("RETR") << QByteArray("a\nDELE b") << QByteArray();
    // The explicit length 3 keeps the NUL inside the QByteArray.
    QTest::newRow("NUL") << QByteArray("RETR") << QByteArray("a\0b", 3) << QByteArray();
    QTest::newRow("LF in verb") << QByteArray("NOOP\nDELE") << QByteArray("x") << QByteArray();
}

void tst_FtpWire::commandLines()
{
    QFETCH(QByteArray, verb);
    QFETCH(QByteArray, argument);
    QFETCH(QByteArray, line);
    const auto made = ftpCommandLine(verb.toStdString(), argument.toStdString());
    // A line must be made exactly when the expected line is non-empty.
    QCOMPARE(made.has_value(), !line.isEmpty());
    if (made)
        QCOMPARE(q(*made), line);
}

// "PASS" in any case, followed by a blank, anywhere in the line has everything after it replaced
// by "****", blanks included ("hunter 2"); "PASSWORD" and a bare "PASS" stay as they are.
void tst_FtpWire::masksPassword_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("masked");
    QTest::newRow("command") << "PASS hunter2" << "PASS ****";
    QTest::newRow("lower case") << "pass hunter 2" << "pass ****";
    QTest::newRow("inside a line") << "> PASS secret" << "> PASS ****";
    QTest::newRow("user line") << "USER bob" << "USER bob";
    QTest::newRow("word part") << "PASSWORD x" << "PASSWORD x";
    QTest::newRow("no blank") << "PASS" << "PASS";
}

void tst_FtpWire::masksPassword()
{
    QFETCH(QString, line);
    QFETCH(QString, masked);
    QCOMPARE(QString::fromStdString(maskPassword(line.toStdString())), masked);
}

// Six numbers h1 to h4 and p1, p2 give the address and port p1 * 256 + p2, so 195,80 becomes 50000
// and 4,1 becomes 1025. Fewer numbers, a value over 255, port 0, a missing ')' after '(' or
// letters refuse the reply.
void tst_FtpWire::passiveReplies_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("address");   // empty: refused
    QTest::newRow("usual") << QByteArray("227 Entering Passive Mode (127,0,0,1,195,80).") << "127.0.0.1:50000";
    QTest::newRow("no parentheses") << QByteArray("227 Entering Passive Mode 10,1,2,3,4,1") << "10.1.2.3:1025";
    QTest::newRow("blanks") << QByteArray("227 =( 127, 0, 0, 1, 0, 21 )") << "127.0.0.1:21";
    QTest::newRow("too few") << QByteArray("227 (127,0,0,1,4)") << "";
    QTest::newRow("out of range") << QByteArray("227 (127,0,0,256,4,1)") << "";
    QTest::newRow("port zero") << QByteArray("227 (127,0,0,1,0,0)") << "";
    QTest::newRow("unclosed") << QByteArray("227 (127,0,0,1,4,1") << "";
    // Only five numbers, one short of a full address and port.
    QTest::newRow("three dots only") << QByteArray("227 Entering Passive Mode (127,0,1,19,137).") << "";
    QTest::newRow("letters") << QByteArray("227 Entering Passive Mode (a,b,c,d,e,f).") << "";
    QTest::newRow("nothing") << QByteArray("227 ") << "";
}

void tst_FtpWire::passiveReplies()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, address);
    const auto parsed = parsePasvReply(reply.toStdString());
    // text() renders the parsed result as "address:port".
    QCOMPARE(parsed ? QString::fromStdString(parsed->text()) : QString(), address);
}

// The port must stand between three leading delimiters and one trailing delimiter, all the same
// non-digit character, and must lie between 1 and 65535.
void tst_FtpWire::extendedPassiveReplies_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("port");   // 0: refused
    QTest::newRow("usual") << QByteArray("229 Entering Extended Passive Mode (|||6446|)") << 6446;
    QTest::newRow("other delimiter") << QByteArray("229 ok (!!!21!)") << 21;
    QTest::newRow("mixed delimiters") << QByteArray("229 (|!|21|)") << 0;
    QTest::newRow("too large") << QByteArray("229 (|||65536|)") << 0;
    QTest::newRow("no port") << QByteArray("229 (||||)") << 0;
    // RFC 2428 leaves the address out; one named anyway is not used.
    QTest::newRow("naming an address") << QByteArray("229 Entering Extended Passive Mode (|2|::1|6446|)") << 6446;
    QTest::newRow("unclosed") << QByteArray("229 Entering Extended Passive Mode (|||6446|") << 0;
    QTest::newRow("digit as delimiter") << QByteArray("229 (111211)") << 0;
}

void tst_FtpWire::extendedPassiveReplies()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, port);
    // value_or(0) makes a refused reply compare as port 0.
    QCOMPARE(int(parseEpsvReply(reply.toStdString()).value_or(0)), port);
}

// PORT encodes 50001 as 195,81 because 195 * 256 + 81 = 50001; EPRT uses family 1 for IPv4 and 2
// for IPv6, and PORT has no IPv6 form, so it returns nothing for ::1.
void tst_FtpWire::activeArguments()
{
    const auto v4 = SocketAddress::fromText("127.0.0.1", 50001);
    QCOMPARE(q(portArgument(*v4).value()), QByteArray("127,0,0,1,195,81"));
    QCOMPARE(q(eprtArgument(*v4).value()), QByteArray("|1|127.0.0.1|50001|"));
    const auto v6 = SocketAddress::fromText("::1", 2121);
    QVERIFY(!portArgument(*v6));
    QCOMPARE(q(eprtArgument(*v6).value()), QByteArray("|2|::1|2121|"));
}

// The size comes from the last "(N bytes)" group, so a file name containing parentheses does not
// mislead it (42, not 1); it must exceed 32 bits, and text that is not a number, a negative value
// or a missing group gives none.
void tst_FtpWire::sizeOfOpening_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<qint64>("size");   // -1: none
    QTest::newRow("vsftpd") << QByteArray("150 Opening BINARY mode data connection for a.bin (1048576 bytes).") << qint64(1048576);
    QTest::newRow("name with parentheses") << QByteArray("150 Opening for x (1 bytes).bin (42 bytes)") << qint64(42);
    QTest::newRow("past 4 GiB") << QByteArray("150 (5000000000 bytes)") << qint64(5000000000);
    QTest::newRow("none") << QByteArray("150 File status okay.") << qint64(-1);
    QTest::newRow("not a number") << QByteArray("150 (many bytes)") << qint64(-1);
    QTest::newRow("negative") << QByteArray("150 Opening (-5 bytes)") << qint64(-1);
    QTest::newRow("125 without size") << QByteArray("125 Data connection already open. Transfer starting.") << qint64(-1);
}

void tst_FtpWire::sizeOfOpening()
{
    QFETCH(QByteArray, reply);
    QFETCH(qint64, size);
    QCOMPARE(sizeFromOpening(reply.toStdString()).value_or(-1), size);
}

void tst_FtpWire::sizeReplies_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<qint64>("size");   // -1: none
    QTest::newRow("usual") << QByteArray("213 1048576") << qint64(1048576);
    QTest::newRow("past 4 GiB") << QByteArray("213 5000000000") << qint64(5000000000);
    QTest::newRow("trailing blank") << QByteArray("213 7 ") << qint64(7);
    QTest::newRow("zero") << QByteArray("213 0") << qint64(0);
    QTest::newRow("refused") << QByteArray("550 Could not get file size.") << qint64(-1);
    QTest::newRow("not a number") << QByteArray("213 big") << qint64(-1);
    QTest::newRow("negative") << QByteArray("213 -1") << qint64(-1);
    QTest::newRow("multi-line") << QByteArray("213-Size follows\n213 12") << qint64(-1);
}

void tst_FtpWire::sizeReplies()
{
    QFETCH(QByteArray, reply);
    QFETCH(qint64, size);
    QCOMPARE(parseSizeReply(reply.toStdString()).value_or(-1), size);
}

// The folder is the text inside the first pair of quotes, with a doubled quote read as one;
// without quotes the first word is taken, and a quote that is never closed gives none.
void tst_FtpWire::currentFolder_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("folder");   // empty: none
    QTest::newRow("usual") << QByteArray("\"/home/ftp\" is the current directory") << "/home/ftp";
    QTest::newRow("doubled quotes") << QByteArray("\"/say \"\"hi\"\"\" is current") << "/say \"hi\"";
    QTest::newRow("blanks") << QByteArray("\"/a b \" ok") << "/a b ";
    QTest::newRow("no quotes") << QByteArray("/plain is current") << "/plain";
    QTest::newRow("unclosed") << QByteArray("\"/open") << "";
}

void tst_FtpWire::currentFolder()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, folder);
    QCOMPARE(QString::fromStdString(parsePwdReply(text.toStdString()).value_or("")), folder);
}

void tst_FtpWire::asciiLineEnds_data()
{
    QTest::addColumn<QByteArray>("network");
    QTest::addColumn<QByteArray>("local");
    QTest::newRow("lines") << QByteArray("a\r\nb\r\n") << QByteArray("a\nb\n");
    QTest::newRow("lone CR kept") << QByteArray("a\rb\r\n") << QByteArray("a\rb\n");
    QTest::newRow("CR at the end") << QByteArray("a\r") << QByteArray("a\r");
    QTest::newRow("empty lines") << QByteArray("\r\n\r\n") << QByteArray("\n\n");
}

void tst_FtpWire::asciiLineEnds()
{
    QFETCH(QByteArray, network);
    QFETCH(QByteArray, local);
    // Down, byte by byte so that every CR LF pair is split.
    AsciiDownConverter down;
    std::string got;
    for (char c : network)
        down.convert(std::string_view(&c, 1), got);
    down.finish(got);
    QCOMPARE(q(got), local);
    // Up: LF becomes CR LF, an existing CR LF stays.
    if (!local.contains('\r')) {
        AsciiUpConverter up;
        std::string sent;
        for (char c : local)
            up.convert(std::string_view(&c, 1), sent);
        QCOMPARE(q(sent), network);
    }
    // A CR LF already in the text must not become CR CR LF: "x\r\ny\n" turns into "x\r\ny\r\n".
    AsciiUpConverter upAgain;
    std::string twice;
    upAgain.convert("x\r\ny\n", twice);
    QCOMPARE(q(twice), QByteArray("x\r\ny\r\n"));
}

QUENMAR_TEST_MAIN(tst_FtpWire)
#include "tst_ftpwire.moc"
