/*
 * Tests the options dialog frmOptions against a settings store that starts empty for every test.
 * Each test opens the dialog, drives its widgets and saves, then checks both what ReadFtpSetting
 * returns and what a newly built dialog shows. initTestCase points XDG_CONFIG_HOME at a temporary
 * folder for the whole run. Before each test, init forgets every name in storedNames, unregisters
 * the start-up entry and resets FtpLanguageFile. A ScriptedPrompts with no answers is held from
 * init to cleanup; tests that expect questions make their own local ScriptedPrompts with scripted
 * answers.
 */
#include "ftpclient/frmoptions.h"
#include "ftpclient/ftpglobals.h"
#include "ftpclient/transferrules.h"
#include "platform/protect/protect.h"
#include "platform/ui/scriptedprompts.h"
#include "platform/ui/skin.h"
#include "shared/startwithsystem.h"
#include "tests/ftpclient/ftpclienttesthelpers.h"
#include "tests/support/testenvironment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTreeWidget>
#include <QtTest>

using platform::ui::Answer;
using platform::ui::Icon;
using platform::ui::ScriptedPrompts;

namespace {

// Collects the first-column text of every top-level row of lstExtFiles in display order, so the
// extension list can be compared as a QStringList; an empty tree gives an empty list.
QStringList extensions(const frmOptions& options)
{
    QStringList texts;
    for (int i = 0; i < options.lstExtFiles->topLevelItemCount(); ++i)
        texts << options.lstExtFiles->topLevelItem(i)->text(0);
    return texts;
}

// Sets QUENMAR_PROGRAM_DIR for as long as it lives.
class ProgramDir {
public:
    // Saves the previous value before overwriting it, so the destructor can put it back when the
    // object goes out of scope.
    explicit ProgramDir(const QString& path) : old_(qgetenv("QUENMAR_PROGRAM_DIR"))
    {
        qputenv("QUENMAR_PROGRAM_DIR", QFile::encodeName(path));
    }
    ~ProgramDir() { qputenv("QUENMAR_PROGRAM_DIR", old_); }

private:
    // Value in effect before construction, written back by the destructor.
    QByteArray old_;
};

} // namespace

class TestOptions : public QObject {
    Q_OBJECT

    platform::ui::Skin skin_;
    // Temporary folder used as XDG_CONFIG_HOME for the whole test case; QTemporaryDir removes it
    // when the test object is destroyed.
    QTemporaryDir config_;
    // Made fresh in init and dropped in cleanup, so each test function runs with a ScriptedPrompts
    // that has no answers scripted.
    std::unique_ptr<ScriptedPrompts> unexpectedPrompts_;

