/*
 * Tests the hidden receiver form that frmMain loads at start-up: text written into its txtChager
 * line edit is either queued as a URL or passed over, and the box is emptied afterwards. One
 * frmMain serves the whole run. initTestCase builds it after the settings holder is installed, and
 * init gives each test an empty queue with site-grab mode off. ScriptedPrompts answers and records
 * every message box, so tests compare the exact text shown. The plug-in tests drive netscapeClicks
 * against temporary folders and per-user registry entries. goneAtShutdown unloads the main form,
 * so it is declared last and runs last.
 */
#include "engine/downloadforms.h"
#include "manager/frmmain.h"
#include "manager/frmurl.h"
#include "manager/frmzqlocater.h"
#include "manager/netscapeclicks.h"
#include "manager/settingsholder.h"
#include "platform/ui/scriptedprompts.h"
#include "platform/ui/skin.h"
#include "platform/winbus/client.h"
#include "shared/cregister.h"
#include "shared/modsettings.h"
#include "tests/support/offthread.h"
#include "tests/support/testenvironment.h"
#include "tests/support/wholefile.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTemporaryDir>

namespace {

// Reads the URL column of every queue row in row order, so both duplicates and order can be
// compared.
QStringList queuedUrls(const frmMain& main)
{
    QStringList urls;
    for (int i = 0; i < main.lstMain->rows().count(); ++i)
        urls << main.lstMain->rows().row(i)->cell(engine::Column::Url);
    return urls;
}

// Lists top-level windows off the test thread and looks for one with the receiver's title and a
// child window; an empty lookup result counts as not listed.
bool receiverListed()
{
    const auto windows = callOffThread([] { return platform::winbus::topLevelWindows(); });
    return windows && std::any_of(windows->begin(), windows->end(), [](const platform::winbus::WindowEntry& entry) {
               return entry.window.title == "TelvocRecieveMessage" && entry.window.firstChild != 0;
           });
}

// Key under HKEY_CURRENT_USER whose subkeys are the browser profiles read by netscapePluginFolder.
const std::string netscape = "Software\\Netscape";

// On failure, QVERIFY returns only from this helper, so the calling test keeps running.
void storeUser(const std::string& key, const std::string& name, const QString& text)
{
    QVERIFY(CRegister().REGSaveSetting(HKEY_CURRENT_USER, key, name, text.toStdString()));
}

} // namespace

class TestReceiverWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void loadedHiddenAtStartUp();
    void txtChager_Change_data();
    void txtChager_Change();
    void theSameUrlTwiceIsTakenTwice();

    void netscapeClicksCopiesAndDeletesOnlyThePlugIn();
    void netscapeClicksWithoutPlugInFolder_data();
    void netscapeClicksWithoutPlugInFolder();

    void goneAtShutdown();

private:
    // Held by pointer so cleanupTestCase can destroy the form before it clears the settings
    // reader.
    std::unique_ptr<frmMain> main_;
};

void TestReceiverWindow::initTestCase()
{
    SettingsHolder::install();
    main_ = std::make_unique<frmMain>();
    main_->Form_Load();
}

void TestReceiverWindow::init()
{
    main_->lstMain->rows().clear();
    // Not the first URL of the run, which goes to the save-as prompt.
    UrlAddedThisRun = true;
    SiteGrabMode = false;
}

void TestReceiverWindow::cleanupTestCase()
{
    main_.reset();
    setSettingsIniReader({});
}

void TestReceiverWindow::loadedHiddenAtStartUp()
{
    QVERIFY(frmZqLocater::isLoaded());
    frmZqLocater& receiver = frmZqLocater::instance();
    QVERIFY(!receiver.isVisible());
    QCOMPARE(receiver.windowTitle(), QStringLiteral("TelvocRecieveMessage"));
    // The line edit must be the first direct child, which is the child receiverListed checks for.
    QCOMPARE(receiver.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).value(0), receiver.txtChager);
    QCOMPARE(platform::ui::Skin::appliedElement(&receiver), QStringLiteral("secondForm"));
    QVERIFY(receiverListed());
}

