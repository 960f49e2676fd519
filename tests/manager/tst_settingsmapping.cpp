/*
 * Tests the mapping between stored setting texts and the settings window's form. loadForm has the
 * shared SettingsHolder load what is stored, then fills a SettingsForm. SettingsToStore turns the
 * form back into a list of named texts, or returns nothing and lists an InvalidBox for each
 * refused box; WriteSettings stores a valid list. loadAndStore chains these steps, so a test can
 * store one text and then compare what the box shows with what is written back. init wipes the
 * registry folder and reruns LoadRegSettings, so each test starts from the start-up globals.
 */
#include "tests/manager/storedsettings.h"
#include "manager/settingsholder.h"
#include "manager/settingsmapping.h"
#include "platform/paths/paths.h"
#include "platform/protect/protect.h"
#include "shared/modsettings.h"
#include "tests/support/testenvironment.h"

#include <QDir>
#include <QtTest>

#include <functional>
#include <map>

namespace {


// Keys the written values by name; if a name came twice, the later text would win.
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
    std::vector<InvalidBox> invalid;
    const auto values = SettingsToStore(form, invalid);
    // On a refused form the bad boxes are printed and an empty list is returned, so the caller's
    // checks fail and the output names the box.
    if (!values) {
        for (const InvalidBox& box : invalid)
            qWarning() << box.control << box.message;
        return {};
    }
    // Only a fully valid list reaches WriteSettings; nothing is written when any box is refused.
    WriteSettings(*values);
    return *values;
}

using FormEdit = std::function<void(SettingsForm&)>;

// A field as a test names it: the text of a box, "on" or "off" for a button.
QString shown(const SettingsForm& form, Setting setting)
{
    // Check boxes and option buttons are reported by their state, every other kind by the box's
    // text.
    if (settingRow(setting).field.kind == FieldKind::Check || settingRow(setting).field.kind == FieldKind::Option)
        return form.isOn(setting) ? "on" : "off";
    return form.text(setting);
}

} // namespace

// Registered so QTest data columns can hold form edits and settings.
Q_DECLARE_METATYPE(FormEdit)
Q_DECLARE_METATYPE(Setting)

