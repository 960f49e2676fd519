// A stored file kept aside because it cannot be read whole: the user hears of it once, from the
// event loop, with a line in the error log. A damaged registry hive is the example: the settings
// writes go on in a new hive and the damaged file is kept.

#include "platform/paths/paths.h"
#include "platform/ui/dialoganswers.h"
#include "platform/ui/scriptedprompts.h"
#include "shared/cregister.h"
#include "shared/damagedfilenotice.h"
#include "shared/storedsettings.h"
#include "tests/support/wholefile.h"
#include "tests/support/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <fstream>

namespace {

QString registryPath(const QString& name)
{
    return QString::fromStdString((platform::registryDir() / name.toStdString()).string());
}

QString errorLogPath()
{
    return QString::fromStdString((platform::dataDir() / "errorlog.txt").string());
}

} // namespace

class DamagedFileNoticeTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        QDir(QString::fromStdString(platform::registryDir().string())).removeRecursively();
        QDir().mkpath(QString::fromStdString(platform::registryDir().string()));
        QFile::remove(errorLogPath());
    }

    void damagedHiveIsKeptAndTheUserToldOnce()
    {
        const QByteArray damaged = "Quenmar registry hive 1\r\n[Software]\r\n\"Timeout\"=\"3";
        std::ofstream(registryPath("LocalMachine.hive").toStdString(), std::ios::binary) << damaged.toStdString();
        const DamagedFileNotice notice;
        platform::ui::ScriptedPrompts prompts;
        prompts.answer(platform::ui::Answer::Ok);

        CRegister registry;
        QVERIFY(registry.REGSaveSetting(HKEY_LOCAL_MACHINE, SettingsKey, "Timeout", "60"));
        // Told from the event loop, never inside the write.
        QVERIFY(prompts.asked().empty());
        QVERIFY(registry.REGSaveSetting(HKEY_LOCAL_MACHINE, SettingsKey, "Retries", "3"));
        QTRY_COMPARE_WITH_TIMEOUT(prompts.asked().size(), std::size_t(1), 5000);
        QCoreApplication::processEvents();
        QCOMPARE(prompts.asked().size(), std::size_t(1));

        QCOMPARE(registry.REGGetSetting(HKEY_LOCAL_MACHINE, SettingsKey, "Timeout"), std::string("60"));
        QCOMPARE(registry.REGGetSetting(HKEY_LOCAL_MACHINE, SettingsKey, "Retries"), std::string("3"));
        const QStringList kept = QDir(registryPath("")).entryList({"LocalMachine.hive.damaged-*"}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(readWholeFile(registryPath(kept[0])), damaged);

        const auto& asked = prompts.asked()[0];
        QCOMPARE(asked.icon, platform::ui::Icon::Warning);
        QVERIFY2(asked.text.contains(registryPath("LocalMachine.hive")) && asked.text.contains(registryPath(kept[0])),
                 qPrintable(asked.text));
        const QByteArray log = readWholeFile(errorLogPath());
        QVERIFY2(log.contains(registryPath(kept[0]).toUtf8()), log.constData());
    }

    void withoutTheNoticeNothingIsShown()
    {
        std::ofstream(registryPath("CurrentUser.hive").toStdString(), std::ios::binary) << "not a hive";
        {
            const DamagedFileNotice notice;
        }
        platform::ui::ScriptedPrompts prompts;
        QVERIFY(CRegister().REGSaveSetting(HKEY_CURRENT_USER, SettingsKey, "Timeout", "60"));
        QCoreApplication::processEvents();
        QVERIFY(prompts.asked().empty());
        QVERIFY(!QFile::exists(errorLogPath()));
    }

    // Each program looks at its registry files when it starts, not first at their next write:
    // damaged ones are kept aside, logged and told (each program answers its boxes from a file).
    void programsKeepDamagedHivesAsideAtStart_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("download manager") << "Harlune";
        QTest::newRow("FTP client") << "Ostrevy";
    }

    void programsKeepDamagedHivesAsideAtStart()
    {
        QFETCH(QString, program);
        const QByteArray damaged = "Quenmar registry hive 1\r\n[Software]\r\n\"Timeout\"=\"3";
        for (const char* hive : {"LocalMachine.hive", "CurrentUser.hive"})
            std::ofstream(registryPath(hive).toStdString(), std::ios::binary) << damaged.toStdString();
        QTemporaryDir dir;
        QFile answers(dir.filePath("answers.txt"));
        QVERIFY(answers.open(QIODevice::WriteOnly) && answers.write("button Ok\nbutton Ok\n") > 0);
        answers.close();
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(platform::ui::DialogAnswers::FileVariable, answers.fileName());
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(dir.path());
        process.start(qEnvironmentVariable("QUENMAR_PROGRAM_DIR") + "/" + program, {});
        const auto end = qScopeGuard([&] {
            process.kill();
            process.waitForFinished(10000);
        });

        const QDir registry(registryPath(""));
        QTRY_COMPARE_WITH_TIMEOUT(registry.entryList({"*.hive.damaged-*"}, QDir::Files).size(), 2, 30000);
        for (const QString& kept : registry.entryList({"*.hive.damaged-*"}, QDir::Files)) {
            QCOMPARE(readWholeFile(registry.filePath(kept)), damaged);
            QTRY_VERIFY_WITH_TIMEOUT(readWholeFile(errorLogPath()).contains(registry.filePath(kept).toUtf8()), 10000);
        }
        // The boxes answered: the program ends in order, with no box left unanswered.
        QTest::qWait(1000);
        process.terminate();
        QVERIFY(process.waitForFinished(30000));
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(process.exitCode() == 0 && !errors.contains("no answer"), qPrintable(errors));
    }
};

QUENMAR_TEST_MAIN(DamagedFileNoticeTest)

#include "tst_damagedfilenotice.moc"