void TestReceiverWindow::goneAtShutdown()
{
    main_->Form_Unload();
    QVERIFY(!frmZqLocater::isLoaded());
    QVERIFY(!receiverListed());
}

void TestReceiverWindow::txtChager_Change_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("siteGrab");
    QTest::addColumn<QStringList>("queued");
    QTest::addColumn<QString>("message");
    // The type filter refuses ".pdf": the intake leaves a queue row and asks nothing.
    QTest::newRow("URL") << "http://h/a.pdf" << false << QStringList{"http://h/a.pdf"} << "";
    // A leading space is not trimmed, so the intake refuses the text and shows "Invalid URL".
    QTest::newRow("taken as it arrives") << " http://h/a.pdf" << false << QStringList{} << "Invalid URL";
    // The upper-case prefix is consumed with no queue row and no prompt.
    QTest::newRow("MENU") << "MENUhttp://h/a.pdf" << false << QStringList{} << "";
    // The prefix check is case-sensitive, so the lower-case text falls through to the intake and
    // is refused.
    QTest::newRow("menu goes to the intake") << "menuhttp://h/a.pdf" << false << QStringList{} << "Invalid URL";
    // Queuing a URL also switches site-grab mode off.
    QTest::newRow("site grab ends") << "http://h/b.pdf" << true << QStringList{"http://h/b.pdf"} << "";
}

void TestReceiverWindow::txtChager_Change()
{
    QFETCH(QString, text);
    QFETCH(bool, siteGrab);
    QFETCH(QStringList, queued);
    QFETCH(QString, message);
    SiteGrabMode = siteGrab;
    platform::ui::ScriptedPrompts prompts;
    // An Ok answer is scripted only when the case expects a message box.
    if (!message.isEmpty())
        prompts.answer(platform::ui::Answer::Ok);

    frmZqLocater::instance().txtChager->setText(text);

    QCOMPARE(queuedUrls(*main_), queued);
    if (!queued.isEmpty())
        QCOMPARE(main_->lstMain->rows().row(0)->cell(engine::Column::SavePath), QStringLiteral("You block this Extenison"));
    QCOMPARE(prompts.asked().empty() ? QString() : prompts.asked().front().text, message);
    if (siteGrab)
        QVERIFY(!SiteGrabMode);
    // The box is emptied after every case, whether the text was taken or not.
    QCOMPARE(frmZqLocater::instance().txtChager->text(), QString());
}

void TestReceiverWindow::theSameUrlTwiceIsTakenTwice()
{
    QLineEdit* box = frmZqLocater::instance().txtChager;
    // Because the box is emptied after each intake, the second identical setText is still a real
    // change and fires again.
    box->setText("http://h/a.pdf");
    box->setText("http://h/a.pdf");
    QCOMPARE(queuedUrls(*main_), QStringList({"http://h/a.pdf", "http://h/a.pdf"}));
}

