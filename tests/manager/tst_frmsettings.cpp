/*
 * Drives the settings window frmSettings end to end with Qt Test. Before each test, the registry
 * folder, the list file and a temporary config home are reset, and LoadRegSettings reloads the
 * shared globals. Each test then builds a window and works it through its controls and click
 * handlers. A value goes into the store with store(), through the loader into a global, into the
 * window's control, and back out through OK or Apply, where stored() reads what landed. Questions
 * the window asks are answered in advance through a ScriptedPrompts object, and the folder picker
 * is answered by a zero-delay timer that fires inside its modal showing.
 */
#include "manager/frmdir.h"
#include "manager/frmsettings.h"
#include "manager/settingsholder.h"
#include "platform/paths/paths.h"
#include "platform/protect/protect.h"
#include "platform/registry/registry.h"
#include "platform/ui/scriptedprompts.h"
#include "shared/clickmonitorswitch.h"
#include "shared/cregister.h"
#include "shared/modsettings.h"
#include "shared/startwithsystem.h"
#include "shared/utilities.h"
#include "tests/manager/storedsettings.h"
#include "tests/support/testenvironment.h"
#include "tests/support/unreadablehive.h"
#include "tests/support/wholefile.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <QPixmap>

#include <functional>
#include <utility>
#include <variant>

using platform::ui::Answer;
using platform::ui::ScriptedPrompts;

