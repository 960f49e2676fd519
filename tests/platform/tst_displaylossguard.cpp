// The ends Qt's X11 plugin takes when the display goes, while a guard lives: its warning, then
// exit(1). The save runs, the status stays, and no static object is destroyed under the program.

#include "platform/ui/displaylossguard.h"
#include "tests/support/testenvironment.h"
#include "tests/support/wholefile.h"

#include <QProcess>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

// Leaves a mark when the exit handlers destroy it.
struct MarkedOnDestruction {
    std::string file;
    ~MarkedOnDestruction()
    {
        if (!file.empty())
            writeWholeFile(QString::fromStdString(file), "destroyed");
    }
};

// Arms a guard that marks saveMark, then ends the way named.
int runGuardedEnd(const std::string& way, const std::string& saveMark, const std::string& staticMark)
{
    static MarkedOnDestruction made;
    made.file = staticMark;
    auto guard = std::make_unique<platform::ui::DisplayLossGuard>(
        [saveMark] { writeWholeFile(QString::fromStdString(saveMark), "saved"); });
    if (way == "warning")
        qWarning("The X11 connection broke (error 1). Did the X11 server die?");
    if (way == "other thread")
        std::thread([] { std::exit(5); }).join();
    if (way == "disarmed")
        guard.reset();
    std::exit(3);
}

} // namespace

class TestDisplayLossGuard : public QObject {
    Q_OBJECT

private slots:
    void endWhileGuarded_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("destroyed");
        // Qt's warning comes first: everything still stands.
        QTest::newRow("warning") << "warning" << 1 << true << false;
        // An exit() with no warning before it (a logging rule hid it).
        QTest::newRow("exit") << "exit" << 3 << true << false;
        // The program's own end after its event loop: exit runs as always.
        QTest::newRow("disarmed") << "disarmed" << 3 << false << true;
        QTest::newRow("other thread") << "other thread" << 5 << false << true;
    }

    void endWhileGuarded()
    {
        QFETCH(QString, way);
        QFETCH(int, status);
        QFETCH(bool, saved);
        QFETCH(bool, destroyed);
        QTemporaryDir dir;
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {"--guarded-end", way, dir.filePath("saved"), dir.filePath("destroyed")});
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), status);
        QCOMPARE(QFile::exists(dir.filePath("saved")), saved);
        QCOMPARE(QFile::exists(dir.filePath("destroyed")), destroyed);
        // The warning still reaches the log.
        if (way == "warning")
            QVERIFY(child.readAllStandardError().contains("The X11 connection broke"));
    }
};

std::optional<int> childRole(int argc, char** argv)
{
    if (argc == 5 && std::string_view(argv[1]) == "--guarded-end")
        return runGuardedEnd(argv[2], argv[3], argv[4]);
    return std::nullopt;
}

QUENMAR_TEST_MAIN_WITH_CHILD_ROLES(TestDisplayLossGuard, childRole)
#include "tst_displaylossguard.moc"