void TestReceiverWindow::netscapeClicksCopiesAndDeletesOnlyThePlugIn()
{
    QTemporaryDir program;
    QTemporaryDir browser;
    QVERIFY(QDir(program.path()).mkpath("System"));
    QFile shipped(program.filePath("System/NPCorvane.dll"));
    QVERIFY(shipped.open(QIODevice::WriteOnly) && shipped.write("plug-in") == 7);
    shipped.close();
    const QByteArray savedProgram = qgetenv("QUENMAR_PROGRAM_DIR");
    qputenv("QUENMAR_PROGRAM_DIR", program.path().toUtf8());

    const QString plugins = browser.filePath("Netscape 6/Plugins");
    QVERIFY(QDir().mkpath(plugins));
    // The last profile named for the browser counts; others are passed over.
    storeUser(netscape + "\\Netscape 4\\Extensions", "Plugins", browser.filePath("old/plugins"));
    storeUser(netscape + "\\Netscape 6\\Extensions", "Plugins", plugins);
    storeUser(netscape + "\\Other\\Extensions", "Plugins", browser.filePath("other/Plugins"));
    QCOMPARE(netscapePluginFolder(), std::optional(std::filesystem::path(plugins.toStdString())));
    // Similar names, including a literal "*", show that removal matches the exact file name rather
    // than a pattern.
    for (const char* name : {"NPCorvane.dll.bak", "NP*.dll", "other.dll"}) {
        QFile neighbour(QDir(plugins).filePath(name));
        QVERIFY(neighbour.open(QIODevice::WriteOnly));
    }
    const QString installed = QDir(plugins).filePath("NPCorvane.dll");

    platform::ui::ScriptedPrompts prompts;
    netscapeClicks(true);
    QCOMPARE(readWholeFile(installed), QByteArray("plug-in"));
    // Installing also records the running executable's path as CorvanePath under the browser key.
    QCOMPARE(QString::fromStdString(CRegister().REGGetSetting(HKEY_CURRENT_USER, netscape, "CorvanePath")),
             QCoreApplication::applicationFilePath());
    // One that is there already is left as it is.
    QFile changed(installed);
    QVERIFY(changed.open(QIODevice::WriteOnly) && changed.write("newer") == 5);
    changed.close();
    netscapeClicks(true);
    QCOMPARE(readWholeFile(installed), QByteArray("newer"));

    netscapeClicks(false);
    QVERIFY(!QFileInfo::exists(installed));
    // Only the installed copy is gone; entryList sorts by name.
    QCOMPARE(QDir(plugins).entryList(QDir::Files, QDir::Name), QStringList({"NP*.dll", "NPCorvane.dll.bak", "other.dll"}));
    // Neither installing nor removing shows a prompt when it succeeds.
    QVERIFY(prompts.asked().empty());

    // Nothing to delete: the deletion says so.
    prompts.answer(platform::ui::Answer::Ok);
    netscapeClicks(false);
    QCOMPARE(prompts.asked().back().text, "Error deleteing file:" + installed);
    qputenv("QUENMAR_PROGRAM_DIR", savedProgram);
}

void TestReceiverWindow::netscapeClicksWithoutPlugInFolder_data()
{
    QTest::addColumn<QString>("plugins");
    QTest::newRow("no profile") << QString();
    // An existing folder that is not a plug-in folder, a relative path and a missing path each
    // give the same single warning as having no profile.
    QTest::newRow("not a plug-in folder") << "/tmp";
    QTest::newRow("relative") << "Netscape/Plugins";
    QTest::newRow("missing folder") << "/nonexistent/Plugins";
}

void TestReceiverWindow::netscapeClicksWithoutPlugInFolder()
{
    QFETCH(QString, plugins);
    CRegister registry;
    // Removes every profile's Extensions subkey and then the profile key itself, so entries from
    // earlier tests cannot supply a folder.
    for (const std::string& profile : registry.GetAllKeys(HKEY_CURRENT_USER, netscape)) {
        registry.REGDeleteSetting(HKEY_CURRENT_USER, netscape + "\\" + profile + "\\Extensions");
        registry.REGDeleteSetting(HKEY_CURRENT_USER, netscape + "\\" + profile);
    }
    if (!plugins.isEmpty())
        storeUser(netscape + "\\Netscape\\Extensions", "Plugins", plugins);
    platform::ui::ScriptedPrompts prompts;
    prompts.answer(platform::ui::Answer::Ok);
    netscapeClicks(true);
    QCOMPARE(prompts.asked().size(), std::size_t(1));
    QCOMPARE(prompts.asked().front().text,
             QStringLiteral("Netscape Browser is not installed in your system or Netsacpe Plugin not found!!"));
    QCOMPARE(prompts.asked().front().icon, platform::ui::Icon::Warning);
}

QUENMAR_TEST_MAIN(TestReceiverWindow)
#include "tst_frmzqlocater.moc"