    // Setting names the dialog reads or writes; init forgets each one, so every test begins as if
    // nothing had been saved. Language is listed here even though everyValueRoundTrips has no row
    // for it.
    static const inline QStringList storedNames = {
        "ADD TO STARTUP", "LOG FILE NAME", "DELETE LOG ON STARTUP", "DELETE LOG IF SIZE EXCEEDS", "LOG FILE SIZE",
        "Auto Mode Types", "Firewall Host Name", "Firewall Proxy Port", "Firewall Use", "Firewall User Name",
        "Firewall Password", "Firewall Type", "Language"};

private slots:
    // Runs once before any test, so settings written during the run go under config_.
    void initTestCase() { qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path())); }

    void init()
    {
        for (const QString& name : storedNames)
            forgetFtpSetting(name.toLatin1().constData());
        // Removes any start-up registration left by an earlier test, such as startWithTheSystem.
        unregisterStartUp("Tresmond");
        // languageList changes the current language file, so each test resets it to the shipped
        // English file.
        FtpLanguageFile = "English.ini";
        unexpectedPrompts_ = std::make_unique<ScriptedPrompts>();
    }

    void cleanup() { unexpectedPrompts_.reset(); }

    // A dialog built from an empty store shows the built-in defaults and starts unchanged with
    // Save disabled. Only the log tab's frame is visible until the second tab is chosen.
    void defaults()
    {
        frmOptions options(skin_);
        QCOMPARE(options.windowTitle(), QString("Options"));
        QVERIFY(!options.chkAddToStartup->isChecked());
        QCOMPARE(options.txtLogFilename->text(), QString("FTP.LOG"));
        QVERIFY(options.optDeleteLogOnStartup->isChecked());
        QVERIFY(!options.optDeleteLogIfSizeExceeds->isChecked());
        // The size box is enabled only while the size-based delete option is chosen.
        QVERIFY(!options.txtLogFileSize->isEnabled());
        QCOMPARE(options.txtLogFileSize->text(), QString("1000"));
        QCOMPARE(extensions(options), QString("txt;htm;html;php;cgi;asp;ini;inf;log").split(';'));
        QVERIFY(!options.chkFirewall->isChecked());
        // With the firewall box unchecked, all five firewall inputs are disabled.
        for (QWidget* field : std::initializer_list<QWidget*>{options.txtFirewallHostName, options.txtFirewallPort,
                                                             options.txtFirewallUserName, options.txtFirewallPassword,
                                                             options.comboFirewallType})
            QVERIFY(!field->isEnabled());
        QCOMPARE(options.txtFirewallPort->text(), QString("1080"));
        QCOMPARE(options.comboFirewallType->currentText(), QString("SOCKS 4"));
        // Loading values does not count as an edit, so Save stays disabled.
        QVERIFY(!options.DataChanged());
        QVERIFY(!options.cmdSave->isEnabled());
        // The shipped language, selected from the start-up's "Language".
        QCOMPARE(options.cmboLanguage->count(), 1);
        QCOMPARE(options.cmboLanguage->currentText(), QString("English"));
        // The language entry carries its flag picture as an icon.
        QVERIFY(!options.cmboLanguage->itemIcon(0).isNull());
        QVERIFY(options.frameFirewall->isHidden());
        // Index 1 is the firewall tab: switching to it shows frameFirewall and hides frameLog.
        options.TabOptions->setCurrentIndex(1);
        QVERIFY(!options.frameFirewall->isHidden() && options.frameLog->isHidden());
        // Opened and closed without an edit: nothing is asked.
        options.reject();
        QCOMPARE(options.result(), int(QDialog::Rejected));
    }

    // Each value the window stores: missing, the window shows its default and "&Save" stores
    // that in the stored form; stored, it comes back as it was.
    void everyValueRoundTrips_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("savedWhenMissing");
        QTest::addColumn<QString>("stored");
        QTest::newRow("start with the system") << "ADD TO STARTUP" << "0" << "1";
        QTest::newRow("log name") << "LOG FILE NAME" << "FTP.LOG" << "transfers.log";
        QTest::newRow("delete on start") << "DELETE LOG ON STARTUP" << "True" << "False";
        QTest::newRow("delete when large") << "DELETE LOG IF SIZE EXCEEDS" << "False" << "True";
        QTest::newRow("log size") << "LOG FILE SIZE" << "1000" << "2048";
        // A stored list comes back exactly as written, with its case and order kept, so "md;TXT"
        // stays "md;TXT".
        QTest::newRow("ascii types") << "Auto Mode Types" << "txt;htm;html;php;cgi;asp;ini;inf;log" << "md;TXT";
        QTest::newRow("firewall host") << "Firewall Host Name" << "" << "127.0.0.1";
        QTest::newRow("firewall port") << "Firewall Proxy Port" << "1080" << "1081";
        QTest::newRow("firewall on") << "Firewall Use" << "0" << "1";
        QTest::newRow("firewall user") << "Firewall User Name" << "" << "fw";
        QTest::newRow("firewall password") << "Firewall Password" << "" << "fw secret";
        QTest::newRow("firewall type") << "Firewall Type" << "SOCKS 4" << "SOCKS 5";
    }

    void everyValueRoundTrips()
    {
        QFETCH(QString, name);
        QFETCH(QString, savedWhenMissing);
        QFETCH(QString, stored);
        // Only the password is sealed before it is stored, so only that row needs seal and
        // openStored around the comparison.
        const bool sealed = name == "Firewall Password";
        // The password is stored sealed: compared opened.
        const auto storedText = [&] {
            const QString text = ReadFtpSetting(name);
            // A value that cannot be opened compares as <unopened>, so the check fails instead of
            // matching.
            return sealed ? QString::fromStdString(platform::protect::openStored(text.toStdString()).value_or("<unopened>"))
                          : text;
        };
        // Marks the dialog changed, since defaults shows Save is disabled otherwise, so the click
        // writes back whatever values the dialog loaded.
        const auto openAndSave = [&] {
            frmOptions options(skin_);
            options.setDataChanged(true);
            options.cmdSave->click();
        };
        // First pass with the name missing: the dialog's default is saved in stored form. For
        // example, DELETE LOG ON STARTUP saves True and Firewall Use saves 0.
        openAndSave();
        QCOMPARE(storedText(), savedWhenMissing);

        // Second pass: a value already in the store must survive a load and a save unchanged. The
        // password row stores the sealed form here.
        storeFtpSetting(name.toLatin1().constData(),
                        sealed ? QString::fromStdString(platform::protect::seal(stored.toStdString()).value_or(""))
                               : stored);
        openAndSave();
        QCOMPARE(storedText(), stored);
    }

    // Edits every field through the widgets and saves. Then checks the stored forms and the global
    // AutoTypes, and that a new dialog reads every value back.
    void savedAndReloaded()
    {
        {
            frmOptions options(skin_);
            options.txtLogFilename->setText("transfers.log");
            options.optDeleteLogIfSizeExceeds->click();
            QVERIFY(options.txtLogFileSize->isEnabled());
            options.txtLogFileSize->setText("2048");
            options.chkFirewall->click();
            QVERIFY(options.txtFirewallHostName->isEnabled());
            options.txtFirewallHostName->setText("127.0.0.1");
            options.txtFirewallPort->setText("1081");
            options.txtFirewallUserName->setText("fw");
            options.txtFirewallPassword->setText("fw secret");
            options.comboFirewallType->setCurrentText("SOCKS 5");
            // txt, the first of the nine defaults, is deleted straight from the tree; the saved
            // list below holds the other eight in their order.
            delete options.lstExtFiles->topLevelItem(0);
            emit options.cmdRemove->clicked();
            QVERIFY(options.DataChanged());
            options.cmdSave->click();
            // Saving accepts the dialog.
            QCOMPARE(options.result(), int(QDialog::Accepted));
        }
        // The start-up box was never touched, so its default 0 is stored.
        QCOMPARE(ReadFtpSetting("ADD TO STARTUP"), QString("0"));
        QCOMPARE(ReadFtpSetting("LOG FILE NAME"), QString("transfers.log"));
        QCOMPARE(ReadFtpSetting("DELETE LOG ON STARTUP"), QString("False"));
        QCOMPARE(ReadFtpSetting("DELETE LOG IF SIZE EXCEEDS"), QString("True"));
        QCOMPARE(ReadFtpSetting("LOG FILE SIZE"), QString("2048"));
        // Nine defaults minus txt leaves eight, joined with ';' in tree order; AutoTypes holds the
        // same eight.
        QCOMPARE(ReadFtpSetting("Auto Mode Types"), QString("htm;html;php;cgi;asp;ini;inf;log"));
        QCOMPARE(AutoTypes, QString("htm;html;php;cgi;asp;ini;inf;log").split(';'));
        QCOMPARE(ReadFtpSetting("Firewall Use"), QString("1"));
        QCOMPARE(ReadFtpSetting("Firewall Proxy Port"), QString("1081"));
        QCOMPARE(ReadFtpSetting("Firewall Type"), QString("SOCKS 5"));
        const QString sealed = ReadFtpSetting("Firewall Password");
        // The password is stored sealed rather than as its plain text, yet the next dialog shows
        // it opened.
        QVERIFY(platform::protect::isSealed(sealed.toStdString()));
        QVERIFY(!sealed.contains("fw secret"));

        frmOptions again(skin_);
        QCOMPARE(again.txtLogFilename->text(), QString("transfers.log"));
        QVERIFY(again.optDeleteLogIfSizeExceeds->isChecked());
        QCOMPARE(again.txtLogFileSize->text(), QString("2048"));
        QVERIFY(again.chkFirewall->isChecked());
        QCOMPARE(again.txtFirewallHostName->text(), QString("127.0.0.1"));
        QCOMPARE(again.txtFirewallUserName->text(), QString("fw"));
        QCOMPARE(again.txtFirewallPassword->text(), QString("fw secret"));
        QCOMPARE(again.comboFirewallType->currentText(), QString("SOCKS 5"));
        QCOMPARE(extensions(again).size(), 8);

        // Turned off, the firewall fields grey out and are still saved.
        again.chkFirewall->click();
        QVERIFY(!again.txtFirewallHostName->isEnabled());
        again.cmdSave->click();
        QCOMPARE(ReadFtpSetting("Firewall Use"), QString("0"));
        QCOMPARE(ReadFtpSetting("Firewall Host Name"), QString("127.0.0.1"));
    }

    // Checking the box and saving stores 1 and registers a start-up entry whose file holds an Exec
    // line. Unchecking and saving unregisters it and deletes that same file.
    void startWithTheSystem()
    {
        {
            frmOptions options(skin_);
            options.chkAddToStartup->click();
            options.cmdSave->click();
        }
        QCOMPARE(ReadFtpSetting("ADD TO STARTUP"), QString("1"));
        QVERIFY(isStartUpRegistered("Tresmond"));
        // The entry path is kept, so the second half can check that this very file is gone.
        const auto entry = autostartFile("Tresmond");
        QVERIFY(entry && std::filesystem::exists(*entry));
        QVERIFY(readWholeFile(QString::fromStdString(entry->string())).contains("Exec=\""));
        {
            frmOptions options(skin_);
            QVERIFY(options.chkAddToStartup->isChecked());
            options.chkAddToStartup->click();
            options.cmdSave->click();
        }
        QVERIFY(!isStartUpRegistered("Tresmond"));
        QVERIFY(!std::filesystem::exists(*entry));
    }

    // With an unsaved edit, closing asks a critical question, and answering No keeps the window
    // shown. Yes is scripted for the Cancel click that follows, after which the window is hidden
    // and nothing has been stored.
    void closingAChangedWindowAsks()
    {
        frmOptions options(skin_);
        options.show();
        // Typing one character is enough to mark the dialog changed.
        QTest::keyClicks(options.txtLogFilename, "x");
        QVERIFY(options.DataChanged());
        ScriptedPrompts prompts;
        prompts.answer(Answer::No);
        prompts.answer(Answer::Yes);
        options.close();
        QVERIFY(options.isVisible());
        QCOMPARE(prompts.asked().front().text, QString("Do you want quit??"));
        QCOMPARE(prompts.asked().front().icon, Icon::Critical);
        options.cmdCancel->click();
        QVERIFY(!options.isVisible());
        // An empty result means the name was never stored, so the typed x was not saved.
        QCOMPARE(ReadFtpSetting("LOG FILE NAME"), QString());
    }

    // Checks the input rules. The size box rejects non-digits, and a new or emptied extension may
    // not be blank. Removing every extension stores nothing and leaves AutoTypes empty.
    void editsOfTheFields()
    {
        storeFtpSetting("LOG FILE SIZE", "512");
        frmOptions options(skin_);
        options.optDeleteLogIfSizeExceeds->click();
        // 12a is rejected as a whole, and the box keeps the stored 512.
        options.txtLogFileSize->setText("12a");
        QCOMPARE(options.txtLogFileSize->text(), QString("512"));

        // "Add", then Enter with nothing (or a blank) typed: refused, and no empty row stays.
        const QStringList before = extensions(options);
        // Finds the inline editor the tree opened in its viewport, sets the text and presses
        // Return; qWait(0) processes pending events before the next check.
        const auto type = [&](const QString& typed) {
            auto* editor = options.lstExtFiles->viewport()->findChild<QLineEdit*>();
            QVERIFY(editor);
            editor->setText(typed);
            QTest::keyClick(editor, Qt::Key_Return);
            QTest::qWait(0);
        };
        const auto addAndType = [&](const QString& typed) {
            options.cmdAdd->click();
            // Add inserts a blank row at the top and opens it for editing.
            QCOMPARE(extensions(options).front(), QString());
            type(typed);
        };
        // Both an empty string and a single space count as blank. Each one raises exactly one
        // prompt, and the blank row is taken out again.
        for (const char* typed : {"", " "}) {
            ScriptedPrompts prompts;
            prompts.answer(Answer::Ok);
            addAndType(typed);
            QCOMPARE(prompts.asked().size(), 1u);
            QCOMPARE(prompts.asked().front().text, QString("Please enter extention"));
            QCOMPARE(extensions(options), before);
        }
        addAndType("md");
        QCOMPARE(extensions(options).front(), QString("md"));
        // An extension emptied is refused and keeps its text.
        {
            ScriptedPrompts prompts;
            prompts.answer(Answer::Ok);
            // Row 1 now holds txt, the first default, because md took row 0.
            QTreeWidgetItem* second = options.lstExtFiles->topLevelItem(1);
            options.lstExtFiles->setCurrentItem(second);
            options.lstExtFiles->editItem(second);
            type("");
            QCOMPARE(prompts.asked().size(), 1u);
            QCOMPARE(extensions(options), QStringList({"md"}) + before);
        }

        // Every extension removed: every file goes binary.
        while (options.lstExtFiles->topLevelItemCount() > 0) {
            options.lstExtFiles->setCurrentItem(options.lstExtFiles->topLevelItem(0));
            options.cmdRemove->click();
        }
        options.cmdSave->click();
        QCOMPARE(ReadFtpSetting("Auto Mode Types", "<none>"), QString("<none>"));
        QVERIFY(AutoTypes.isEmpty());
        // AutoTransferType returns 0 for a name without an extension and for b.txt alike once the
        // list is empty.
        QCOMPARE(AutoTransferType("/a/README", AutoTypes), 0);
        QCOMPARE(AutoTransferType("/a/b.txt", AutoTypes), 0);
    }

    // The language list is built from the Lang folder under QUENMAR_PROGRAM_DIR. A missing folder
    // raises one prompt and leaves the list empty. .ini files with a flag beside them are listed,
    // matched regardless of case, and a flag that cannot be read as a picture raises a prompt.
    void languageList()
    {
        QTemporaryDir program;
        ProgramDir programDir(program.path());
        {
            ScriptedPrompts prompts;
            prompts.answer(Answer::Ok);
            frmOptions options(skin_);
            QCOMPARE(prompts.asked().front().text, "Path not found: " + program.filePath("Lang"));
            QCOMPARE(options.cmboLanguage->count(), 0);
        }
        // A real picture is copied from the source tree so that the flag files decode.
        const QByteArray flag = readWholeFile(QString(qgetenv("QUENMAR_SOURCE_DIR")) + "/resources/Lang/English.bmp");
        QVERIFY(!flag.isEmpty());
        QVERIFY(writeWholeFile(program.filePath("Lang/Deutsch.INI"), "[Language]"));
        QVERIFY(writeWholeFile(program.filePath("Lang/Deutsch.BMP"), flag));
        QVERIFY(writeWholeFile(program.filePath("Lang/English.ini"), "[Language]"));
        QVERIFY(writeWholeFile(program.filePath("Lang/English.bmp"), flag));
        // NoFlag.ini has no picture beside it and is left out, so three .ini files give two
        // entries.
        QVERIFY(writeWholeFile(program.filePath("Lang/NoFlag.ini"), "[Language]"));
        // english.INI still selects English, so the current file is matched without regard to
        // case.
        FtpLanguageFile = "english.INI";
        {
            frmOptions options(skin_);
            QCOMPARE(options.cmboLanguage->count(), 2);
            QCOMPARE(options.cmboLanguage->itemText(0), QString("Deutsch"));
            QCOMPARE(options.cmboLanguage->currentText(), QString("English"));
        }
        // Broken.bmp has no matching .ini, yet building the dialog still raises exactly one
        // Invalid picture prompt.
        QVERIFY(writeWholeFile(program.filePath("Lang/Broken.bmp"), "not a picture"));
        ScriptedPrompts prompts;
        prompts.answer(Answer::Ok);
        frmOptions options(skin_);
        QCOMPARE(prompts.asked().size(), std::size_t(1));
        QVERIFY(prompts.asked().front().text.startsWith("Invalid picture: "));
    }
};

QUENMAR_TEST_MAIN(TestOptions)
#include "tst_options.moc"
