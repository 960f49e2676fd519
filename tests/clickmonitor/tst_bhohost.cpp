/*
 * Runs the browser host program as a child process and checks its exit code, standard output and
 * standard error. The cases are URLs given as arguments or on standard input, each way the helper
 * object list can be missing or broken, registration following the stored click-monitor switch,
 * damaged registry files at start, and bad command lines. init registers the click-monitor library
 * and switches capture on before each test, so every test starts from a working setup and takes
 * part of it away. The checks expect exit code 0 after navigating, 1 for a bad command line and 2
 * for a helper or library that cannot be used.
 */
#include "platform/comlite/inprocserver.h"
#include "platform/paths/paths.h"
#include "platform/registry/registry.h"
#include "shared/clickmonitorcontract.h"
#include "shared/clickmonitorswitch.h"
#include "shared/cregister.h"
#include "shared/storedsettings.h"
#include "tests/support/browserprocess.h"
#include "tests/support/wholefile.h"
#include "tests/support/testenvironment.h"

#include <QDir>
#include <QTemporaryDir>

#include <dlfcn.h>
#include <unistd.h>

namespace {

const std::string helpers = comlite::BrowserHelperObjectsKey;
// The in-process server entry of the click monitor's class; the broken-helper rows point its
// default value at various files.
const std::string inproc = "Software\\Classes\\CLSID\\" + std::string(ClickMonitorClassId) + "\\InprocServer32";

platform::Registry machine()
{
    return platform::Registry(platform::RegistryRoot::LocalMachine);
}

// A shared library that is no in-process server: the C library, already loaded in every
// process, so loading and unloading it again runs none of its start-up.
std::string someOtherLibrary()
{
    Dl_info info {};
    // dladdr names the file of the library that defines getpid; when it cannot, an empty path
    // comes back.
    dladdr(reinterpret_cast<void*>(&::getpid), &info);
    return info.dli_fname ? info.dli_fname : "";
}

} // namespace

