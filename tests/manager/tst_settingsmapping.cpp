#include "tests/manager/storedsettings.h"
#include "manager/settingsmapping.h"
#include "platform/paths/paths.h"
#include "platform/protect/protect.h"
#include "shared/cregister.h"
#include "shared/modsettings.h"
#include "tests/support/testenvironment.h"

#include <QDir>
#include <QtTest>

#include <functional>
#include <map>

namespace {


std::map<std::string, std::string> asMap(const std::vector<StoredValue>& values)
{
    std::map<std::string, std::string> map;
    for (const StoredValue& v : values)
        map[v.name] = v.text;
    return map;
}

// The form as a new settings window loads it: the holder reads what is stored first.
void loadForm(SettingsForm& form)
{
    SettingsHolder::instance().load();
    LoadSettingsForm(form);
}

// Loads the form, stores it and returns what was written.
std::vector<StoredValue> loadAndStore(SettingsForm& form)
{
    loadForm(form);
    InvalidBox invalid;
    const auto values = SettingsToStore(form, invalid);
    if (!values) {
        qWarning() << invalid.control << invalid.message;
        return {};
    }
    WriteSettings(*values);
    return *values;
}

using FormField = std::function<QString(const SettingsForm&)>;
using FormEdit = std::function<void(SettingsForm&)>;

} // namespace

Q_DECLARE_METATYPE(FormField)
Q_DECLARE_METATYPE(FormEdit)

