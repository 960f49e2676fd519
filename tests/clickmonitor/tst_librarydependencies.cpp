#include "platform/paths/paths.h"
#include "tests/support/testenvironment.h"

#include <QProcess>

// The click monitor is loaded into every browser window's process: whatever it needs, the browser
// must load as well. It brings neither Qt nor libsodium along.
class TestLibraryDependencies : public QObject {
    Q_OBJECT

private slots:
    void clickMonitorNeedsNoQtLibrary()
    {
        const QString library = QString::fromStdString((platform::programDir() / "libMirrowen.so").string());
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), {library});
        QVERIFY(ldd.waitForFinished(30000));
        const QString needed = QString::fromLocal8Bit(ldd.readAllStandardOutput());
        QCOMPARE(ldd.exitCode(), 0);
        // Every library it needs, and theirs in turn, one a line.
        QVERIFY2(needed.contains(QLatin1String("libc.so")), qPrintable(needed));
        QVERIFY2(!needed.contains(QLatin1String("not found")), qPrintable(needed));
        QVERIFY2(!needed.contains(QLatin1String("libQt")), qPrintable(needed));
        QVERIFY2(!needed.contains(QLatin1String("libsodium")), qPrintable(needed));
    }
};

QUENMAR_TEST_MAIN(TestLibraryDependencies)
#include "tst_librarydependencies.moc"