class TestBhohost : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Tests unregister the library or switch capture off, and rely on this step to restore
        // both before the next test.
        QCOMPARE(runBrowser({"--register", libraryPath()}).exitCode, 0);
        QVERIFY(IECapClicks(true));
    }

    void readsUrlsFromStandardInput()
    {
        QProcess browser;
        browser.start(bhohostPath(), {});
        // Lines may end in "\r\n" or "\n", and each of the three lines, the empty last one
        // included, gives one "navigate".
        browser.write("http://127.0.0.1:1/a.zip\r\nhttps://h/b.zip\n\n");
        browser.closeWriteChannel();
        QVERIFY(browser.waitForFinished(20000));
        QCOMPARE(browser.exitCode(), 0);
        QCOMPARE(browser.readAllStandardOutput(), QByteArray("navigate\nnavigate\nnavigate\n"));
    }

    // A browser that hosts nothing navigates every URL, and says why.
    void browsesWithoutHelperObjects_data()
    {
        QTest::addColumn<int>("setup");
        QTest::newRow("no helper objects key") << 0;
        QTest::newRow("no helper object in it") << 1;
        QTest::newRow("monitor unregistered") << 2;
    }

    void browsesWithoutHelperObjects()
    {
        QFETCH(int, setup);
        switch (setup) {
        // Three ways to leave nothing switched on: removing the helper objects key after switching
        // off, leaving that key empty, or unregistering the library.
        case 0: QVERIFY(IECapClicks(false) && machine().deleteKey(helpers)); break;
        case 1: QVERIFY(IECapClicks(false)); break;
        case 2: QCOMPARE(runBrowser({"--unregister", libraryPath()}).exitCode, 0); break;
        }
        const BrowserRun run = runBrowser({"http://127.0.0.1:1/a.zip", "http://127.0.0.1:1/b.exe"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(run.out, QString("navigate\nnavigate\n"));
        QVERIFY2(run.err.startsWith("bhohost: no helper objects are switched on"), qPrintable(run.err));
    }

    void missingOrBrokenHelpers_data()
    {
        QTest::addColumn<int>("setup");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a class identifier") << 2 << "\"Mirrowen\" is not a class identifier";
        QTest::newRow("class not registered") << 3 << "is not registered";
        QTest::newRow("library missing") << 4 << "/nonexistent/libMirrowen.so is missing";
        QTest::newRow("not a library") << 5 << "cannot be loaded";
        QTest::newRow("not an in-process server") << 6 << "is not an in-process server: it has no export";
    }

    void missingOrBrokenHelpers()
    {
        QFETCH(int, setup);
        QFETCH(QString, message);
        platform::Registry registry = machine();
        QTemporaryDir dir;
        QFile text(dir.filePath("libText.so"));
        // The file is written and closed on every row so its bytes are on disk before the browser
        // reads them, though only setup 5 uses it.
        QVERIFY(text.open(QIODevice::WriteOnly) && text.write("not a library") > 0);
        text.close();
        // Setups 3 to 6 keep the switch-on from init, so the click monitor's class stays listed
        // and each breaks its server entry; setup 2 adds a subkey whose name is no class
        // identifier.
        switch (setup) {
        case 2: QVERIFY(IECapClicks(false) && registry.createKey(helpers + "\\Mirrowen")); break;
        case 3: QVERIFY(registry.setValue(inproc, "", "")); break;
        case 4: QVERIFY(registry.setValue(inproc, "", "/nonexistent/libMirrowen.so")); break;
        case 5: QVERIFY(registry.setValue(inproc, "", text.fileName().toStdString())); break;
        case 6: QVERIFY(registry.setValue(inproc, "", someOtherLibrary())); break;
        }
        const BrowserRun run = runBrowser({"http://127.0.0.1:1/a.zip"});
        QVERIFY2(run.exitCode == 2, qPrintable(run.err));
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.startsWith("bhohost: ") && run.err.contains(message), qPrintable(run.err));
        // Only setup 2 creates this key.
        registry.deleteKey(helpers + "\\Mirrowen");
    }

    // The installer step switches the browser's helper object on as the download manager's
    // click-monitor box does, when the stored box is on (also on a fresh profile); unregistering
    // switches it off.
    void registrationFollowsTheClickMonitorBox_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("on");
        QTest::newRow("fresh profile") << QString() << true;
        QTest::newRow("True") << "True" << true;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("False") << "False" << false;
        QTest::newRow("0") << "0" << false;
        // As the download manager's loader and box read it.
        QTest::newRow("no switch") << "maybe" << true;
    }

    void registrationFollowsTheClickMonitorBox()
    {
        QFETCH(QString, stored);
        QFETCH(bool, on);
        QCOMPARE(runBrowser({"--unregister", libraryPath()}).exitCode, 0);
        QVERIFY(!IsClickMonitorRegistered());
        if (!stored.isNull())
            QVERIFY(storeSetting("ClickCapture", stored.toStdString()));
        // The guard removes the stored setting at scope exit, even when a check fails and returns
        // early.
        const auto forget = qScopeGuard([] { CRegister().REGDeleteSetting(HKEY_LOCAL_MACHINE, SettingsKey, "ClickCapture"); });
        QCOMPARE(runBrowser({"--register", libraryPath()}).exitCode, 0);
        QCOMPARE(IsClickMonitorRegistered(), on);
        // Registered once more, the helper object stays as the box says.
        QCOMPARE(runBrowser({"--register", libraryPath()}).exitCode, 0);
        QCOMPARE(IsClickMonitorRegistered(), on);
        QCOMPARE(runBrowser({"--unregister", libraryPath()}).exitCode, 0);
        QVERIFY(!IsClickMonitorRegistered());
    }

    // Damaged registry files are kept aside when the browser starts, told on standard error once
    // and written to the error log.
    void damagedHivesAreKeptAsideAtStart()
    {
        const QDir registryDir(QString::fromStdString(platform::registryDir().string()));
        // Both hive files get the same damaged bytes.
        const QByteArray damaged = "Quenmar registry hive 1\r\n[Software]\r\n\"ClickCapture\"=\"0";
        for (const char* hive : {"LocalMachine.hive", "CurrentUser.hive"}) {
            QFile file(registryDir.filePath(hive));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(damaged) == damaged.size());
        }
        // Kept copies are removed at the end so later tests find none.
        const auto removeKept = qScopeGuard([&] {
            for (const QString& name : registryDir.entryList({"*.damaged-*"}, QDir::Files))
                QFile::remove(registryDir.filePath(name));
        });

        const BrowserRun first = runBrowser({"http://127.0.0.1:1/a.zip"});
        QVERIFY2(first.exitCode == 0, qPrintable(first.err));
        QCOMPARE(first.out, QString("navigate\n"));
        // Expects one kept copy per hive, byte for byte what was written, each named on standard
        // error and in the error log.
        const QStringList kept = registryDir.entryList({"*.damaged-*"}, QDir::Files);
        QCOMPARE(kept.size(), 2);
        const QByteArray log = readWholeFile(QString::fromStdString((platform::dataDir() / "errorlog.txt").string()));
        for (const QString& name : kept) {
            QCOMPARE(readWholeFile(registryDir.filePath(name)), damaged);
            QVERIFY2(first.err.contains("it was kept as " + registryDir.filePath(name)), qPrintable(first.err));
            QVERIFY2(log.contains(registryDir.filePath(name).toUtf8()), log.constData());
        }

        // The second start finds nothing to keep aside and reports nothing.
        const BrowserRun second = runBrowser({"http://127.0.0.1:1/a.zip"});
        QVERIFY2(!second.err.contains("kept as"), qPrintable(second.err));
        QCOMPARE(registryDir.entryList({"*.damaged-*"}, QDir::Files), kept);
    }

    void commandLine()
    {
        // An unknown option and "--register" without a path are command-line errors (1); a missing
        // library gives 2.
        QCOMPARE(runBrowser({"--bogus"}).exitCode, 1);
        QCOMPARE(runBrowser({"--register"}).exitCode, 1);
        const BrowserRun missing = runBrowser({"--register", "/nonexistent/libMirrowen.so"});
        QCOMPARE(missing.exitCode, 2);
        QVERIFY(missing.err.contains("is missing"));
        const BrowserRun unregistered = runBrowser({"--unregister", libraryPath()});
        QCOMPARE(unregistered.exitCode, 0);
        // The path printed after "Unregistered " is absolute.
        QVERIFY(unregistered.out.startsWith("Unregistered /"));
        QVERIFY(!machine().keyExists(inproc));
    }
};

QUENMAR_TEST_MAIN(TestBhohost)
#include "tst_bhohost.moc"
