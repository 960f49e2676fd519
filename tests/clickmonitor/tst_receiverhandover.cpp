#include "manager/frmfile.h"
#include "manager/frmmain.h"
#include "manager/frmurl.h"
#include "manager/frmzqlocater.h"
#include "manager/ieCapClicks.h"
#include "manager/settingsholder.h"
#include "shared/cregister.h"
#include "shared/modsettings.h"
#include "tests/clickmonitor/browserprocess.h"
#include "tests/support/saveasanswer.h"
#include "tests/support/testenvironment.h"

#include <QFileDialog>
#include <QLineEdit>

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
        QVERIFY(CRegister().REGSaveSetting(HKEY_LOCAL_MACHINE, "\\Software\\Quenmar\\Zq4.0\\", "DownloadPromptOption",
                                           "True"));
        SettingsHolder::install();
        frmMain main;
        main.Form_Load();
        QVERIFY(frmZqLocater::isLoaded());
        QTemporaryDir downloads;

        QStringList log;
        // Runs after the receiver's own change handler, that is, when the intake has ended.
        connect(frmZqLocater::instance().txtChager, &QLineEdit::textChanged, this, [&](const QString& text) {
            if (!text.isEmpty())
                log << "intake ended: " + text;
        });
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
};

QUENMAR_TEST_MAIN(TestReceiverHandOver)
#include "tst_receiverhandover.moc"
