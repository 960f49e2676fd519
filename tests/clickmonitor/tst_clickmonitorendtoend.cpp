#include "clickmonitor/monitorsettings.h"
#include "manager/frmsettings.h"
#include "manager/historyfile.h"
#include "manager/settingsholder.h"
#include "platform/paths/paths.h"
#include "shared/clickmonitorswitch.h"
#include "shared/storedsettings.h"
#include "shared/cregister.h"
#include "tests/peers/nginxpeer.h"
#include "tests/peers/testfiles.h"
#include "tests/support/browserprocess.h"
#include "tests/support/downloadmanagerprocess.h"
#include "tests/support/testenvironment.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>

namespace {

void storeManagerSetting(const char* name, const QString& text)
{
    QVERIFY(storeSetting(name, text.toStdString()));
}

void storeMonitorSetting(const char* name, const QString& text)
{
    QVERIFY(CRegister().REGSaveSetting(HKEY_LOCAL_MACHINE, MonitorKey, name, text.toStdString()));
}

// Each download starts with one probe request, then fetches its segments.
int downloadsOf(const QStringList& accessLog, const QString& path)
{
    return int(accessLog.filter("\"GET " + path + " HTTP/1.1\"").filter("user_agent=\"Zq\"").size());
}

} // namespace

class TestClickMonitorEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(runBrowser({"--register", libraryPath()}).exitCode, 0);
        QVERIFY(IECapClicks(true));
    }

    // A new user: empty registry and data folders, the installer step of the README's first
    // command, then the download manager and a click on a monitored link, with no visit to the
    // settings. The box shows the monitor on and the browser's switch agrees.
    void firstStartCapturesWithoutTouchingTheSettings()
    {
        for (const auto& folder : {platform::registryDir(), platform::dataDir()}) {
            QDir(QString::fromStdString(folder.string())).removeRecursively();
            QDir().mkpath(QString::fromStdString(folder.string()));
        }
        QTemporaryDir served;
        QTemporaryDir target;
        QVERIFY(makeTestFile(served.filePath("setup.zip"), 200000, 7));
        NginxPeer nginx({.documentRoot = served.path()});
        QVERIFY_PEER(nginx);

        const BrowserRun registration = runBrowser({"--register", libraryPath()});
        QVERIFY2(registration.exitCode == 0, qPrintable(registration.err));
        QVERIFY(IsClickMonitorRegistered());
        {
            SettingsHolder::install();
            QVERIFY(frmSettings::instance().chkIE->isChecked());
            frmSettings::instance().Unload();
        }

        // The first URL of a run goes to the save-as prompt, where the user begins the download;
        // the finished download is announced.
        const QString saved = QDir(target.path()).filePath("setup.zip");
        DownloadManagerProcess harlune({.dialogAnswers = {"save-as " + saved, "press Begin Download", "button Ok"}});
        QVERIFY2(harlune.waitForReceiver(), qPrintable(harlune.errors()));
        const BrowserRun click = runBrowser({nginx.url("/setup.zip")});
        QVERIFY2(click.exitCode == 0, qPrintable(click.err));
        QCOMPARE(click.out, QStringLiteral("cancel\n"));
        QTRY_COMPARE_WITH_TIMEOUT(sha256OfFile(saved), sha256OfFile(served.filePath("setup.zip")), 30000);
        QCOMPARE(harlune.terminate(), 0);
        const QString errors = harlune.errors();
        QVERIFY2(!errors.contains("no answer for the dialog"), qPrintable(errors));
        QCOMPARE(downloadsOf(nginx.accessLog(2), "/setup.zip"), 1);
        // The next test starts with empty lists.
        QFile::remove(QString::fromStdString(historyFilePath().string()));
    }


    void monitoredLinkIsDownloadedByTheRunningDownloadManager()
    {
        QTemporaryDir served;
        QTemporaryDir target;
        QVERIFY(makeTestFile(served.filePath("first.zip"), 1000, 1));
        QVERIFY(makeTestFile(served.filePath("pkg.zip"), 3 * 1024 * 1024 + 5, 2));
        QVERIFY(makeTestFile(served.filePath("doc.pdf"), 1000, 3));
        NginxPeer nginx({.documentRoot = served.path()});
        QVERIFY_PEER(nginx);

        storeManagerSetting("DownloadNowOption", "True");
        storeManagerSetting("DownloadPromptOption", "False");
        storeManagerSetting("DownloadLaterOption", "False");
        storeManagerSetting("SaveSameDir", "True");
        storeManagerSetting("TextSameDir", target.path());
        storeManagerSetting("PromptDone", "0");
        // The monitor's own list: servers named localhost are left to the browser.
        storeMonitorSetting("MonitorServer", "*localhost");

        // The first URL of a run always goes to the save-as prompt: that one is cancelled.
        DownloadManagerProcess harlune({.dialogAnswers = {"save-as"}});
        QVERIFY2(harlune.waitForReceiver(), qPrintable(harlune.errors()));

        const BrowserRun first = runBrowser({nginx.url("/first.zip")});
        QCOMPARE(first.exitCode, 0);
        QCOMPARE(first.out, QStringLiteral("cancel\n"));

        const QString pkg = nginx.url("/pkg.zip");
        const QString excluded = QString("http://localhost:%1/pkg.zip").arg(nginx.port());
        const BrowserRun browsing
            = runBrowser({pkg, nginx.url("/doc.pdf"), excluded, nginx.url("/folder/"), "http://", "ftp://"});
        QCOMPARE(browsing.exitCode, 0);
        QCOMPARE(browsing.out.split('\n', Qt::SkipEmptyParts),
                 QStringList({"cancel", "navigate", "navigate", "navigate", "navigate", "navigate"}));

        const QString saved = QDir(target.path()).filePath("pkg.zip");
        const QByteArray original = sha256OfFile(served.filePath("pkg.zip"));
        QTRY_COMPARE_WITH_TIMEOUT(sha256OfFile(saved), original, 30000);
        QCOMPARE(QDir(target.path()).entryList(QDir::Files), QStringList({"pkg.zip"}));

        QCOMPARE(harlune.terminate(), 0);
        const QString errors = harlune.errors();
        QVERIFY2(!errors.contains("no answer for the dialog"), qPrintable(errors));
        // The intake took it: it stands in the completed list that the program kept.
        std::error_code error;
        const auto history = readHistoryFile(historyFilePath(), error);
        QVERIFY(history);
        QCOMPARE(history->completed.size(), std::size_t(1));
        QCOMPARE(history->completed[0].value(5), pkg);
        QCOMPARE(history->completed[0].value(0), saved);

        // With the download manager gone the browser goes on at once.
        const BrowserRun alone = runBrowser({pkg}, 10000);
        QCOMPARE(alone.exitCode, 0);
        QCOMPARE(alone.out, QStringLiteral("navigate\n"));
    }

    void killedDownloadManagerLeavesTheBrowserAlone()
    {
        DownloadManagerProcess harlune;
        QVERIFY2(harlune.waitForReceiver(), qPrintable(harlune.errors()));
        harlune.kill();
        const BrowserRun alone = runBrowser({"http://127.0.0.1:1/a.zip"}, 10000);
        QCOMPARE(alone.exitCode, 0);
        QCOMPARE(alone.out, QStringLiteral("navigate\n"));
        QVERIFY(!receiverListed());
    }
};

QUENMAR_TEST_MAIN(TestClickMonitorEndToEnd)
#include "tst_clickmonitorendtoend.moc"
