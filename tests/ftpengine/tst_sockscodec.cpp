// SOCKS 4 and 5 messages, byte for byte.

#include "platform/ftpengine/sockscodec.h"
#include "tests/support/testenvironment.h"

#include <QtTest>

using namespace platform::ftpengine;

namespace {

// Codec output, a std::string, as a QByteArray that QCOMPARE can print.
QByteArray q(const std::string& bytes)
{
    return QByteArray::fromStdString(bytes);
}

std::string s(const QByteArray& bytes)
{
    return bytes.toStdString();
}

} // namespace

class tst_SocksCodec : public QObject {
    Q_OBJECT

private slots:
    void socks4();
    void socks5Negotiation();
    void socks5Requests();
    void socks5Replies_data();
    void socks5Replies();
};

void tst_SocksCodec::socks4()
{
    const auto target = SocketAddress::fromText("127.0.0.1", 2121);
    // Version 4, command 1, port 2121 as 0x0849, the IPv4 address, then the user id. The length 14
    // counts the literal's own trailing NUL, which ends the user id.
    QCOMPARE(q(socks4Request(SocksCommand::connect, *target, "alice").value()),
             QByteArray("\x04\x01\x08\x49\x7f\x00\x00\x01" "alice", 14));
    // An empty user id leaves only that NUL: 9 bytes.
    QCOMPARE(q(socks4Request(SocksCommand::bind, *target, "").value()), QByteArray("\x04\x02\x08\x49\x7f\x00\x00\x01\x00", 9));
    // SOCKS 4 holds only IPv4, and a NUL inside the user id would end it early, so both requests
    // are refused.
    QVERIFY(!socks4Request(SocksCommand::connect, *SocketAddress::fromText("::1", 21), "u"));
    QVERIFY(!socks4Request(SocksCommand::connect, *target, std::string("a\0b", 3)));

    // Status 0x5a grants; 0x3039 is port 12345.
    const auto granted = decodeSocks4Reply(s(QByteArray("\x00\x5a\x30\x39\x7f\x00\x00\x02", 8)));
    QVERIFY(granted && granted->granted);
    QCOMPARE(QString::fromStdString(granted->address.text()), QStringLiteral("127.0.0.2:12345"));
    // A refusal still decodes and keeps its code.
    const auto refused = decodeSocks4Reply(s(QByteArray("\x00\x5b\x00\x00\x00\x00\x00\x00", 8)));
    QVERIFY(refused && !refused->granted);
    QCOMPARE(refused->code, 0x5b);
    // A reply whose first byte is not 0 fails to decode.
    QVERIFY(!decodeSocks4Reply(s(QByteArray("\x05\x00\x00\x00\x00\x00\x00\x00", 8))));
}

void tst_SocksCodec::socks5Negotiation()
{
    // The greeting offers method 0 alone, or methods 0 and 2 when credentials are given.
    QCOMPARE(q(socks5Greeting(false)), QByteArray("\x05\x01\x00", 3));
    QCOMPARE(q(socks5Greeting(true)), QByteArray("\x05\x02\x00\x02", 4));
    QCOMPARE(decodeSocks5Method(s(QByteArray("\x05\x02", 2))).value_or(-1), socks5UserPassword);
    // 0xff means no offered method was accepted.
    QVERIFY(!decodeSocks5Method(s(QByteArray("\x05\xff", 2))));
    QVERIFY(!decodeSocks5Method(s(QByteArray("\x04\x00", 2))));
    // Version 1, then each field behind a one-byte length: 3 for bob, 2 for pw.
    QCOMPARE(q(socks5UserPasswordRequest("bob", "pw").value()), QByteArray("\x01\x03" "bob" "\x02" "pw", 8));
    // 256 bytes overflow that length byte.
    QVERIFY(!socks5UserPasswordRequest(std::string(256, 'u'), "pw"));
    QVERIFY(!socks5UserPasswordRequest("", "pw"));
    QVERIFY(socks5AuthAccepted(s(QByteArray("\x01\x00", 2))));
    QVERIFY(!socks5AuthAccepted(s(QByteArray("\x01\x01", 2))));
}

void tst_SocksCodec::socks5Requests()
{
    // Port 21 is the final 0x0015.
    QCOMPARE(q(socks5Request(SocksCommand::connect, *SocketAddress::fromText("127.0.0.1", 21))),
             QByteArray("\x05\x01\x00\x01\x7f\x00\x00\x01\x00\x15", 10));
    // Address type 4, then sixteen bytes for ::1, then 0x0849 for port 2121.
    QByteArray v6("\x05\x02\x00\x04", 4);
    v6 += QByteArray(15, '\0') + '\x01' + QByteArray("\x08\x49", 2);
    QCOMPARE(q(socks5Request(SocksCommand::bind, *SocketAddress::fromText("::1", 2121))), v6);
}

void tst_SocksCodec::socks5Replies_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("granted");
    QTest::addColumn<QString>("address");
    // 0xc350 is port 50000. The domain reply's text keeps only its port, 80. Type 9 is unknown,
    // and the last reply ends inside the address.
    QTest::newRow("IPv4") << QByteArray("\x05\x00\x00\x01\x7f\x00\x00\x01\xc3\x50", 10) << true << true << "127.0.0.1:50000";
    QTest::newRow("refused") << QByteArray("\x05\x07\x00\x01\x00\x00\x00\x00\x00\x00", 10) << true << false << "0.0.0.0:0";
    QTest::newRow("domain") << QByteArray("\x05\x00\x00\x03\x04host\x00\x50", 11) << true << true << ":80";
    QTest::newRow("bad type") << QByteArray("\x05\x00\x00\x09\x00\x00\x00\x00\x00\x00", 10) << false << false << "";
    QTest::newRow("short") << QByteArray("\x05\x00\x00\x01\x7f\x00", 6) << false << false << "";
}

void tst_SocksCodec::socks5Replies()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, valid);
    QFETCH(bool, granted);
    QFETCH(QString, address);
    const auto decoded = decodeSocks5Reply(s(reply));
    QCOMPARE(decoded.has_value(), valid);
    // Only a decoded reply has fields to compare.
    if (!decoded)
        return;
    QCOMPARE(decoded->granted, granted);
    QCOMPARE(QString::fromStdString(decoded->address.text()), address);
}

QUENMAR_TEST_MAIN(tst_SocksCodec)
#include "tst_sockscodec.moc"
