#include "engine/segments.h"
#include "engine/targetfile.h"
#include "engine/transferrate.h"
#include "tests/support/testenvironment.h"

#include <QFile>
#include <QTemporaryDir>

using namespace engine;

class tst_Segments : public QObject {
    Q_OBJECT

private slots:
    void segmentCount_data();
    void segmentCount();
    void planAndRanges();
    void rollBack_data();
    void rollBack();
    void resumeOfLocalFile_data();
    void resumeOfLocalFile();
    void percentGuardsZeroSize();
    void rate();
    void targetFileWritesAtOffsets();
    void targetFileReportsFullDisk();
};

namespace {

// The defaults of the settings: 2, 5, 10, 15, 20 MiB, the lower bounds of ranges 2 to 5 one byte up.
const SegmentSizeBounds defaults = {2097152, 5242880, 5242881, 10485760, 10485761,
                                    15728640, 15728641, 20971520, 20971521};

} // namespace

void tst_Segments::segmentCount_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("count");   // 0: in no range
    QTest::newRow("below the first bound") << qint64(2097151) << 0;
    QTest::newRow("first bound") << qint64(2097152) << 2;
    QTest::newRow("top of range 2") << qint64(5242880) << 2;
    QTest::newRow("range 3") << qint64(5242881) << 3;
    QTest::newRow("range 5") << qint64(20971520) << 5;
    QTest::newRow("six") << qint64(20971521) << 6;
    QTest::newRow("beyond 4 GiB") << (qint64(5) << 30) << 6;
}

void tst_Segments::segmentCount()
{
    QFETCH(qint64, size);
    QFETCH(int, count);
    QCOMPARE(int(segmentCountForSize(size, defaults).value_or(0)), count);
}

void tst_Segments::planAndRanges()
{
    SegmentStarts starts;
    SegmentPositions positions;
    planSegments(10000001, 3, starts, positions);
    QCOMPARE(starts[1], qint64(3333333));
    QCOMPARE(starts[2], qint64(6666666));
    QCOMPARE(starts[3], qint64(10000001));
    QCOMPARE(positions[1], qint64(3333334));

    const ByteRange fresh = segmentRange(starts, positions, 1, false);
    QCOMPARE(fresh.first, qint64(3333333));
    QCOMPARE(fresh.last, qint64(6666665));
    QCOMPARE(receivedBytes(3, starts, positions), qint64(0));

    positions[0] += 500;
    positions[2] = starts[3] + 1;   // the last segment is complete
    QCOMPARE(receivedBytes(3, starts, positions), qint64(500 + 3333335));
    QVERIFY(segmentComplete(starts, positions, 2));
    QVERIFY(segmentRange(starts, positions, 2, true).isEmpty());
    QCOMPARE(segmentRange(starts, positions, 0, true).first, qint64(500));

    // Six segments of a file beyond 4 GiB keep 64-bit starts.
    const qint64 big = (qint64(4) << 30) + 17;
    planSegments(big, 6, starts, positions);
    QCOMPARE(starts[5], 5 * (big / 6));
    QCOMPARE(segmentRange(starts, positions, 5, false).last, big - 1);
}

void tst_Segments::rollBack_data()
{
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("moved");
    QTest::newRow("one connection") << qint64(100001) << qint64(0) << qint64(95905);
    QTest::newRow("not beyond the roll-back") << qint64(3000) << qint64(0) << qint64(3000);
    QTest::newRow("never before its own start") << qint64(1000101) << qint64(1000000) << qint64(1000001);
}

void tst_Segments::rollBack()
{
    QFETCH(qint64, position);
    QFETCH(qint64, start);
    QTEST(rolledBackPosition(position, start, 4096), "moved");
}

void tst_Segments::resumeOfLocalFile_data()
{
    QTest::addColumn<qint64>("localLength");
    QTest::addColumn<qint64>("position");
    QTest::newRow("resumes before the end") << qint64(100000) << qint64(95904);
    QTest::newRow("short file from the start") << qint64(4096) << qint64(1);
    QTest::newRow("larger than the remote file") << qint64(300000) << qint64(1);
}

void tst_Segments::resumeOfLocalFile()
{
    QFETCH(qint64, localLength);
    QTEST(resumePosition(1, localLength, 200000, 4096), "position");
}

void tst_Segments::percentGuardsZeroSize()
{
    QCOMPARE(percentOf(250, 1000), std::optional<int>(25));
    QVERIFY(!percentOf(5, 0));
    QCOMPARE(percentOf(1010, 1000), std::optional<int>(100));
    QCOMPARE(percentOf(qint64(3) << 40, qint64(6) << 40), std::optional<int>(50));
}

void tst_Segments::rate()
{
    const RateSample sample = rateSample(1512000, 1000000, 1512000 + 1024000, 2.5);
    QCOMPARE(sample.bytesPerSecond, 204800.0);
    QVERIFY(sample.secondsLeft > 4.99 && sample.secondsLeft < 5.0);
    QCOMPARE(rateSample(10, 10, 100, 2.5).bytesPerSecond, 0.0);
    // Positions moved back by a restart from byte 0: no bytes, and no division by zero.
    const RateSample restarted = rateSample(99, 100, 1000, 2.5);
    QCOMPARE(restarted.bytesPerSecond, 0.0);
    QCOMPARE(restarted.secondsLeft, 2.5 * 900);
}

void tst_Segments::targetFileWritesAtOffsets()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.bin");
    {
        QFile existing(path);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("0123456789");
    }
    auto file = TargetFile::open(path);
    QVERIFY(file);
    // Opening never truncates; writes land at their offsets, also past 4 GiB.
    QCOMPARE(file->size(), qint64(10));
    QCOMPARE(file->writeAt(2, "ab", 2), qint64(2));
    const qint64 far = (qint64(4) << 30) + 5;
    QCOMPARE(file->writeAt(far, "Z", 1), qint64(1));
    QCOMPARE(file->size(), far + 1);
    QFile check(path);
    QVERIFY(check.open(QIODevice::ReadOnly));
    QCOMPARE(check.read(10), QByteArray("01ab456789"));
    QVERIFY(check.seek(far));
    QCOMPARE(check.read(1), QByteArray("Z"));
    QVERIFY(file->truncate(4));
    QCOMPARE(file->size(), qint64(4));
}

void tst_Segments::targetFileReportsFullDisk()
{
    auto file = TargetFile::open(QStringLiteral("/dev/full"));
    QVERIFY(file);
    QCOMPARE(file->writeAt(0, "abc", 3), qint64(0));
    QVERIFY(!file->errorString().isEmpty());
    QVERIFY(!TargetFile::open(QStringLiteral("/nonexistent-folder/x.bin")));
}

QUENMAR_TEST_MAIN(tst_Segments)
#include "tst_segments.moc"
