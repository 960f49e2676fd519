// The download engine's own FTP rules: the window's addresses as the wire takes them, the active
// data ports and the move back of a resume. The wire itself is tested with the FTP engine.

#include "engine/ftpwire.h"
#include "platform/ftpengine/ftpwire.h"
#include "tests/support/testenvironment.h"

#include <QHostAddress>
#include <QSet>

class tst_FtpProtocol : public QObject {
    Q_OBJECT

private slots:
    void portArgument_data();
    void portArgument();
    void findPortStaysInRange();
    void activePortPassesOverTakenOnes();
    void rollBack_data();
    void rollBack();
};

void tst_FtpProtocol::portArgument_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("argument");

    // PORT ends with the high and low bytes of the port: 3078 = 12 × 256 + 6, giving "12,6".
    QTest::newRow("worked example") << "10.0.0.5" << 3078 << QByteArray("10,0,0,5,12,6");
    // 3211 = 12 × 256 + 139, the top of the active port range.
    QTest::newRow("loopback, last port") << "127.0.0.1" << 3211 << QByteArray("127,0,0,1,12,139");
    // An IPv4-mapped IPv6 address still counts as IPv4 and takes PORT with its plain dotted quads.
    QTest::newRow("mapped IPv4") << "::ffff:127.0.0.1" << 3100 << QByteArray("127,0,0,1,12,28");
    QTest::newRow("IPv6 takes EPRT") << "::1" << 3100 << QByteArray("|2|::1|3100|");
    // The scope id "%2" is dropped from the EPRT argument.
    QTest::newRow("IPv6 with a scope") << "fe80::1%2" << 3211 << QByteArray("|2|fe80::1|3211|");
}

void tst_FtpProtocol::portArgument()
{
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(QByteArray, argument);
    const QHostAddress local(address);
    const bool extended = engine::isIpv6Control(local);
    // The leading '|' of the expected argument tells whether EPRT (IPv6) or PORT (IPv4) must be
    // chosen.
    QCOMPARE(extended, argument.startsWith('|'));
    const auto wireAddress = engine::socketAddress(local, quint16(port));
    const auto text = extended ? platform::ftpengine::eprtArgument(wireAddress)
                               : platform::ftpengine::portArgument(wireAddress);
    // A missing argument becomes an empty string, which can never equal an expected row.
    QCOMPARE(QByteArray::fromStdString(text.value_or("")), argument);
}

void tst_FtpProtocol::findPortStaysInRange()
{
    // A fixed seed makes the sequence of drawn ports the same on every run.
    std::mt19937 random(7);
    QSet<int> seen;
    for (int i = 0; i < 5000; ++i) {
        const int port = engine::FindPort(random);
        QVERIFY2(port >= 3078 && port <= 3211, qPrintable(QString::number(port)));
        seen.insert(port);
    }
    // 3211 − 3078 + 1 = 134. Over 5,000 draws, every port in the range must turn up at least once.
    QCOMPARE(seen.size(), 134);
}

void tst_FtpProtocol::activePortPassesOverTakenOnes()
{
    std::mt19937 random(3);
    QList<int> tried;
    // Builds a probe that logs each port tried into the shared list and accepts only the port
    // named free.
    const auto onlyFree = [&](int free) {
        return [&tried, free](quint16 port) {
            tried << port;
            return port == free;
        };
    };
    QCOMPARE(engine::chooseActivePort(random, onlyFree(3100)), std::optional<quint16>(3100));
    // Finding the free port must not take more tries than the range has ports.
    QVERIFY(tried.size() <= 134);

    // None free: every port of the range is tried once, and none is announced.
    tried.clear();
    // Port 0 lies outside the range, so no port is free and no port is returned.
    QCOMPARE(engine::chooseActivePort(random, onlyFree(0)), std::nullopt);
    QCOMPARE(tried.size(), 134);
    // No port is tried twice, and together with the minimum and maximum checks this covers the
    // whole range.
    QCOMPARE(QSet<int>(tried.begin(), tried.end()).size(), 134);
    QCOMPARE(*std::min_element(tried.begin(), tried.end()), 3078);
    QCOMPARE(*std::max_element(tried.begin(), tried.end()), 3211);
}

void tst_FtpProtocol::rollBack_data()
{
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("rollback");
    QTest::addColumn<qint64>("start");

    // A resume moves back once: paused at write position 50,001, the new login asks for 45,905.
    QTest::newRow("resume of a pause") << qint64(50001) << qint64(4096) << qint64(45905);
    // A 10,000-byte file resumed: position 10,001.
    QTest::newRow("resumed file") << qint64(10001) << qint64(4096) << qint64(5905);
    // Starting point = write position − rollback, clamped at 0: 3,000 − 4,096 is negative, so the
    // restart is at offset 0.
    QTest::newRow("cut at offset 0") << qint64(3000) << qint64(4096) << qint64(0);
    QTest::newRow("exactly the rollback") << qint64(4096) << qint64(4096) << qint64(0);
}

void tst_FtpProtocol::rollBack()
{
    QFETCH(qint64, position);
    QFETCH(qint64, rollback);
    QFETCH(qint64, start);
    // The restart offset is write position − rollback, clamped at 0. The new write position is one
    // past it, since write positions count from 1.
    const engine::FtpRestart moved = engine::ftpRollBack(position, rollback);
    QCOMPARE(moved.start, start);
    QCOMPARE(moved.position, start + 1);
}

QUENMAR_TEST_MAIN(tst_FtpProtocol)
#include "tst_ftpprotocol.moc"
