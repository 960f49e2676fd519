// A registry hive that cannot be parsed: the settings writes go on in a new hive, the damaged
// file is kept, and the user hears of it once, from the event loop, with a line in the error log.

#include "platform/paths/paths.h"
#include "platform/ui/scriptedprompts.h"
#include "shared/cregister.h"
#include "shared/hivedamagenotice.h"
#include "tests/support/readwholefile.h"
#include "tests/support/testenvironment.h"

#include <QDir>
#include <QFile>

#include <fstream>

namespace {

const std::string settingsKey = "\\Software\\Quenmar\\Zq4.0\\";

QString registryPath(const QString& name)
{
    return QString::fromStdString((platform::registryDir() / name.toStdString()).string());
}

QString errorLogPath()
{
    return QString::fromStdString((platform::dataDir() / "errorlog.txt").string());
}

} // namespace

class HiveDamageNoticeTest : public QObject {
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
        const HiveDamageNotice notice;
        platform::ui::ScriptedPrompts prompts;
        prompts.answer(platform::ui::Answer::Ok);

        CRegister registry;
        QVERIFY(registry.REGSaveSetting(HKEY_LOCAL_MACHINE, settingsKey, "Timeout", "60"));
        // Told from the event loop, never inside the write.
        QVERIFY(prompts.asked().empty());
        QVERIFY(registry.REGSaveSetting(HKEY_LOCAL_MACHINE, settingsKey, "Retries", "3"));
        QTRY_COMPARE_WITH_TIMEOUT(prompts.asked().size(), std::size_t(1), 5000);
        QCoreApplication::processEvents();
        QCOMPARE(prompts.asked().size(), std::size_t(1));

        QCOMPARE(registry.REGGetSetting(HKEY_LOCAL_MACHINE, settingsKey, "Timeout"), std::string("60"));
        QCOMPARE(registry.REGGetSetting(HKEY_LOCAL_MACHINE, settingsKey, "Retries"), std::string("3"));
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
            const HiveDamageNotice notice;
        }
        platform::ui::ScriptedPrompts prompts;
        QVERIFY(CRegister().REGSaveSetting(HKEY_CURRENT_USER, settingsKey, "Timeout", "60"));
        QCoreApplication::processEvents();
        QVERIFY(prompts.asked().empty());
        QVERIFY(!QFile::exists(errorLogPath()));
    }
};

QUENMAR_TEST_MAIN(HiveDamageNoticeTest)

#include "tst_hivedamagenotice.moc"