namespace {


// Path of the list file the window writes the last save path, file-type rules and logins to, as a
// QString so it can go to QFile and QDir.
QString iniPath()
{
    return QString::fromStdString(settingsIniPath().string());
}

void click(QAbstractButton* button)
{
    // QAbstractButton::click toggles a checkable button and emits clicked, as a person's click
    // does, so handlers wired to clicks run; setChecked alone would not emit clicked.
    button->click();
}

// Fills the three login boxes and calls the add handler directly, so each call adds at most one
// row to lstLogin; the window may refuse the row (see listEntriesThatWouldNotReadBackAreRefused).
void addLogin(frmSettings& w, const QString& server, const QString& user, const QString& password)
{
    w.txtLoginServer->setText(server);
    w.txtLoginUsername->setText(user);
    w.txtLoginPassword->setText(password);
    w.cmdLoginAdd_Click();
}

// Answers the folder picker's next showing with OK on folder.
void pickFolder(const QString& folder)
{
    // A zero-delay single shot fires once an event loop runs, which is inside the picker's modal
    // showing, so the lambda finds the picker open; it must be queued before the browse button is
    // pressed.
    QTimer::singleShot(0, [folder] {
        frmDir& picker = frmDir::instance();
        picker.txtPath->setText(folder);
        picker.Command1->click();
    });
}

using Action = std::function<void(frmSettings&)>;

// One setting's whole path: registry text, the global after loading, the control and its displayed
// text, then what OK writes back. A nullptr in a column skips that check.
struct RoundTrip {
    const char* name;
    const char* stored;      // nullptr: missing
    const char* loaded;      // the global after LoadRegSettings; nullptr for the window's own values
    const char* control;     // nullptr: shown nowhere
    const char* shown;       // a box's text, or "on"/"off"
    const char* storedAgain; // what OK stores; nullptr: left as it was; "sealed:" and the clear text
};

const std::vector<RoundTrip>& storedRoundTrips()
{
    static const std::vector<RoundTrip> cases{
        {"ClipboardMonitoring", "0", "false", "chkClipboard", "off", "0"},
        {"LimitHTTP", "5", nullptr, "txtLimitHTTP", "5", "5"},
        {"LimitFTP", "6", nullptr, "txtLimitFTP", "6", "6"},
        {"ClickCapture", "False", "false", "chkIE", "off", "0"},
        {"StartupWithWindows", "1", "true", "chkStartWin", "on", "1"},
        {"PromptDone", "1", "true", "chkPromptDone", "on", "1"},
        {"CloseDownloadWindowWhenDone", "1", "true", "chkCloseWindow", "on", "1"},
        {"DownloadNowOption", "False", "false", "chkDownloadNow", "off", "False"},
        {"DownloadLaterOption", "True", "true", "chkDownloadLater", "on", "True"},
        {"DownloadPromptOption", "0", "false", "chkDownloadPrompt", "off", "False"},
        {"MonitorTypes", ".ISO;", nullptr, "txtMonitorTypes", ".ISO;", ".ISO;"},
        {"MonitorServer", "127.0.0.9", nullptr, "txtMonitorServer", "127.0.0.9", "127.0.0.9"},
        {"Timeout", "45", "45", "txtTimeout", "45", "45"},
        {"StopResume", "0", "false", "chkStopResume", "off", "0"},
        {"TimeResume", "90", "90", "txtTimeResume", "1.5", "90"},
        {"TimeNoResume", "180", "180", "txtTimeNoResume", "3", "180"},
        {"Retry", "0", "false", "chkRetry", "off", "0"},
        {"RetryTime", "30", "30", "txtRetryTime", "30", "30"},
        {"Retries", "7", "7", "txtRetries", "7", "7"},
        {"Rollback", "1000", "1000", "txtRollback", "0.9765625", "1000"},
        {"Segment", "1", "1", "chkSegment", "on", "1"},
        {"SegmentSize1", "1048576", "1048576", "txtSegment1", "1", "1048576"},
        {"SegmentSize2", "3670016", "3670016", "txtSegment2", "4", "4194304"},
        {"SegmentSize3", "5242881", "5242882", "txtSegment3", "5", "5242880"},
        {"SegmentSize4", "6291456", "6291456", "txtSegment4", "6", "6291456"},
        {"SegmentSize5", "7340032", "7340033", "txtSegment5", "7", "7340032"},
        {"SegmentSize6", "8388608", "8388608", "txtSegment6", "8", "8388608"},
        {"SegmentSize7", "9437184", "9437185", "txtSegment7", "9", "9437184"},
        {"SegmentSize8", "11534336", "11534336", "txtSegment8", "11", "11534336"},
        {"SegmentSize9", "12582912", "12582913", "txtSegment9", "12", "12582912"},
        {"SaveSameDir", "True", "true", "optSameDir", "on", "True"},
        {"TextSameDir", "/srv/same", "/srv/same", "txtSameDir", "/srv/same", "/srv/same"},
        {"SaveLastDir", "/srv/old", nullptr, "lblLastDir", "/srv/last", "/srv/last"},
        {"SaveFileType", "False", "false", "optFileType", "off", "False"},
        {"SaveFileInfo", "False", "false", "optFileInfo", "off", "False"},
        {"ParentDir", "/srv/parent", "/srv/parent", "txtParentDir", "/srv/parent", "/srv/parent"},
        {"UseServer", "False", "false", "optServer", "off", "False"},
        {"UseDate", "True", "true", "optDate", "on", "True"},
        {"UseFileExt", "False", "false", "optFileExt", "off", "False"},
        {"UsePASV", "1", "true", "chkFtpPASV", "on", "1"},
        {"UseProxy", "1", "true", "chkUseProxy", "on", "1"},
        {"ProxyServer", "127.0.0.2", "127.0.0.2", "txtProxyServer", "127.0.0.2", "127.0.0.2"},
        {"ProxyPort", "40000", "40000", "txtProxyPort", "40000", "40000"},
        {"UseFTPProxy", "1", "true", "chkFTPProxy", "on", "1"},
        {"UserID", "user", "user", "txtUserID", "user", "user"},
        {"UserPass", "clear pw", "clear pw", "txtPass", "clear pw", "sealed:clear pw"},
        {"LoginProxy", "1", "true", "chkLogProx", "on", "1"},
        {"UsePass", "1", "true", "chkPass", "on", "1"},
        {"Downloads", "12", "12", "lblDownloads", "12", nullptr},
        {"AllBytes", "73400320", "73400320", "lblBytes", "70.00 MB", nullptr},
        {"UseCustom", "1", "true", nullptr, nullptr, nullptr},
        {"TextCustom", "custom", "custom", nullptr, nullptr, nullptr},
    };
    // The SegmentSize rows with an odd stored value (5242881, 7340032, 9437184, 12582912) show the
    // loader may change a value before the window sees it; the loaded column pins what it yields.
    return cases;
}

// Where the loader's default and the window's differ, the program starts with the loader's and runs
// with the window's from the first OK.
const std::vector<RoundTrip>& defaultRoundTrips()
{
    // Kept static so the c_str() taken for TextSameDir stays valid as long as the static table
    // does.
    static const std::string programDir = platform::programDir().string();
    // With nothing stored, the loaded column holds the loader's defaults and the shown column the
    // window's. RetryTime, for example, loads as 300 but the window shows and stores 60, and
    // Retries loads as 30 but shows and stores 3.
    static const std::vector<RoundTrip> cases{
        {"ClipboardMonitoring", nullptr, "true", "chkClipboard", "on", "1"},
        {"LimitHTTP", nullptr, nullptr, "txtLimitHTTP", "3", "3"},
        {"LimitFTP", nullptr, nullptr, "txtLimitFTP", "3", "3"},
        {"ClickCapture", nullptr, "true", "chkIE", "on", "1"},
        {"StartupWithWindows", nullptr, "false", "chkStartWin", "off", "0"},
        {"PromptDone", nullptr, "true", "chkPromptDone", "off", "0"},
        {"CloseDownloadWindowWhenDone", nullptr, "false", "chkCloseWindow", "off", "0"},
        {"DownloadNowOption", nullptr, "false", "chkDownloadNow", "off", "False"},
        {"DownloadLaterOption", nullptr, "false", "chkDownloadLater", "off", "False"},
        {"DownloadPromptOption", nullptr, "true", "chkDownloadPrompt", "on", "True"},
        {"MonitorTypes", nullptr, nullptr, "txtMonitorTypes", StoredDefaultMonitorTypes, StoredDefaultMonitorTypes},
        {"MonitorServer", nullptr, nullptr, "txtMonitorServer", StoredDefaultMonitorServers, StoredDefaultMonitorServers},
        {"Timeout", nullptr, "60", "txtTimeout", "60", "60"},
        {"StopResume", nullptr, "true", "chkStopResume", "on", "1"},
        {"TimeResume", nullptr, "300", "txtTimeResume", "5", "300"},
        {"TimeNoResume", nullptr, "600", "txtTimeNoResume", "10", "600"},
        {"Retry", nullptr, "true", "chkRetry", "on", "1"},
        {"RetryTime", nullptr, "300", "txtRetryTime", "60", "60"},
        {"Retries", nullptr, "30", "txtRetries", "3", "3"},
        {"Rollback", nullptr, "4096", "txtRollback", "4", "4096"},
        {"Segment", nullptr, "0", "chkSegment", "off", "0"},
        {"SegmentSize1", nullptr, "2097152", "txtSegment1", "2", "2097152"},
        {"SegmentSize2", nullptr, "5242880", "txtSegment2", "5", "5242880"},
        {"SegmentSize3", nullptr, "5242881", "txtSegment3", "5", "5242880"},
        {"SegmentSize4", nullptr, "10485760", "txtSegment4", "10", "10485760"},
        {"SegmentSize5", nullptr, "10485761", "txtSegment5", "10", "10485760"},
        {"SegmentSize6", nullptr, "15728640", "txtSegment6", "15", "15728640"},
        {"SegmentSize7", nullptr, "15728641", "txtSegment7", "15", "15728640"},
        {"SegmentSize8", nullptr, "20971520", "txtSegment8", "20", "20971520"},
        {"SegmentSize9", nullptr, "20971521", "txtSegment9", "20", "20971520"},
        {"SaveSameDir", nullptr, "false", "optSameDir", "off", "False"},
        {"TextSameDir", nullptr, programDir.c_str(), "txtSameDir", "", ""},
        {"SaveLastDir", nullptr, nullptr, "lblLastDir", "", ""},
        {"SaveFileType", nullptr, "false", "optFileType", "off", "False"},
        {"SaveFileInfo", nullptr, "false", "optFileInfo", "off", "False"},
        {"ParentDir", nullptr, "", "txtParentDir", "", ""},
        {"UseServer", nullptr, "false", "optServer", "on", "True"},
        {"UseDate", nullptr, "false", "optDate", "off", "False"},
        {"UseFileExt", nullptr, "false", "optFileExt", "off", "False"},
        {"UsePASV", nullptr, "false", "chkFtpPASV", "off", "0"},
        {"UseProxy", nullptr, "false", "chkUseProxy", "off", "0"},
        {"ProxyServer", nullptr, "", "txtProxyServer", "", ""},
        {"ProxyPort", nullptr, "80", "txtProxyPort", "80", "80"},
        {"UseFTPProxy", nullptr, "false", "chkFTPProxy", "off", "0"},
        {"UserID", nullptr, "", "txtUserID", "", ""},
        {"UserPass", nullptr, "", "txtPass", "", ""},
        {"LoginProxy", nullptr, "false", "chkLogProx", "off", "0"},
        {"UsePass", nullptr, "false", "chkPass", "off", "0"},
        {"Downloads", nullptr, "0", "lblDownloads", "0", nullptr},
        {"AllBytes", nullptr, "0", "lblBytes", "0 Bytes", nullptr},
        {"UseCustom", nullptr, "false", nullptr, nullptr, nullptr},
        {"TextCustom", nullptr, "", nullptr, nullptr, nullptr},
    };
    // The Downloads and AllBytes rows have no storedAgain in either table, so OK leaves those
    // counters as they were; UseCustom and TextCustom have no control at all.
    return cases;
}

QString named(const char* name, const std::string& value)
{
    // Prefixing the setting's name makes a failing QCOMPARE report which setting differed, not
    // just two bare values.
    return QString(name) + '=' + QString::fromStdString(value);
}

QString named(const char* name, const QString& value)
{
    return QString(name) + '=' + value;
}

QString named(const char* name, const char* value)
{
    return QString(name) + '=' + QString(value);
}

// What a global of the settings table holds, as text.
struct GlobalText {
    QString operator()(std::monostate) const { return {}; }
    QString operator()(const bool* global) const { return *global ? "true" : "false"; }
    QString operator()(const QString* global) const { return *global; }
    template <typename T>
    QString operator()(const T* global) const
    {
        return QString::number(*global);
    }
};

QString globalText(const SettingRow& row)
{
    // std::visit picks the overload of GlobalText that matches the alternative the row's variant
    // holds.
    return std::visit(GlobalText{}, row.global);
}

QString controlText(frmSettings& w, const char* name)
{
    // findChild returns nullptr for an unknown name, and qobject_cast of nullptr is nullptr, so a
    // misspelt control falls through to "<no control>" and fails the comparison instead of
    // crashing.
    QWidget* control = w.findChild<QWidget*>(name);
    // Check boxes and radio buttons are both QAbstractButton, so one branch turns either into "on"
    // or "off", matching the shown column.
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return button->isChecked() ? "on" : "off";
    if (auto* box = qobject_cast<QLineEdit*>(control))
        return box->text();
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text();
    return "<no control>";
}

} // namespace

