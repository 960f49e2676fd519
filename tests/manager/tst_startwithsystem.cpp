#include "platform/registry/registry.h"
#include "shared/clickmonitorswitch.h"
#include "shared/cregister.h"
#include "shared/startwithsystem.h"
#include "tests/support/wholefile.h"
#include "tests/support/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

std::optional<std::string> runValue(const std::string& name)
{
    return platform::Registry(platform::RegistryRoot::LocalMachine).value(RunKey, name);
}

} // namespace

class TestStartWithSystem : public QObject {
    Q_OBJECT

    QTemporaryDir config_;

private slots:
    void init()
    {
        QDir(config_.path()).removeRecursively();
        QDir().mkpath(config_.path());
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        unregisterStartUp("Brisquel");
        IECapClicks(false);
    }

    void execValueQuoting_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/opt/q/Harlune" << "\"/opt/q/Harlune\"";
        QTest::newRow("blanks") << "/opt/my apps/Harlune" << "\"/opt/my apps/Harlune\"";
        QTest::newRow("double quote") << "/opt/a\"b/Harlune" << "\"/opt/a\\\\\"b/Harlune\"";
        QTest::newRow("backslash") << "/opt/a\\b/Harlune" << "\"/opt/a\\\\\\\\b/Harlune\"";
        QTest::newRow("dollar and backtick") << "/opt/$HOME`x`/Harlune" << "\"/opt/\\\\$HOME\\\\`x\\\\`/Harlune\"";
        QTest::newRow("percent is no field code") << "/opt/100%u/Harlune" << "\"/opt/100%%u/Harlune\"";
        QTest::newRow("single quote") << "/opt/it's/Harlune" << "\"/opt/it's/Harlune\"";
    }

    void execValueQuoting()
    {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        QCOMPARE(QString::fromStdString(desktopExecValue(path.toStdString()).value_or("<none>")), exec);
    }

    void pathsAnEntryCannotCarryAreRefused()
    {
        QVERIFY(!desktopExecValue("/opt/a\nb/Harlune"));
        QVERIFY(!desktopExecValue(""));
        QVERIFY(!registerStartUp("/opt/a\nb/Harlune", "Brisquel"));
        QVERIFY(!isStartUpRegistered("Brisquel"));
    }

    void tickingRegistersAndClearingRemovesBoth()
    {
        const std::string program = "/opt/my apps/Harlune";
        QVERIFY(registerStartUp(program, "Brisquel"));
        QCOMPARE(runValue("Brisquel"), std::optional(program));
        const auto file = autostartFile("Brisquel");
        QVERIFY(file);
        QCOMPARE(QString::fromStdString(file->string()), config_.path() + "/autostart/Brisquel.desktop");
        const QByteArray entry = readWholeFile(QString::fromStdString(file->string()));
        QVERIFY(entry.startsWith("[Desktop Entry]\n"));
        QVERIFY(entry.contains("\nExec=\"/opt/my apps/Harlune\"\n"));
        QVERIFY(entry.contains("\nName=Brisquel\n"));
        QVERIFY(isStartUpRegistered("Brisquel"));

        QVERIFY(unregisterStartUp("Brisquel"));
        QVERIFY(!runValue("Brisquel"));
        QVERIFY(!std::filesystem::exists(*file));
        QVERIFY(unregisterStartUp("Brisquel")); // nothing there: harmless
    }

    void failedEntryLeavesNoRunValue()
    {
        // The autostart folder cannot be made: a file stands in its way.
        QFile blocker(config_.path() + "/autostart");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(!registerStartUp("/opt/q/Harlune", "Brisquel"));
        QVERIFY(!runValue("Brisquel"));
        QVERIFY(!isStartUpRegistered("Brisquel"));
    }

    void desktopStartsTheProgramAtAnOddPath()
    {
        const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
        QVERIFY2(!gio.isEmpty(), "gio (libglib2.0-bin) is needed to launch the entry as the desktop does");
        QTemporaryDir programs;
        const QString folder = programs.path() + "/my \"odd\" $dir\\x";
        QVERIFY(QDir().mkpath(folder));
        const QString program = folder + "/Harlune";
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\ntouch \"$0.started\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QVERIFY(registerStartUp(program.toStdString(), "Brisquel"));
        QProcess launch;
        launch.start(gio, {QStringLiteral("launch"), QString::fromStdString(autostartFile("Brisquel")->string())});
        QVERIFY(launch.waitForFinished(10000));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(program + ".started"), 10000);
    }

    void clickMonitorSwitch()
    {
        QVERIFY(!IsClickMonitorRegistered());
        QVERIFY(IECapClicks(true));
        QVERIFY(IECapClicks(true)); // twice: still one key
        QVERIFY(IsClickMonitorRegistered());
        const platform::Registry hklm(platform::RegistryRoot::LocalMachine);
        const std::string parent = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects";
        QCOMPARE(hklm.subKeys(parent), std::vector<std::string>{"{7C3E9B21-5A4F-4E86-9D17-2B6F0C84A5E3}"});
        QCOMPARE(hklm.value(BrowserHelperKey.substr(1), ""), std::optional<std::string>(""));

        QVERIFY(IECapClicks(false));
        QVERIFY(!IsClickMonitorRegistered());
        QVERIFY(IECapClicks(false)); // missing key: nothing to do
    }
};

QUENMAR_TEST_MAIN(TestStartWithSystem)
#include "tst_startwithsystem.moc"