class TestSettingsMapping : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        const QString registry = QString::fromStdString(platform::registryDir().string());
        // Removing and recreating the whole folder drops every stored value before each test and
        // data row.
        QDir(registry).removeRecursively();
        QDir().mkpath(registry);
        LastSavePath.clear();
        LoadRegSettings(); // the program's globals as at start-up
    }

    void freshRegistryStoresTheWindowsDefaults()
    {
        SettingsForm form;
        const auto values = loadAndStore(form);
        // A fresh form writes 48 values, in the order listed below; each entry is checked at its
        // position.
        QCOMPARE(values.size(), std::size_t(48));

        const std::vector<std::pair<std::string, std::string>> expected{
            {"ClipboardMonitoring", "1"}, {"LimitHTTP", "3"}, {"LimitFTP", "3"}, {"ClickCapture", "1"},
            {"StartupWithWindows", "0"}, {"PromptDone", "0"}, {"CloseDownloadWindowWhenDone", "0"},
            {"DownloadNowOption", "False"}, {"DownloadLaterOption", "False"}, {"DownloadPromptOption", "True"},
            {"MonitorTypes", StoredDefaultMonitorTypes},
            {"MonitorServer", StoredDefaultMonitorServers}, {"Timeout", "60"}, {"StopResume", "1"},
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
            // An empty text is expected to leave no stored value, which stored reports as
            // "<missing>".
            QCOMPARE(stored(expected[i].first), expected[i].second.empty() ? "<missing>" : expected[i].second);
        }
        // From now on the program runs with the window's values, not the loader's.
        LoadRegSettings();
        // Both are 16-bit globals, read back from what the window stored.
        QCOMPARE(RetryTime, qint16(60));
        QCOMPARE(Retries, qint16(3));
        // PromptDone is now false because the window stores "0", unlike the loader's default.
        QVERIFY(!PromptDone);
    }

    void loadRefreshesTheSharedSettingsWithTheWindowsDefaults()
    {
        // init ran LoadRegSettings against an empty registry, so PromptDone still holds the
        // loader's default of on.
        QVERIFY(PromptDone); // the loader's default
        store("UseProxy", "1");
        store("ProxyServer", "127.0.0.1");
        store("ProxyPort", "40000");
        // Downloads is not among the 48 values a fresh window writes, yet loading the form still
        // reads it into both the global and the box.
        store("Downloads", "7");
        SettingsForm form;
        loadForm(form);
        QVERIFY(!PromptDone);
        QVERIFY(UseProxy && form.isOn(Setting::UseProxy));
        QCOMPARE(ProxyServer, QStringLiteral("127.0.0.1"));
        QCOMPARE(form.text(Setting::ProxyPort), QStringLiteral("40000")); // above the old 16-bit limit
        QCOMPARE(Downloads, 7);
        QCOMPARE(form.text(Setting::Downloads), QStringLiteral("7"));
    }

    void unitsBothWays_data()
    {
        // Each row stores one text, then checks what the box shows and what is written back.
        QTest::addColumn<Setting>("setting");
        QTest::addColumn<QString>("storedText");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("storedAgain");

        // Seconds show as minutes: 90 / 60 = 1.5, and 1.5 × 60 gives back 90.
        QTest::newRow("90 s are 1.5 minutes") << Setting::TimeResume << "90" << "1.5" << "90";
        // Rollback shows in KB: 1000 / 1024 = 0.9765625, which converts back to exactly 1000.
        QTest::newRow("1000 bytes in KB") << Setting::Rollback << "1000" << "0.9765625" << "1000";
        // Segment sizes show as whole MB, rounded half to even: 2621440 / 1048576 = 2.5 rounds to
        // 2, stored as 2097152.
        QTest::newRow("2.5 MB rounds to even") << Setting::SegmentSize1 << "2621440" << "2" << "2097152";
        // One byte over 5 MB still shows as 5, so 5242880 is written back.
        QTest::newRow("5 MB plus a byte") << Setting::SegmentSize3 << "5242881" << "5" << "5242880";
        // 3670016 / 1048576 = 3.5, and half to even gives 4, stored as 4194304.
        QTest::newRow("3.5 MB rounds up to even") << Setting::SegmentSize2 << "3670016" << "4" << "4194304";
        // A comma works as the decimal mark: "90,0" seconds is 90, shown as 1.5 minutes.
        QTest::newRow("comma as decimal mark") << Setting::TimeResume << "90,0" << "1.5" << "90";
        // True or false becomes the box state, which is written back as 1 or 0.
        QTest::newRow("ClickCapture True") << Setting::ClickCapture << "True" << "on" << "1";
        QTest::newRow("ClickCapture false") << Setting::ClickCapture << "false" << "off" << "0";
        // As the loader reads it: a text that is no switch takes the default.
        QTest::newRow("ClickCapture no switch is on") << Setting::ClickCapture << "maybe" << "on" << "1";
        QTest::newRow("unconvertible port takes the default") << Setting::ProxyPort << "http" << "80" << "80";
        // An unreadable time takes the default of 5 minutes, written back as 5 × 60 = 300 seconds.
        QTest::newRow("unconvertible minutes take the default") << Setting::TimeResume << "soon" << "5" << "300";
    }

    void unitsBothWays()
    {
        QFETCH(Setting, setting);
        QFETCH(QString, storedText);
        QFETCH(QString, shown);
        QFETCH(QString, storedAgain);
        // Each setting is stored and written under the name in its settingRow.
        const std::string name = settingRow(setting).name;
        store(name, storedText.toStdString());
        SettingsForm form;
        const auto values = asMap(loadAndStore(form));
        // The leading :: reaches the helper, which the local QString named shown hides.
        QCOMPARE(::shown(form, setting), shown);
        QCOMPARE(values.at(name), storedAgain.toStdString());
    }

    void optionGroupsFollowTheLastOnValue()
    {
        // Two save-location options are stored on and every sub-folder kind off; the later option,
        // SaveFileInfo, must win in both the form and the globals.
        store("SaveSameDir", "True");
        store("SaveFileInfo", "True");
        store("UseServer", "False");
        store("UseDate", "False");
        store("UseFileExt", "False");
        // -1 counts as on and 0 as off, and the group is written back as True and False.
        store("DownloadNowOption", "-1");
        store("DownloadPromptOption", "0");
        SettingsForm form;
        const auto values = asMap(loadAndStore(form));
        QVERIFY(form.isOn(Setting::SaveFileInfo) && !form.isOn(Setting::SaveSameDir));
        QVERIFY(DestFileInfo && !DestSameDir && !DestLastDir);
        QVERIFY(!form.isOn(Setting::UseServer) && !form.isOn(Setting::UseDate) && !form.isOn(Setting::UseFileExt));
        QCOMPARE(values.at("UseServer"), "False");
        QCOMPARE(values.at("UseDate"), "False");
        QCOMPARE(values.at("UseFileExt"), "False");
        QVERIFY(form.isOn(Setting::DownloadNowOption) && !form.isOn(Setting::DownloadPromptOption));
        QCOMPARE(values.at("DownloadNowOption"), "True");
        QCOMPARE(values.at("DownloadPromptOption"), "False");
    }

    void proxyPasswordIsStoredSealedAndBothFormsAreRead()
    {
        // A password stored in clear text must still be read.
        store("UserPass", "old clear");
        SettingsForm form;
        loadForm(form);
        QCOMPARE(form.text(Setting::UserPass), QStringLiteral("old clear"));

        form.setText(Setting::UserPass, QStringLiteral("s3cret"));
        std::vector<InvalidBox> invalid;
        const auto values = SettingsToStore(form, invalid);
        QVERIFY(values);
        WriteSettings(*values);
        // The stored text must be recognised as sealed and must not contain the password.
        const std::string text = stored("UserPass");
        QVERIFY(platform::protect::isSealed(text));
        QVERIFY(text.find("s3cret") == std::string::npos);

        SettingsForm again;
        loadForm(again);
        QCOMPARE(again.text(Setting::UserPass), QStringLiteral("s3cret"));
        // The start-up loader has to unseal the same text the window wrote.
        LoadRegSettings();
        QCOMPARE(UserPass, QStringLiteral("s3cret"));
    }

    void badNumbersStopTheStoreAndNameTheBox_data()
    {
        using Edit = FormEdit;
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QStringList>("controls");
        // Builds an edit that puts one text into one box.
        const auto set = [](Setting setting, const char* text) {
            return Edit([setting, text](SettingsForm& f) { f.setText(setting, text); });
        };

        // 65536 is one past the largest port number, 65535.
        QTest::newRow("port above 65535") << set(Setting::ProxyPort, "65536") << QStringList{"txtProxyPort"};
        QTest::newRow("port not a number") << set(Setting::ProxyPort, "eighty") << QStringList{"txtProxyPort"};
        QTest::newRow("empty timeout") << set(Setting::Timeout, "") << QStringList{"txtTimeout"};
        // 40000 is more than 32767, the largest signed 16-bit value.
        QTest::newRow("retries beyond 16 bits") << set(Setting::Retries, "40000") << QStringList{"txtRetries"};
        // Limits must be whole numbers that aren't negative.
        QTest::newRow("fractional limit") << set(Setting::LimitHTTP, "2.5") << QStringList{"txtLimitHTTP"};
        QTest::newRow("negative limit") << set(Setting::LimitFTP, "-1") << QStringList{"txtLimitFTP"};
        QTest::newRow("minutes not a number") << set(Setting::TimeResume, "5 min") << QStringList{"txtTimeResume"};
        // 600 minutes is 36000 seconds, past the 32767 a signed 16-bit value can hold.
        QTest::newRow("minutes past 16-bit seconds") << set(Setting::TimeNoResume, "600") << QStringList{"txtTimeNoResume"};
        QTest::newRow("negative rollback") << set(Setting::Rollback, "-4") << QStringList{"txtRollback"};
        QTest::newRow("huge segment") << set(Setting::SegmentSize9, "1e300") << QStringList{"txtSegment9"};
        // A server made only of blanks counts as no server while the proxy is on.
        QTest::newRow("proxy on without a server") << Edit([](SettingsForm& f) {
            f.setOn(Setting::UseProxy, true);
            f.setText(Setting::ProxyServer, "  ");
        }) << QStringList{"txtProxyServer"};
        // Every refused box is listed in the order the settings are written, so SegmentSize1 comes
        // before ProxyPort.
        QTest::newRow("every bad box is named") << Edit([](SettingsForm& f) {
            f.setText(Setting::SegmentSize1, "x");
            f.setText(Setting::ProxyPort, "x");
        }) << QStringList{"txtSegment1", "txtProxyPort"};
    }

    void badNumbersStopTheStoreAndNameTheBox()
    {
        using Edit = FormEdit;
        QFETCH(Edit, edit);
        QFETCH(QStringList, controls);
        SettingsForm form;
        loadForm(form);
        edit(form);
        std::vector<InvalidBox> invalid;
        // A refused form yields no value list at all.
        QVERIFY(!SettingsToStore(form, invalid));
        QStringList named;
        for (const InvalidBox& box : invalid) {
            named << box.control;
            QVERIFY(!box.message.isEmpty());
        }
        QCOMPARE(named, controls);
    }

    void proxyServerIsNeededOnlyWhileTheProxyIsOn()
    {
        SettingsForm form;
        loadForm(form);
        form.setText(Setting::ProxyServer, {});
        form.setOn(Setting::UseProxy, true);
        std::vector<InvalidBox> invalid;
        QVERIFY(!SettingsToStore(form, invalid));
        // The message names both the empty box and the switch that makes it required, each as a
        // label in quotes.
        QVERIFY2(invalid.at(0).message.contains("\"Server\"") && invalid.at(0).message.contains("\"Use Proxy Server\""),
            qPrintable(invalid.at(0).message));
        // With the proxy off, the same empty server is accepted.
        form.setOn(Setting::UseProxy, false);
        QVERIFY(SettingsToStore(form, invalid));
    }

    void numberTexts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // Whole values print without a decimal point.
        QTest::newRow("whole") << 300.0 << "300";
        QTest::newRow("fraction") << 0.9765625 << "0.9765625";
        // 21474836480 is 20 × 1073741824, beyond a 32-bit integer, and must still print as plain
        // digits.
        QTest::newRow("large whole") << 21474836480.0 << "21474836480";
        // Negative zero prints as "0", with no minus sign.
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