// Registers the std::function alias with Qt's meta-type system, which QTest::addColumn and QFETCH
// need to carry an Action through a data row.
Q_DECLARE_METATYPE(Action)

class TestFrmSettings : public QObject {
    Q_OBJECT

    QTemporaryDir config_;

private slots:
    void initTestCase()
    {
        // As the program wires it: OK and Apply reload the holder through the settings loader.
        SettingsHolder::install();
    }

    void init()
    {
        // Each test starts from an empty registry folder, no list file and an empty config home,
        // so nothing stored by an earlier test leaks in.
        const QString registry = QString::fromStdString(platform::registryDir().string());
        QDir(registry).removeRecursively();
        QDir().mkpath(registry);
        QFile::remove(iniPath());
        QDir(config_.path()).removeRecursively();
        QDir().mkpath(config_.path());
        // Pointing XDG_CONFIG_HOME at the temporary folder keeps autostart entries written by the
        // start-up box inside it; failedStartUpIsToldAndTheBoxShowsTheTruth relies on this to
        // block the autostart folder.
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        LastSavePath.clear();
        // Reloads the shared globals from the now empty store, so every test's window starts from
        // the defaults; LastSavePath is cleared first so lblLastDir starts empty.
        LoadRegSettings();
    }

    void freshLoadShowsTheDefaultsAndStoresNothing()
    {
        frmSettings w;
        QCOMPARE(w.txtTimeout->text(), QStringLiteral("60"));
        QCOMPARE(w.txtRetryTime->text(), QStringLiteral("60"));
        QCOMPARE(w.txtRetries->text(), QStringLiteral("3"));
        QCOMPARE(w.txtLimitHTTP->text(), QStringLiteral("3"));
        QCOMPARE(w.txtLimitFTP->text(), QStringLiteral("3"));
        QCOMPARE(w.txtTimeResume->text(), QStringLiteral("5"));
        QCOMPARE(w.txtRollback->text(), QStringLiteral("4"));
        // The ninth segment box; its default of 20971521 bytes shows as 20.
        QCOMPARE(w.txtSegment[8]->text(), QStringLiteral("20"));
        QVERIFY(!w.chkPromptDone->isChecked());
        QVERIFY(w.txtSameDir->text().isEmpty());
        QVERIFY(w.chkDownloadPrompt->isChecked());
        // With nothing stored, Save To falls on the last-directory option and folder naming on the
        // server option, so only the last-directory frame is shown.
        QVERIFY(w.optLastDir->isChecked() && w.optServer->isChecked());
        QVERIFY(!w.frameLastDir->isHidden() && w.frameSameDir->isHidden());
        QVERIFY(w.chkIE->isChecked() && w.chkClipboard->isChecked());
        QVERIFY(!w.txtMonitorTypes->text().isEmpty() && !w.txtMonitorServer->text().isEmpty());
        // Auto Segment is off when nothing is stored, so the load ran its rule.
        QVERIFY(!w.chkSegment->isChecked() && !w.frameSegmentSettings->isEnabled() && !w.txtSegment[0]->isEnabled());
        // Use Proxy is off by default, so the whole proxy frame is disabled.
        QVERIFY(!w.frameProxy->isEnabled());
        QVERIFY(!w.cmdApply->isEnabled() && !w.settingsChanged());
        QCOMPARE(w.tabMainSettings->currentIndex(), 0);
        // The first tab is current, so only the first information frame is shown; the other frames
        // stay hidden until their tab is picked.
        QVERIFY(w.frameInformation[0]->isVisibleTo(&w) && !w.frameInformation[1]->isVisibleTo(&w));
        QCOMPARE(w.lblVersion->text(), QStringLiteral("4.0"));
        // Loading wrote nothing and switched nothing.
        QVERIFY(!settingsKeyExists());
        // Building the window must neither register the program for start-up nor register the
        // click monitor, even though the start-up box and the capture box are shown.
        QVERIFY(!isStartUpRegistered("Brisquel"));
        QVERIFY(!IsClickMonitorRegistered());
    }