class TestSettingsMapping : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        const QString registry = QString::fromStdString(platform::registryDir().string());
        QDir(registry).removeRecursively();
        QDir().mkpath(registry);
        LastSavePath.clear();
        LoadRegSettings(); // the program's globals as at start-up
    }

    void freshRegistryStoresTheWindowsDefaults()
    {
        SettingsForm form;
        const auto values = loadAndStore(form);
        QCOMPARE(values.size(), std::size_t(48));

        const std::vector<std::pair<std::string, std::string>> expected{
            {"ClipboardMonitoring", "1"}, {"LimitHTTP", "3"}, {"LimitFTP", "3"}, {"ClickCapture", "1"},
            {"StartupWithWindows", "0"}, {"PromptDone", "0"}, {"CloseDownloadWindowWhenDone", "0"},
            {"DownloadNowOption", "False"}, {"DownloadLaterOption", "False"}, {"DownloadPromptOption", "True"},
            {"MonitorTypes", StoredDefaultMonitorTypes.toStdString()},
            {"MonitorServer", StoredDefaultMonitorServers.toStdString()}, {"Timeout", "60"}, {"StopResume", "1"},
            {"TimeResume", "300"}, {"TimeNoResume", "600"}, {"Retry", "1"}, {"RetryTime", "60"}, {"Retries", "3"},
            {"Rollback", "4096"}, {"Segment", "0"}, {"SegmentSize1", "2097152"}, {"SegmentSize2", "5242880"},
            {"SegmentSize3", "5242880"}, {"SegmentSize4", "10485760"}, {"SegmentSize5", "10485760"},
            {"SegmentSize6", "15728640"}, {"SegmentSize7", "15728640"}, {"SegmentSize8", "20971520"},
            {"SegmentSize9", "20971520"}, {"SaveSameDir", "False"}, {"TextSameDir", ""}, {"SaveLastDir", ""},
            {"SaveFileType", "False"}, {"SaveFileInfo", "False"}, {"ParentDir", ""}, {"UseServer", "True"},
            {"UseDate", "False"}, {"UseFileExt", "False"}, {"UsePASV", "0"}, {"UseProxy", "0"}, {"ProxyServer", ""},
            {"ProxyPort", "80"}, {"UseFTPProxy", "0"}, {"UserID", ""}, {"UserPass", ""}, {"LoginProxy", "0"},
            {"UsePass", "0"}};
        for (std::size_t i = 0; i < expected.size(); ++i) {
            QCOMPARE(values[i].name, expected[i].first); // the write order
            QCOMPARE(values[i].text, expected[i].second);
            QCOMPARE(stored(expected[i].first), expected[i].second.empty() ? "<missing>" : expected[i].second);
        }
        // From now on the program runs with the window's values, not the loader's.
        LoadRegSettings();
        QCOMPARE(RetryTime, qint16(60));
        QCOMPARE(Retries, qint16(3));
        QVERIFY(!PromptDone);
    }

    void loadRefreshesTheSharedSettingsWithTheWindowsDefaults()
    {
        QVERIFY(PromptDone); // the loader's default
        store("UseProxy", "1");
        store("ProxyServer", "127.0.0.1");
        store("ProxyPort", "40000");
        store("Downloads", "7");
        SettingsForm form;
        loadForm(form);
        QVERIFY(!PromptDone);
        QVERIFY(UseProxy && form.useProxy);
        QCOMPARE(ProxyServer, QStringLiteral("127.0.0.1"));
        QCOMPARE(form.proxyPort, QStringLiteral("40000")); // above the old 16-bit limit
        QCOMPARE(Downloads, 7);
        QCOMPARE(form.downloads, 7);
    }

    void unitsBothWays_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("storedText");
        QTest::addColumn<FormField>("field");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("storedAgain");

        const FormField timeResume = [](const SettingsForm& f) { return f.timeResume; };
        const FormField rollback = [](const SettingsForm& f) { return f.rollback; };
        const auto segment = [](int i) { return FormField([i](const SettingsForm& f) { return f.segmentSizes[i]; }); };
        const FormField clickCapture = [](const SettingsForm& f) { return f.clickCapture ? QString("on") : QString("off"); };
        const FormField port = [](const SettingsForm& f) { return f.proxyPort; };

        QTest::newRow("90 s are 1.5 minutes") << "TimeResume" << "90" << timeResume << "1.5" << "90";
        QTest::newRow("1000 bytes in KB") << "Rollback" << "1000" << rollback << "0.9765625" << "1000";
        QTest::newRow("2.5 MB rounds to even") << "SegmentSize1" << "2621440" << segment(0) << "2" << "2097152";
        QTest::newRow("5 MB plus a byte") << "SegmentSize3" << "5242881" << segment(2) << "5" << "5242880";
        QTest::newRow("3.5 MB rounds up to even") << "SegmentSize2" << "3670016" << segment(1) << "4" << "4194304";
        QTest::newRow("comma as decimal mark") << "TimeResume" << "90,0" << timeResume << "1.5" << "90";
        QTest::newRow("ClickCapture True") << "ClickCapture" << "True" << clickCapture << "on" << "1";
        QTest::newRow("ClickCapture false") << "ClickCapture" << "false" << clickCapture << "off" << "0";
        QTest::newRow("unconvertible leaves the default state") << "ClickCapture" << "maybe" << clickCapture << "off" << "0";
        QTest::newRow("unconvertible port keeps the loaded one") << "ProxyPort" << "http" << port << "80" << "80";
    }

    void unitsBothWays()
    {
        QFETCH(QString, name);
        QFETCH(QString, storedText);
        QFETCH(FormField, field);
        QFETCH(QString, shown);
        QFETCH(QString, storedAgain);
        store(name.toStdString(), storedText.toStdString());
        SettingsForm form;
        const auto values = asMap(loadAndStore(form));
        QCOMPARE(field(form), shown);
        QCOMPARE(values.at(name.toStdString()), storedAgain.toStdString());
    }

    void optionGroupsFollowTheLastOnValue()
    {
        store("SaveSameDir", "True");
        store("SaveFileInfo", "True");
        store("UseServer", "False");
        store("UseDate", "False");
        store("UseFileExt", "False");
        store("DownloadNowOption", "-1");
        store("DownloadPromptOption", "0");
        SettingsForm form;
        const auto values = asMap(loadAndStore(form));
        QCOMPARE(form.saveTo, std::optional(SettingsHolder::SaveTo::FileInfo));
        QVERIFY(DestFileInfo && !DestSameDir && !DestLastDir);
        QVERIFY(!form.subFolder);
        QCOMPARE(values.at("UseServer"), "False");
        QCOMPARE(values.at("UseDate"), "False");
        QCOMPARE(values.at("UseFileExt"), "False");
        QCOMPARE(form.newDownload, std::optional(SettingsForm::NewDownload::Now));
        QCOMPARE(values.at("DownloadNowOption"), "True");
        QCOMPARE(values.at("DownloadPromptOption"), "False");
    }

    void proxyPasswordIsStoredSealedAndBothFormsAreRead()
    {
        store("UserPass", "old clear");
        SettingsForm form;
        loadForm(form);
        QCOMPARE(form.userPass, QStringLiteral("old clear"));

        form.userPass = QStringLiteral("s3cret");
        InvalidBox invalid;
        const auto values = SettingsToStore(form, invalid);
        QVERIFY(values);
        WriteSettings(*values);
        const std::string text = stored("UserPass");
        QVERIFY(platform::protect::isSealed(text));
        QVERIFY(text.find("s3cret") == std::string::npos);

        SettingsForm again;
        loadForm(again);
        QCOMPARE(again.userPass, QStringLiteral("s3cret"));
        LoadRegSettings();
        QCOMPARE(UserPass, QStringLiteral("s3cret"));
    }

    void badNumbersStopTheStoreAndNameTheBox_data()
    {
        using Edit = FormEdit;
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("control");

        QTest::newRow("port above 65535") << Edit([](SettingsForm& f) { f.proxyPort = "65536"; }) << "txtProxyPort";
        QTest::newRow("port not a number") << Edit([](SettingsForm& f) { f.proxyPort = "eighty"; }) << "txtProxyPort";
        QTest::newRow("empty timeout") << Edit([](SettingsForm& f) { f.timeout = ""; }) << "txtTimeout";
        QTest::newRow("retries beyond 16 bits") << Edit([](SettingsForm& f) { f.retries = "40000"; }) << "txtRetries";
        QTest::newRow("fractional limit") << Edit([](SettingsForm& f) { f.limitHTTP = "2.5"; }) << "txtLimitHTTP";
        QTest::newRow("negative limit") << Edit([](SettingsForm& f) { f.limitFTP = "-1"; }) << "txtLimitFTP";
        QTest::newRow("minutes not a number") << Edit([](SettingsForm& f) { f.timeResume = "5 min"; }) << "txtTimeResume";
        QTest::newRow("minutes past 16-bit seconds") << Edit([](SettingsForm& f) { f.timeNoResume = "600"; }) << "txtTimeNoResume";
        QTest::newRow("negative rollback") << Edit([](SettingsForm& f) { f.rollback = "-4"; }) << "txtRollback";
        QTest::newRow("huge segment") << Edit([](SettingsForm& f) { f.segmentSizes[8] = "1e300"; }) << "txtSegment9";
        QTest::newRow("proxy on without a server") << Edit([](SettingsForm& f) {
            f.useProxy = true;
            f.proxyServer = "  ";
        }) << "txtProxyServer";
        QTest::newRow("first bad box is named") << Edit([](SettingsForm& f) {
            f.segmentSizes[0] = "x";
            f.proxyPort = "x";
        }) << "txtProxyPort";
    }

    void badNumbersStopTheStoreAndNameTheBox()
    {
        using Edit = FormEdit;
        QFETCH(Edit, edit);
        QFETCH(QString, control);
        SettingsForm form;
        loadForm(form);
        edit(form);
        InvalidBox invalid;
        QVERIFY(!SettingsToStore(form, invalid));
        QCOMPARE(invalid.control, control);
        QVERIFY(!invalid.message.isEmpty());
    }

    void proxyServerIsNeededOnlyWhileTheProxyIsOn()
    {
        SettingsForm form;
        loadForm(form);
        form.proxyServer.clear();
        form.useProxy = true;
        InvalidBox invalid;
        QVERIFY(!SettingsToStore(form, invalid));
        QVERIFY2(invalid.message.contains("\"Server\"") && invalid.message.contains("\"Use Proxy Server\""),
            qPrintable(invalid.message));
        form.useProxy = false;
        QVERIFY(SettingsToStore(form, invalid));
    }

    void numberTexts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 300.0 << "300";
        QTest::newRow("fraction") << 0.9765625 << "0.9765625";
        QTest::newRow("large whole") << 21474836480.0 << "21474836480";
        QTest::newRow("negative zero") << -0.0 << "0";
    }

    void numberTexts()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(SettingNumberText(value), text);
    }
};

QUENMAR_TEST_MAIN(TestSettingsMapping)
#include "tst_settingsmapping.moc"
