#include "manager/frmfile.h"
#include "manager/frmmain.h"
#include "manager/frmurl.h"
#include "manager/frmzqlocater.h"
#include "manager/settingsholder.h"
#include "shared/clickmonitorswitch.h"
#include "shared/storedsettings.h"
#include "shared/modsettings.h"
#include "tests/peers/nginxpeer.h"
#include "tests/peers/testfiles.h"
#include "tests/support/browserprocess.h"
#include "tests/support/saveasanswer.h"
#include "tests/support/testenvironment.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QThread>

#include <algorithm>
#include <memory>

namespace {

// A stand-in browser handing one URL over, its answer noted in the log when it arrives.
std::unique_ptr<QProcess> startBrowser(const QString& url, const QString& name, QStringList& log)
{
    auto process = std::make_unique<QProcess>();
    QProcess* raw = process.get();
    QObject::connect(raw, &QProcess::readyReadStandardOutput, raw, [raw, name, &log] {
        for (const QByteArray& line : raw->readAllStandardOutput().split('\n')) {
            if (!line.isEmpty())
                log << name + ": " + QString::fromUtf8(line);
        }
    });
    process->start(bhohostPath(), {url});
    return process;
}

} // namespace

class TestReceiverHandOver : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(runBrowser({"--register", libraryPath()}).exitCode, 0);
        QVERIFY(IECapClicks(true));
    }

    // While the first URL's intake waits in its save-as prompt, a second browser hands a URL
    // over: it waits, and each browser hears "cancel" only once its own intake has ended.
    void secondHandOverWaitsForTheFirstIntake()
    {
        QVERIFY(storeSetting("DownloadPromptOption",
                                           "True"));
        SettingsHolder::install();
        frmMain main;
        main.Form_Load();
        QVERIFY(frmZqLocater::isLoaded());
        QTemporaryDir downloads;

        QStringList log;
        // Runs after the receiver's own change handler, that is, when the intake has ended.
        const QMetaObject::Connection noting
            = connect(frmZqLocater::instance().txtChager, &QLineEdit::textChanged, this, [&](const QString& text) {
                  if (!text.isEmpty())
                      log << "intake ended: " + text;
              });
        const auto stopNoting = qScopeGuard([noting] { disconnect(noting); });
        const QString first = "http://127.0.0.1:1/first.zip";
        const QString second = "http://127.0.0.1:1/second.zip";
        std::unique_ptr<QProcess> secondBrowser;
        bool checkedWhileWaiting = false;
        onNextModal([&](QWidget* modal) {
            QVERIFY(qobject_cast<QFileDialog*>(modal));
            log << "prompt open";
            secondBrowser = startBrowser(second, "second browser", log);
            auto* waiting = new QTimer(this);
            auto ticks = std::make_shared<int>(0);
            connect(waiting, &QTimer::timeout, this, [&, waiting, ticks] {
                // Bounded: without the second hand-over waiting, the prompt is answered all the same.
                const bool secondWaits = frmZqLocater::instance().waitingHandOvers() == 1;
                if (!secondWaits && ++*ticks < 1000)
                    return;
                waiting->stop();
                waiting->deleteLater();
                checkedWhileWaiting = secondWaits;
                log << "second waiting";
                answerSaveAs(downloads.filePath("first.zip"));
            });
            waiting->start(10);
        });
        const auto firstBrowser = startBrowser(first, "first browser", log);

        QTRY_VERIFY_WITH_TIMEOUT(secondBrowser && firstBrowser->state() == QProcess::NotRunning
                                     && secondBrowser->state() == QProcess::NotRunning,
                                 30000);
        QVERIFY(checkedWhileWaiting);
        QCOMPARE(firstBrowser->exitCode(), 0);
        QCOMPARE(secondBrowser->exitCode(), 0);
        QCOMPARE(log.first(), QStringLiteral("prompt open"));
        QCOMPARE(log.filter("intake ended"), QStringList({"intake ended: " + first, "intake ended: " + second}));
        QVERIFY(log.indexOf("second waiting") < log.indexOf("intake ended: " + first));
        QVERIFY(log.indexOf("first browser: cancel") > log.indexOf("intake ended: " + first));
        QVERIFY(log.indexOf("second browser: cancel") > log.indexOf("intake ended: " + second));
        // Both taken, in order: the first is in the prompt, the second waits for it.
        QCOMPARE(frmFile::instance().URL, first);
        QCOMPARE(frmFile::instance().pendingUrls(), QStringList({second}));

        answerSaveAs(std::nullopt);
        frmFile::instance().reject();
        QTRY_VERIFY_WITH_TIMEOUT(!frmFile::instance().isLoaded() && frmFile::instance().pendingUrls().isEmpty(), 10000);
        main.Form_Unload();
        setSettingsIniReader({});
    }

    // A hundred browsers hand over at once while the download manager is busy for half a second:
    // its listen queue fills, and every browser waits for its turn instead of navigating. Each
    // file is fetched once.
    void aHundredHandOversAtOnceAllWait()
    {
        constexpr int browsers = 100;
        QTemporaryDir served;
        QTemporaryDir downloads;
        for (int i = 0; i < browsers; ++i)
            QVERIFY(makeTestFile(served.filePath(QString("f%1.zip").arg(i)), 2000 + i, quint64(i)));
        NginxPeer nginx({.documentRoot = served.path()});
        QVERIFY_PEER(nginx);
        for (const auto& [name, text] : std::initializer_list<std::pair<const char*, QString>>{
                 {"DownloadNowOption", "True"},
                 {"DownloadPromptOption", "False"},
                 {"DownloadLaterOption", "False"},
                 {"SaveSameDir", "True"},
                 {"TextSameDir", downloads.path()},
                 {"PromptDone", "0"},
                 {"CloseDownloadWindowWhenDone", "1"},
                 {"LimitHTTP", QString::number(browsers)}})
            QVERIFY(storeSetting(name,
                                               text.toStdString()));
        SettingsHolder::install();
        frmMain main;
        main.Form_Load();
        // Past the first URL of the run, which always goes to the save-as prompt.
        UrlAddedThisRun = true;

        QStringList log;
        std::vector<std::unique_ptr<QProcess>> running;
        for (int i = 0; i < browsers; ++i)
            running.push_back(startBrowser(nginx.url(QString("/f%1.zip").arg(i)), QString::number(i), log));
        QThread::msleep(500);

        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(running.begin(), running.end(),
                                             [](const auto& browser) { return browser->state() == QProcess::NotRunning; }),
                                 60000);
        QCOMPARE(log.filter(": cancel").size(), browsers);
        for (int i = 0; i < browsers; ++i) {
            const QString name = QString("f%1.zip").arg(i);
            QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(downloads.filePath(name)).size(), qint64(2000 + i), 30000);
            QCOMPARE(sha256OfFile(downloads.filePath(name)), sha256OfFile(served.filePath(name)));
        }
        const QStringList requests = nginx.accessLog();
        for (int i = 0; i < browsers; ++i) {
            const QString probe = QString("\"GET /f%1.zip HTTP/1.1\"").arg(i);
            QVERIFY2(requests.filter(probe).filter("user_agent=\"Zq\"").size() == 1, qPrintable(probe));
        }
        main.Form_Unload();
        setSettingsIniReader({});
    }
};

QUENMAR_TEST_MAIN(TestReceiverHandOver)
#include "tst_receiverhandover.moc"