    // Also the pictures of the tabs: with QUENMAR_SCREENSHOT_DIR set, each tab is saved there.
    void everyTabShowsOnlyItsFrame()
    {
        // Values that differ from the defaults, so the pictures show enabled proxy and segment
        // frames, a chosen Save To option and non-zero counters.
        store("UseProxy", "1");
        store("ProxyServer", "127.0.0.1");
        store("ProxyPort", "3128");
        store("Segment", "1");
        store("SaveFileType", "True");
        store("Downloads", "12");
        store("AllBytes", "73400320");
        LastSavePath = QStringLiteral("/home/user/Downloads/archive.zip");
        frmSettings w;
        addLogin(w, "127.0.0.1", "anna", "secret");
        addLogin(w, "ftp.example.test", "anonymous", "guest@");
        for (const auto& [type, folder] : {std::pair{"zip", "/home/user/Downloads/Archives"}, {"mp3", "/home/user/Music"}}) {
            w.txtFileType->setText(type);
            w.txtFileTypeDir->setText(folder);
            w.cmdFileTypeAdd_Click();
        }
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString shots = qEnvironmentVariable("QUENMAR_SCREENSHOT_DIR");
        const char* names[] = {"information", "startup", "monitor", "save-to", "proxy",
                               "connections", "limits", "login", "download", "auto-segment"};
        // Each frame in frameInformation belongs to the tab at the same index, so for every tab
        // exactly one frame may be visible.
        for (int tab = 0; tab < w.tabMainSettings->count(); ++tab) {
            w.tabMainSettings->setCurrentIndex(tab);
            for (int frame = 0; frame < int(w.frameInformation.size()); ++frame)
                QCOMPARE(w.frameInformation[std::size_t(frame)]->isVisible(), frame == tab);
            const QPixmap picture = w.grab();
            QVERIFY(!picture.isNull());
            if (!shots.isEmpty())
                QVERIFY(picture.save(QStringLiteral("%1/settings-%2-%3.png").arg(shots).arg(tab + 1, 2, 10, QChar(u'0')).arg(names[tab])));
        }
        // The password column shows one star per character; the six-character password gives six.
        QCOMPARE(w.lstLogin->topLevelItem(0)->text(3), QStringLiteral("******"));
        // The logins and file-type rules added above count as changes, so Cancel asks, and the
        // queued Yes lets it close.
        ScriptedPrompts script;
        script.answer(Answer::Yes);
        w.cmdCancel_Click();
    }

    void everySettingRoundTripsThroughTheWindow_data()
    {
        // Runs the round trip twice: once with every setting stored, once with nothing stored, so
        // both the loader's parsing and its defaults are covered.
        QTest::addColumn<bool>("fresh");
        QTest::newRow("stored values") << false;
        QTest::newRow("nothing stored: the defaults") << true;
    }

    // Every setting: its registry value, what the loader makes of it, the control it shows in with
    // its unit, and what OK stores back. No control shows or stores another's value.
    void everySettingRoundTripsThroughTheWindow()
    {
        QFETCH(bool, fresh);
        const std::vector<RoundTrip>& cases = fresh ? defaultRoundTrips() : storedRoundTrips();
        // One case per setting, in the order the window stores them.
        QCOMPARE(cases.size(), SettingsTable().size());
        for (std::size_t i = 0; i < cases.size(); ++i)
            QCOMPARE(QString(cases[i].name), QString(SettingsTable()[i].name));

        for (const RoundTrip& c : cases) {
            // Only the non-null stored column is written; in the fresh row nothing is written, so
            // the loader falls back to its defaults.
            if (c.stored)
                store(c.name, c.stored);
        }
        // LastSavePath feeds lblLastDir: "/srv/last/file.bin" shows as its folder, "/srv/last",
        // which OK then stores as SaveLastDir.
        LastSavePath = fresh ? QString() : QStringLiteral("/srv/last/file.bin");
        LoadRegSettings();
        for (std::size_t i = 0; i < cases.size(); ++i) {
            // The loaded column is compared with the global bound to the same table row, by index,
            // since the order was checked above.
            if (cases[i].loaded)
                QCOMPARE(named(cases[i].name, globalText(SettingsTable()[i])), named(cases[i].name, cases[i].loaded));
        }

        frmSettings w;
        // StartupWithWindows "1" checks the box when shown, but the window only registers start-up
        // when the box is clicked.
        QVERIFY(!isStartUpRegistered("Brisquel")); // shown, not acted on
        for (const RoundTrip& c : cases) {
            if (c.control)
                QCOMPARE(named(c.name, controlText(w, c.control)), named(c.name, c.shown));
        }
        // OK stores every setting and hides the window; the loops below read back each stored
        // value.
        w.cmdOK_Click();
        QVERIFY(!w.isVisible());
        for (const RoundTrip& c : cases) {
            const std::string now = stored(c.name);
            // A "sealed:" entry is stored sealed, so the value is opened and compared with the
            // text after the seven-character prefix; a value that does not open gives "<not
            // sealed>" and fails.
            if (c.storedAgain && QByteArray(c.storedAgain).startsWith("sealed:"))
                QCOMPARE(platform::protect::open(now).value_or("<not sealed>"), std::string(c.storedAgain + 7));
            else if (c.storedAgain)
                // A value stored empty reads as missing.
                QCOMPARE(named(c.name, now), named(c.name, *c.storedAgain ? c.storedAgain : "<missing>"));
            else
                QCOMPARE(named(c.name, now), named(c.name, c.stored ? c.stored : "<missing>"));
        }
    }

