/*
 * Raises SIGTERM, SIGINT and SIGHUP in this process and checks that TerminationWatch turns each
 * into exactly one terminationRequested, emitted later from the event loop rather than during
 * raise.
 */
#include "platform/ui/terminationwatch.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QSignalSpy>

#include <csignal>

using platform::ui::TerminationWatch;

class tst_TerminationWatch : public QObject {
    Q_OBJECT
private slots:
    void signalsArriveOnTheEventLoop_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }

    void signalsArriveOnTheEventLoop()
    {
        QFETCH(int, signal);
        TerminationWatch watch;
        QSignalSpy spy(&watch, &TerminationWatch::terminationRequested);
        ::raise(signal);
        // Nothing runs inside the handler; the request comes through the event loop.
        QCOMPARE(spy.count(), 0);
        // spy.wait runs the event loop, which is where the request is delivered.
        QVERIFY(spy.wait(5000));
        QCOMPARE(spy.count(), 1);
    }
};

QUENMAR_TEST_MAIN(tst_TerminationWatch)
#include "tst_terminationwatch.moc"
