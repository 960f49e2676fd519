/*
 * Checks ExtraTimer, which counts calls to tick() and emits Timer once the count reaches
 * Interval() units. The data rows show unit 0 counting single ticks, unit 1 counting 60, unit 2
 * counting 3600 and unit 3 counting 86400. Most tests drive tick() by hand through firingTicks.
 * The last test lets the inner timer, built with a 1 ms period, do the ticking while Enabled() is
 * true. The rows also pin that unknown units never fire, that a 0 interval fires on every tick and
 * that changing settings keeps the count.
 */
#include "shared/extratimer.h"
#include "tests/support/testenvironment.h"

#include <QSignalSpy>

#include <limits>

using namespace std::chrono_literals;

namespace {

// Tick numbers (1-based) on which Timer fired.
QList<qint64> firingTicks(ExtraTimer& timer, qint64 ticks)
{
    QList<qint64> fired;
    // Appends a placeholder on each Timer, and the loop swaps it for the tick number, so interval
    // 2 over 7 ticks gives 2, 4, 6.
    const auto connection = QObject::connect(&timer, &ExtraTimer::Timer, [&] { fired << 0; });
    for (qint64 i = 1; i <= ticks; ++i) {
        const auto before = fired.size();
        timer.tick();
        if (fired.size() != before)
            fired.back() = i;
    }
    // Disconnected because the lambda holds a reference to the local list, which must not be
    // written after this function returns.
    QObject::disconnect(connection);
    return fired;
}

} // namespace

class TestExtraTimer : public QObject {
    Q_OBJECT

private slots:
    void newTimer()
    {
        ExtraTimer timer;
        QCOMPARE(timer.Interval(), 1);
        QCOMPARE(timer.IntervalUnit(), 0);
        QVERIFY(!timer.Enabled());
    }

    void firesEveryIntervalOfItsUnit_data()
    {
        QTest::addColumn<qint32>("unit");
        QTest::addColumn<qint32>("interval");
        QTest::addColumn<qint64>("ticks");
        QTest::addColumn<QList<qint64>>("fired");
        QTest::newRow("2 seconds") << 0 << 2 << qint64(7) << QList<qint64>{2, 4, 6};
        QTest::newRow("0 means every tick") << 0 << 0 << qint64(3) << QList<qint64>{1, 2, 3};
        QTest::newRow("5 minutes") << 1 << 5 << qint64(650) << QList<qint64>{300, 600};
        QTest::newRow("1 hour") << 2 << 1 << qint64(7300) << QList<qint64>{3600, 7200};
        QTest::newRow("1 day") << 3 << 1 << qint64(86400) << QList<qint64>{86400};
        QTest::newRow("unknown unit 4") << 4 << 1 << qint64(1000) << QList<qint64>{};
        QTest::newRow("unknown unit -1") << -1 << 0 << qint64(1000) << QList<qint64>{};
        // Interval x 86400 leaves 32 bits here; it must not wrap round to something small.
        QTest::newRow("largest interval in days") << 3 << std::numeric_limits<qint32>::max() << qint64(100000)
                                                  << QList<qint64>{};
    }

    void firesEveryIntervalOfItsUnit()
    {
        QFETCH(qint32, unit);
        QFETCH(qint32, interval);
        QFETCH(qint64, ticks);
        QFETCH(QList<qint64>, fired);
        ExtraTimer timer;
        timer.setIntervalUnit(unit);
        timer.setInterval(interval);
        QCOMPARE(firingTicks(timer, ticks), fired);
    }

    void changesKeepTheCount()
    {
        ExtraTimer timer;
        timer.setInterval(60);
        for (int i = 0; i < 30; ++i)
            timer.tick();
        timer.setEnabled(true);
        timer.setEnabled(false);
        timer.setInterval(60);
        timer.setIntervalUnit(0);
        QCOMPARE(timer.tickCount(), 30);
        // The total of 60 is reached on the 30th further tick, because the first 30 ticks survived
        // the enable, disable and re-set calls.
        QCOMPARE(firingTicks(timer, 30), QList<qint64>{30});

        // A shorter interval given late fires on the next tick.
        for (int i = 0; i < 20; ++i)
            timer.tick();
        timer.setInterval(10);
        QCOMPARE(firingTicks(timer, 1), QList<qint64>{1});
    }

    void innerTimerTicksWhileEnabled()
    {
        ExtraTimer timer(nullptr, 1ms);
        timer.setInterval(3);
        QSignalSpy fired(&timer, &ExtraTimer::Timer);
        timer.setEnabled(true);
        QVERIFY(timer.Enabled());
        QTRY_VERIFY_WITH_TIMEOUT(fired.count() >= 2, 5000);
        // Two firings with fewer than 3 ticks counted show that the count starts again after each
        // firing rather than growing.
        QVERIFY(timer.tickCount() < 3);
        timer.setEnabled(false);
        const qint64 stoppedAt = timer.tickCount();
        QTest::qWait(30);
        QCOMPARE(timer.tickCount(), stoppedAt);
    }
};

QUENMAR_TEST_MAIN(TestExtraTimer)
#include "tst_extratimer.moc"