    void proxyLoadRunsOnlyTheRulesItsValuesChange()
    {
        // Use Proxy on with Login Proxy off. At load, the test expects the user and password boxes
        // to stay enabled, so the load does not run Login Proxy's disabling rule for its unchanged
        // value.
        store("UseProxy", "1");
        store("LoginProxy", "0");
        frmSettings w;
        QVERIFY(w.frameProxy->isEnabled());
        QVERIFY(w.txtUserID->isEnabled() && w.txtPass->isEnabled() && w.chkPass->isEnabled());
        // Turning the box on and back off makes Login Proxy run its rule; only then are the user
        // and password boxes disabled.
        click(w.chkLogProx); // on
        click(w.chkLogProx); // off
        QVERIFY(!w.txtUserID->isEnabled() && !w.txtPass->isEnabled());
    }

    void untrackedEditsLeaveApplyDisabled_data()
    {
        // edit acts on the window; tracked says whether the edit should enable Apply and set
        // settingsChanged; prompts counts the confirmations the edit itself asks, each answered
        // Yes.
        QTest::addColumn<Action>("edit");
        QTest::addColumn<bool>("tracked");
        QTest::addColumn<int>("prompts");
        QTest::newRow("Login Required") << Action([](frmSettings& w) { w.chkLoginReq->toggle(); }) << false << 0;
        QTest::newRow("Password box") << Action([](frmSettings& w) { w.chkPass->toggle(); }) << false << 0;
        QTest::newRow("excluded servers typed") << Action([](frmSettings& w) { w.txtMonitorServer->setText("x"); }) << false << 0;
        QTest::newRow("same directory typed") << Action([](frmSettings& w) { w.txtSameDir->setText("/tmp"); }) << false << 0;
        QTest::newRow("parent directory typed") << Action([](frmSettings& w) { w.txtParentDir->setText("/tmp"); }) << false << 0;
        QTest::newRow("file-type rule added and removed") << Action([](frmSettings& w) {
            w.txtFileType->setText("zip");
            w.txtFileTypeDir->setText("/tmp/zips");
            w.cmdFileTypeAdd_Click();
            QCOMPARE(w.lstFileType->topLevelItemCount(), 1);
            w.lstFileType->setCurrentItem(w.lstFileType->topLevelItem(0));
            w.cmdFileTypeRemove_Click();
            QCOMPARE(w.lstFileType->topLevelItemCount(), 0);
        }) << false << 0;
        QTest::newRow("same directory browsed") << Action([](frmSettings& w) {
            pickFolder("/srv/picked");
            w.cmdSameDirBrowse_Click();
            QCOMPARE(w.txtSameDir->text(), QStringLiteral("/srv/picked"));
        }) << false << 0;
        QTest::newRow("parent directory browsed") << Action([](frmSettings& w) {
            pickFolder("/srv/parent");
            w.cmdParBrowse_Click();
            QCOMPARE(w.txtParentDir->text(), QStringLiteral("/srv/parent"));
        }) << true << 0;
        // Both resets ask a question first, but only resetting the types counts as a change.
        QTest::newRow("servers reset") << Action([](frmSettings& w) { w.cmdMonitorServerReset_Click(); }) << false << 1;
        QTest::newRow("types reset") << Action([](frmSettings& w) { w.cmdMonitorTypesReset_Click(); }) << true << 1;
        QTest::newRow("timeout typed") << Action([](frmSettings& w) { w.txtTimeout->setText("61"); }) << true << 0;
        QTest::newRow("Save To option") << Action([](frmSettings& w) { click(w.optSameDir); }) << true << 0;
        // Pressing Delete with no login selected still counts as a change, though nothing is
        // removed.
        QTest::newRow("login deleted with none selected") << Action([](frmSettings& w) { w.cmdLoginDelete_Click(); }) << true << 0;
    }

    void untrackedEditsLeaveApplyDisabled()
    {
        QFETCH(Action, edit);
        QFETCH(bool, tracked);
        QFETCH(int, prompts);
        frmSettings w;
        w.txtMonitorTypes->setText("x"); // the reset then has something to replace
        w.txtMonitorServer->setText("x");
        // Apply starts disabled, so after the edit its state shows only whether the edit enabled
        // it.
        w.cmdApply->setEnabled(false);
        // The Yes answers for the edit's own questions are queued before the edit runs.
        ScriptedPrompts script;
        for (int i = 0; i < prompts; ++i)
            script.answer(Answer::Yes);
        w.show();
        // The flag set by the preparation above is cleared through a store.
        w.cmdApply_Click();
        edit(w);
        QCOMPARE(w.cmdApply->isEnabled(), tracked);
        QCOMPARE(w.settingsChanged(), tracked);
        // A tracked edit makes Cancel ask whether to quit without saving, so one more Yes is
        // queued to let it close.
        if (tracked)
            script.answer(Answer::Yes);
        w.cmdCancel_Click();
        QVERIFY(!w.isVisible());
    }

