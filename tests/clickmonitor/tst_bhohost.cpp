#include "manager/ieCapClicks.h"
#include "platform/comlite/inprocserver.h"
#include "platform/registry/registry.h"
#include "shared/clickmonitorcontract.h"
#include "tests/clickmonitor/browserprocess.h"
#include "tests/support/testenvironment.h"

#include <QTemporaryDir>

#include <dlfcn.h>
#include <unistd.h>

namespace {

const std::string helpers = comlite::BrowserHelperObjectsKey;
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
    dladdr(reinterpret_cast<void*>(&::getpid), &info);
    return info.dli_fname ? info.dli_fname : "";
}

} // namespace

class TestBhohost : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        QCOMPARE(runBrowser({"--register", libraryPath()}).exitCode, 0);
        QVERIFY(IECapClicks(true));
    }

    void readsUrlsFromStandardInput()
    {
        QProcess browser;
        browser.start(bhohostPath(), {});
        browser.write("http://127.0.0.1:1/a.zip\r\nhttps://h/b.zip\n\n");
        browser.closeWriteChannel();
        QVERIFY(browser.waitForFinished(20000));
        QCOMPARE(browser.exitCode(), 0);
        QCOMPARE(browser.readAllStandardOutput(), QByteArray("navigate\nnavigate\nnavigate\n"));
    }

    void missingOrBrokenHelpers_data()
    {
        QTest::addColumn<int>("setup");
        QTest::addColumn<QString>("message");
        QTest::newRow("no helper objects key") << 0 << "Browser Helper Objects is missing";
        QTest::newRow("no helper object in it") << 1 << "Browser Helper Objects is empty";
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
        QVERIFY(text.open(QIODevice::WriteOnly) && text.write("not a library") > 0);
        text.close();
        switch (setup) {
        case 0: QVERIFY(IECapClicks(false) && registry.deleteKey(helpers)); break;
        case 1: QVERIFY(IECapClicks(false)); break;
        case 2: QVERIFY(IECapClicks(false) && registry.createKey(helpers + "\\Mirrowen")); break;
        case 3: QCOMPARE(runBrowser({"--unregister", libraryPath()}).exitCode, 0); break;
        case 4: QVERIFY(registry.setValue(inproc, "", "/nonexistent/libMirrowen.so")); break;
        case 5: QVERIFY(registry.setValue(inproc, "", text.fileName().toStdString())); break;
        case 6: QVERIFY(registry.setValue(inproc, "", someOtherLibrary())); break;
        }
        const BrowserRun run = runBrowser({"http://127.0.0.1:1/a.zip"});
        QVERIFY2(run.exitCode == 2, qPrintable(run.err));
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.startsWith("bhohost: ") && run.err.contains(message), qPrintable(run.err));
        registry.deleteKey(helpers + "\\Mirrowen");
    }

    void commandLine()
    {
        QCOMPARE(runBrowser({"--bogus"}).exitCode, 1);
        QCOMPARE(runBrowser({"--register"}).exitCode, 1);
        const BrowserRun missing = runBrowser({"--register", "/nonexistent/libMirrowen.so"});
        QCOMPARE(missing.exitCode, 2);
        QVERIFY(missing.err.contains("is missing"));
        const BrowserRun unregistered = runBrowser({"--unregister", libraryPath()});
        QCOMPARE(unregistered.exitCode, 0);
        QVERIFY(unregistered.out.startsWith("Unregistered /"));
        QVERIFY(!machine().keyExists(inproc));
    }
};

QUENMAR_TEST_MAIN(TestBhohost)
#include "tst_bhohost.moc"