    void cancelOnAChangedDialogAsks()
    {
        frmSettings w;
        w.show();
        w.txtTimeout->setText("90");
        {
            ScriptedPrompts script;
            // No keeps the window open with the edit in place; the question's text and title are
            // checked as shown.
            script.answer(Answer::No);
            w.cmdCancel_Click();
            QVERIFY(w.isVisible());
            QCOMPARE(script.asked().at(0).text, QStringLiteral("settings changed , Are you sure you want to quit with out saving??"));
            QCOMPARE(script.asked().at(0).title, QStringLiteral("Brisquel"));
        }
        QCOMPARE(w.txtTimeout->text(), QStringLiteral("90"));
        {
            ScriptedPrompts script;
            script.answer(Answer::Yes);
            w.cmdCancel_Click();
            QVERIFY(!w.isVisible());
        }
        // Cancel with Yes closes without storing: Timeout was never written.
        QCOMPARE(stored("Timeout"), std::string("<missing>"));
    }

    void applyThenCancelKeepsWhatApplyStored()
    {
        frmSettings w;
        w.show();
        w.txtTimeout->setText("90");
        // The resume box is in minutes: 1.5 minutes is stored as 90 seconds.
        w.txtTimeResume->setText("1.5");
        w.cmdApply_Click();
        // Apply stores but keeps the window open, and disables itself until the next change.
        QVERIFY(w.isVisible() && !w.cmdApply->isEnabled());
        QCOMPARE(stored("Timeout"), std::string("90"));
        QCOMPARE(stored("TimeResume"), std::string("90"));
        QCOMPARE(Timeout, qint16(90)); // the shared settings were reloaded
        QCOMPARE(TimeResume, qint16(90));
        // No answers are queued: after Apply nothing counts as changed, so Cancel closes without
        // asking.
        ScriptedPrompts none;
        w.cmdCancel_Click();
        QVERIFY(!w.isVisible());
        QCOMPARE(stored("Timeout"), std::string("90"));
    }

    void badNumberStopsApplyAndNamesTheBox()
    {
        frmSettings w;
        w.show();
        w.txtTimeout->setText("45");
        w.txtSegment[0]->setText("many"); // on a later tab than the port
        // 70000 is above the largest port, 65535, so the port box fails validation even though the
        // segment box also holds a bad number.
        w.txtProxyPort->setText("70000");
        {
            ScriptedPrompts script;
            script.answer(Answer::Ok);
            w.cmdOK_Click();
            // The message quotes the box's label; the port on the proxy tab is reported ahead of
            // the segment box on a later tab.
            QVERIFY(script.asked().at(0).text.contains("\"Port\""));
        }
        QVERIFY(w.isVisible() && w.cmdApply->isEnabled());
        // The window moves to the tab holding the bad box, index 4, the proxy tab.
        QCOMPARE(w.tabMainSettings->currentIndex(), 4);
        // Validation runs before any store: neither the valid Timeout nor the list file is
        // written.
        QCOMPARE(stored("Timeout"), std::string("<missing>")); // nothing stored half
        QVERIFY(!QFile::exists(iniPath()));
        w.txtProxyPort->setText("8080");
        w.txtSegment[0]->setText("2");
        w.cmdOK_Click();
        QVERIFY(!w.isVisible());
        QCOMPARE(stored("ProxyPort"), std::string("8080"));
        // After OK, the reloaded global holds the new port.
        QCOMPARE(ProxyPort, quint16(8080));
    }

    void boxesThatActAtOnceStayAfterCancel()
    {
        frmSettings w;
        w.show();
        // The start-up box acts at once: the registration and its autostart file exist before OK
        // or Apply.
        click(w.chkStartWin);
        QVERIFY(isStartUpRegistered("Brisquel"));
        QVERIFY(std::filesystem::exists(*autostartFile("Brisquel")));
        QVERIFY(IECapClicks(true));
        click(w.chkIE); // off
        // Unchecking capture stores "False" at once and turns the global off, with no OK needed.
        QCOMPARE(stored("ClickCapture"), std::string("False"));
        QVERIFY(!IsClickMonitorRegistered() && !ClickCapture);
        click(w.chkClipboard); // off
        QVERIFY(!ClipboardMonitoring);
        // Setting the global to 1 by hand shows that clicking the segment box writes the global
        // itself: on then off leaves 0.
        Segment = 1;
        click(w.chkSegment); // on
        click(w.chkSegment); // off
        QCOMPARE(Segment, quint8(0));
        QVERIFY(w.cmdApply->isEnabled());
        {
            ScriptedPrompts script;
            script.answer(Answer::Yes);
            w.cmdCancel_Click();
        }
        // Cancel does not undo the boxes that acted at once: start-up stays registered and the
        // globals stay off. The StartupWithWindows setting itself was never stored.
        QVERIFY(isStartUpRegistered("Brisquel"));
        QCOMPARE(stored("StartupWithWindows"), std::string("<missing>"));
        QVERIFY(!ClipboardMonitoring && Segment == 0);

        frmSettings again;
        QVERIFY(!again.chkIE->isChecked()); // "False" reads as off
        QVERIFY(!again.chkStartWin->isChecked()); // the stored setting, not the registration
        // On then off removes the registration the first window left behind.
        click(again.chkStartWin); // on
        click(again.chkStartWin); // off
        QVERIFY(!isStartUpRegistered("Brisquel"));
        again.cmdOK_Click();
        // OK rewrites both settings in its own form, "0", replacing the "False" the capture click
        // stored.
        QCOMPARE(stored("ClickCapture"), std::string("0"));
        QCOMPARE(stored("StartupWithWindows"), std::string("0"));
    }

    void failedStartUpIsToldAndTheBoxShowsTheTruth()
    {
        // A plain file named autostart in the config home takes the place of the autostart folder,
        // so registering for start-up cannot create its entry.
        QFile blocker(config_.path() + "/autostart");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        frmSettings w;
        ScriptedPrompts script;
        script.answer(Answer::Ok);
        click(w.chkStartWin);
        // After the failure is reported with one prompt, the box is put back unchecked so it
        // matches the registration.
        QVERIFY(!w.chkStartWin->isChecked());
        QVERIFY(!isStartUpRegistered("Brisquel"));
        QCOMPARE(script.asked().size(), std::size_t(1));
    }

    void failedStoreIsToldAndKeepsTheDialogOpen_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Apply") << false;
    }

    void failedStoreIsToldAndKeepsTheDialogOpen()
    {
        QFETCH(bool, ok);
        frmSettings w;
        w.show();
        w.txtTimeout->setText("90");
        // While the guard is alive the registry store cannot be used, so storing fails; it is
        // created after the edit so only the store is affected.
        const UnreadableHive unreadable;
        ScriptedPrompts script;
        script.answer(Answer::Ok);
        if (ok)
            w.cmdOK_Click();
        else
            w.cmdApply_Click();
        QCOMPARE(script.asked().size(), std::size_t(1));
        // Either button reports the failure once, keeps the window open, and keeps Apply enabled
        // and the change flag set, so the edit can be stored later.
        QVERIFY(w.isVisible() && w.cmdApply->isEnabled() && w.settingsChanged());
        // The list file is not written when the registry store fails.
        QVERIFY(!QFile::exists(iniPath()));
    }

    void failedListWriteKeepsTheDialogOpen()
    {
        frmSettings w;
        w.show();
        w.txtTimeout->setText("90");
        // A folder in the file's place makes the write fail.
        QVERIFY(QDir().mkpath(iniPath()));
        ScriptedPrompts script;
        script.answer(Answer::Ok);
        w.cmdOK_Click();
        QCOMPARE(script.asked().size(), std::size_t(1));
        // A failed list-file write is handled like a failed registry store: one prompt, the window
        // open, the change kept.
        QVERIFY(w.isVisible() && w.cmdApply->isEnabled() && w.settingsChanged());
        QVERIFY(QDir().rmdir(iniPath()));
    }

    void failedClickMonitorSwitchIsToldAndTheBoxShowsTheTruth()
    {
        // Capture stored off, so the window opens with the capture box unchecked and the click
        // below tries to switch it on.
        store("ClickCapture", "False");
        frmSettings w;
        const UnreadableHive unreadable;
        ScriptedPrompts script;
        script.answer(Answer::Ok);
        click(w.chkIE);
        // The switch fails under the unreadable guard, so the box and the ClickCapture global both
        // stay off after one prompt.
        QVERIFY(!w.chkIE->isChecked());
        QVERIFY(!ClickCapture);
        QCOMPARE(script.asked().size(), std::size_t(1));
    }

    void loginsAndRulesRoundTripSealed()
    {
        LastSavePath = QStringLiteral("/srv/files/last.zip");
        frmSettings w;
        // The password with a space shows as five stars, one per character.
        addLogin(w, "127.0.0.1", "anna", "pa ss");
        addLogin(w, "127.0.0.1", "bob", "second");
        QCOMPARE(w.lstLogin->topLevelItem(0)->text(3), QStringLiteral("*****"));
        w.txtFileType->setText("zip");
        w.txtFileTypeDir->setText("/srv/zips");
        w.cmdFileTypeAdd_Click();
        w.cmdApply_Click();

        const QList<QByteArray> lines = readWholeFile(iniPath()).split('\n');
        // The list file's first line is the last save path, then the file-type rules, then a
        // "Logins:" line, each server followed by its user and password; lines end in CRLF, so
        // splitting on LF leaves a trailing CR.
        QCOMPARE(lines.value(0), QByteArray("/srv/files/last.zip\r"));
        QCOMPARE(lines.value(1), QByteArray("zip\r"));
        QCOMPARE(lines.value(3), QByteArray("Logins:\r"));
        QCOMPARE(lines.value(4), QByteArray("127.0.0.1\r"));
        // The password line, with its CR chopped, must be a sealed value, and neither clear
        // password may appear anywhere in the file.
        QVERIFY(platform::protect::isSealed(lines.value(6).chopped(1).toStdString()));
        QVERIFY(!readWholeFile(iniPath()).contains("pa ss") && !readWholeFile(iniPath()).contains("second"));

        // Sorting by the Password column never shows a password.
        w.lstLogin_ColumnClick(3);
        w.lstLogin_ColumnClick(2);
        QCOMPARE(w.lstLogin->topLevelItem(0)->text(2), QStringLiteral("anna")); // second click ascends
        QCOMPARE(w.lstLogin->topLevelItem(1)->text(3), QStringLiteral("******"));

        frmSettings again;
        QCOMPARE(again.lstLogin->topLevelItemCount(), 2);
        // A new window reads the list file back: loginPassword opens the sealed value of the first
        // row.
        QCOMPARE(frmSettings::loginPassword(0, *again.lstLogin), QStringLiteral("pa ss"));
        QCOMPARE(again.lstFileType->topLevelItem(0)->text(1), QStringLiteral("/srv/zips"));
        // lblLastDir shows the folder of the stored last save path, not the file.
        QCOMPARE(again.lblLastDir->text(), QStringLiteral("/srv/files"));
        // Apply reloaded the shared holder, which keeps the second login's password in clear text.
        QCOMPARE(SettingsHolder::instance().logins.at(1).password, QStringLiteral("second"));
    }

    void oldScrambledPasswordsAreRead()
    {
        // An older list layout: no file-type lines, and passwords kept with ScrambleText, not
        // sealed. The second password is bytes that do not unscramble, and the third is plain
        // text.
        QVERIFY(writeWholeFile(iniPath(), "/srv/last.zip\r\nLogins:\r\n127.0.0.1\r\nanna\r\n" + ScrambleText("old").toLatin1()
                                              + "\r\n127.0.0.2\r\nbob\r\n\x01\x02\r\n127.0.0.3\r\ncarl\r\nok\r\n"));
        frmSettings w;
        QCOMPARE(w.lstLogin->topLevelItemCount(), 3);
        QCOMPARE(frmSettings::loginPassword(0, *w.lstLogin), QStringLiteral("old"));
        // A password that does not unscramble reads as empty, and loading goes on to the next
        // entry.
        QCOMPARE(frmSettings::loginPassword(1, *w.lstLogin), QString()); // undecodable: empty, load goes on
        QCOMPARE(w.lstLogin->topLevelItem(2)->text(2), QStringLiteral("carl"));
    }

    void listEntriesThatWouldNotReadBackAreRefused_data()
    {
        QTest::addColumn<Action>("add");
        QTest::addColumn<bool>("fileTypes");
        // Each row adds an entry that would not read back from the list file: a type equal to the
        // Logins: marker line, a line break splitting a field, or a server or password of only
        // blanks.
        QTest::newRow("type Logins:") << Action([](frmSettings& w) {
            w.txtFileType->setText("Logins:");
            w.txtFileTypeDir->setText("/srv");
            w.cmdFileTypeAdd_Click();
        }) << true;
        QTest::newRow("folder with a line break") << Action([](frmSettings& w) {
            w.txtFileType->setText("zip");
            w.txtFileTypeDir->setText("/srv\nx");
            w.cmdFileTypeAdd_Click();
        }) << true;
        QTest::newRow("password with a line break") << Action([](frmSettings& w) { addLogin(w, "127.0.0.1", "u", "a\nb"); })
                                                     << false;
        QTest::newRow("blank server") << Action([](frmSettings& w) { addLogin(w, "  ", "u", "p"); }) << false;
        QTest::newRow("blank password") << Action([](frmSettings& w) { addLogin(w, "127.0.0.1", "u", " "); })
                                        << false;
    }

    void listEntriesThatWouldNotReadBackAreRefused()
    {
        QFETCH(Action, add);
        QFETCH(bool, fileTypes);
        frmSettings w;
        ScriptedPrompts script;
        // The refusal is reported in one prompt, answered Ok.
        script.answer(Answer::Ok);
        add(w);
        // The list stays empty and Apply disabled, since nothing was added.
        QCOMPARE((fileTypes ? w.lstFileType : w.lstLogin)->topLevelItemCount(), 0);
        QVERIFY(!w.cmdApply->isEnabled());
    }

    void browseButtonsShowThePickerOwnedByTheWindow_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("box");
        QTest::newRow("same directory") << "cmdSameDirBrowse" << "txtSameDir";
        QTest::newRow("parent directory") << "cmdParBrowse" << "txtParentDir";
        QTest::newRow("file-type folder") << "cmdFileTypeDirBrowse" << "txtFileTypeDir";
    }

    void browseButtonsShowThePickerOwnedByTheWindow()
    {
        QFETCH(QString, button);
        QFETCH(QString, box);
        frmSettings w;
        w.show();
        QWidget* owner = nullptr;
        bool modal = false;
        // Runs inside the picker's modal showing: it records the picker's parent and whether it is
        // a modal window, then enters the path and presses OK.
        QTimer::singleShot(0, [&] {
            frmDir& picker = frmDir::instance();
            owner = picker.parentWidget();
            modal = picker.isModal() && picker.isWindow();
            picker.txtPath->setText("/srv/picked");
            picker.Command1->click();
        });
        w.findChild<QPushButton*>(button)->click();
        // The picker must be owned by the settings window and shown modal.
        QCOMPARE(owner, &w);
        QVERIFY(modal);
        QCOMPARE(w.findChild<QLineEdit*>(box)->text(), QStringLiteral("/srv/picked"));
        ScriptedPrompts script;
        // Only some browse targets count as a change (the parent directory does, the same
        // directory does not), so Yes is queued only when Cancel will ask.
        if (w.settingsChanged())
            script.answer(Answer::Yes);
        w.cmdCancel_Click();
    }

    void passwordBoxesShowAStarPerCharacter()
    {
        frmSettings w;
        w.show(); // skinned and styled as a person sees it
        for (QLineEdit* box : {w.txtPass, w.txtLoginPassword}) {
            // Four characters show as four stars in Password echo mode, in both the proxy and the
            // login password boxes.
            box->setText("s3cr");
            QCOMPARE(box->echoMode(), QLineEdit::Password);
            QCOMPARE(box->displayText(), QStringLiteral("****"));
        }
        w.txtLoginPassword->clear();
        ScriptedPrompts script;
        // The proxy password edit counts as a change, so Cancel asks and the queued Yes closes the
        // window.
        script.answer(Answer::Yes);
        w.cmdCancel_Click();
    }

    void monitorTypesWithForbiddenCharactersWarnButStay()
    {
        frmSettings w;
        // The asterisk in "*.EXE" is a forbidden character, so leaving the box shows a Critical
        // warning but keeps the text as typed.
        w.txtMonitorTypes->setText(".ZIP; *.EXE;");
        ScriptedPrompts script;
        script.answer(Answer::Ok);
        w.txtMonitorTypes_LostFocus();
        QCOMPARE(script.asked().at(0).icon, platform::ui::Icon::Critical);
        QCOMPARE(w.txtMonitorTypes->text(), QStringLiteral(".ZIP; *.EXE;"));
        // A question mark is allowed, so leaving the box this time raises no warning.
        w.txtMonitorTypes->setText(".R0?; .ZIP;");
        w.txtMonitorTypes_LostFocus(); // allowed: no prompt
    }
};

QUENMAR_TEST_MAIN(TestFrmSettings)
#include "tst_frmsettings.moc"
