/*
 * Tests the connection-information dialog and the site profile files it reads, writes and deletes.
 * initTestCase points QUENMAR_PROGRAM_DIR at a temporary folder and loads the skin from the folder
 * the variable named before; cleanupTestCase restores that value. init empties the private and
 * standard profile folders before every function. One Skin and one MoviePanel serve every dialog
 * the tests build. Tests drive the dialog through its widgets, tree clicks and ScriptedPrompts,
 * then check the files on disk, the values ReadProfile returns and the values ShowForm hands back.
 */
#include "ftpclient/frmconnectioninfo.h"
#include "ftpclient/portbox.h"
#include "ftpclient/siteprofile.h"
#include "platform/protect/protect.h"
#include "platform/ui/moviepanel.h"
#include "platform/ui/scriptedprompts.h"
#include "platform/ui/skin.h"
#include "shared/utilities.h"
#include "tests/ftpclient/ftpclienttesthelpers.h"
#include "tests/peers/testfiles.h"
#include "tests/support/testenvironment.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

using platform::ui::Answer;
using platform::ui::Icon;
using platform::ui::ScriptedPrompts;

namespace {



// Private profile path from a site name: "Work server" becomes PrivateProfilesFolder() + "/Work
// server.Profile".
QString privatePath(const QString& name)
{
    return PrivateProfilesFolder() + '/' + name + ".Profile";
}

// Texts of the children of the first top-level item, the "Profiles" root; an empty list when the
// tree has no root.
QStringList childTexts(const QTreeWidget* tree)
{
    QStringList texts;
    const QTreeWidgetItem* root = tree->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i)
        texts << root->child(i)->text(0);
    return texts;
}

// First exact match anywhere in the tree, the root included, or nullptr when none matches.
QTreeWidgetItem* node(QTreeWidget* tree, const QString& text)
{
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// Sets the current item and emits itemClicked, as a mouse click does. QVERIFY2 fails the test and
// returns only from this helper when the text is not found.
void clickNode(QTreeWidget* tree, const QString& text)
{
    QTreeWidgetItem* item = node(tree, text);
    QVERIFY2(item, qPrintable(text));
    tree->setCurrentItem(item);
    emit tree->itemClicked(item, 0);
}

// Runs body once the dialog's modal loop is running.
void whileShown(std::function<void()> body)
{
    // A zero-delay timer fires from the event loop, which first runs inside ShowForm. The body
    // must end the dialog with Connect, Cancel or close for ShowForm to return.
    QTimer::singleShot(0, std::move(body));
}

} // namespace

class TestSiteProfiles : public QObject {
    Q_OBJECT

    platform::ui::Skin skin_;
    // Holds the connected variable the dialog resets on construction.
    platform::ui::MoviePanel movie_;
    // Program folder for the run; the standard profiles folder is looked up under it.
    QTemporaryDir programDir_;
    // Value of QUENMAR_PROGRAM_DIR before the run: the skin is read from it and it is restored at
    // the end.
    QByteArray shippedProgramDir_;

private slots:
    // The old value must be saved before it is overwritten, since the skin path is built from it
    // afterwards.
    void initTestCase()
    {
        // The standard profiles come with the program: a program folder of the test's own.
        shippedProgramDir_ = qgetenv("QUENMAR_PROGRAM_DIR");
        qputenv("QUENMAR_PROGRAM_DIR", programDir_.path().toLocal8Bit());
        QVERIFY(skin_.loadSkin(QString::fromLocal8Bit(shippedProgramDir_) + "/Plemmet.skn"));
    }

    void cleanupTestCase() { qputenv("QUENMAR_PROGRAM_DIR", shippedProgramDir_); }

    // Removes both folders so each function starts with no profiles; the dialog's constructor
    // makes them again.
    void init()
    {
        QDir(PrivateProfilesFolder()).removeRecursively();
        QDir(StandardProfilesFolder()).removeRecursively();
    }

    // Only whole numbers from 1 to 65535 are kept; every other text falls back to 21. 40000 checks
    // a value above 32767.
    void portBoxRule_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << "" << "21";
        QTest::newRow("not a number") << "2x" << "21";
        QTest::newRow("zero") << "0" << "21";
        QTest::newRow("negative") << "-5" << "21";
        QTest::newRow("fraction") << "21.5" << "21";
        QTest::newRow("lowest") << "1" << "1";
        QTest::newRow("above the 16-bit signed range") << "40000" << "40000";
        QTest::newRow("highest") << "65535" << "65535";
        QTest::newRow("too high") << "65536" << "21";
    }

    // Checks the rule directly and in the dialog's port box. The box is set to 8021 first, so a
    // refused text is shown to become 21 and not the previous value.
    void portBoxRule()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QCOMPARE(CheckedPortText(typed), shown);
        frmConnectionInfo dialog(skin_, movie_);
        dialog.txtPort->setText("8021");
        dialog.txtPort->setText(typed);
        QCOMPARE(dialog.txtPort->text(), shown);
    }

    void loadingSetsNotConnectedAndMakesTheFolders()
    {
        // The variable is set to "1" first, so the "0" read afterwards can only come from the
        // dialog's constructor.
        movie_.SetVariable(platform::ui::MoviePanel::connectedVariable, "1");
        frmConnectionInfo dialog(skin_, movie_);
        QCOMPARE(movie_.GetVariable(platform::ui::MoviePanel::connectedVariable), QString("0"));
        QVERIFY(QFileInfo(PrivateProfilesFolder()).isDir());
        QVERIFY(QFileInfo(StandardProfilesFolder()).isDir());
        QCOMPARE(platform::ui::Skin::appliedElement(&dialog), QString("secondForm"));
        QCOMPARE(dialog.windowTitle(), QString("Connection information"));
        QVERIFY(!dialog.cmdDelete->isEnabled());
        QCOMPARE(dialog.tvlStandard->topLevelItem(0)->text(0), QString("Profiles"));
    }

    // Saved, listed, read back with the sealed values opened, and deleted.
    void saveReloadAndDelete()
    {
        {
            // New opens tab 1, the private tree, and Save writes the profile there, confirming
            // with an information box.
            frmConnectionInfo dialog(skin_, movie_);
            dialog.cmdNew->click();
            QCOMPARE(dialog.TabProfiles->currentIndex(), 1);
            dialog.txtProfileName->setText("Work server");
            dialog.txtHost->setText("127.0.0.1");
            dialog.txtUserName->setText("bob");
            dialog.txtPassword->setText("s3cret");
            dialog.txtPort->setText("2121");
            dialog.chkPassiveMode->setChecked(true);
            ScriptedPrompts prompts;
            prompts.answer(Answer::Ok);
            dialog.cmdSave->click();
            QCOMPARE(prompts.asked().at(0).text, QString("Profile Saved"));
            QCOMPARE(prompts.asked().at(0).icon, Icon::Information);
            QCOMPARE(childTexts(dialog.tvlPrivate), QStringList({"Work server.Profile"}));
            QCOMPARE(dialog.profilePath(), privatePath("Work server"));
        }
        // Read after the dialog's scope has closed. The file uses CRLF lines in the order sname,
        // adresa, ID, Passive, pass, port, and the user and password appear only in sealed form.
        const QByteArray file = readWholeFile(privatePath("Work server"));
        QVERIFY(!file.contains("s3cret"));
        QVERIFY(!file.contains("bob"));
        QVERIFY(file.startsWith("[PROFILE]\r\nsname=Work server\r\nadresa=127.0.0.1\r\nID=\x01seal1:"));
        QVERIFY(file.contains("\r\nPassive=1\r\npass=\x01seal1:"));
        QVERIFY(file.endsWith("\r\nport=2121\r\n"));

        // A second dialog reads the file back, and the sealed user and password come out as typed.
        frmConnectionInfo again(skin_, movie_);
        again.cmdNew->click();
        clickNode(again.tvlPrivate, "Work server.Profile");
        QCOMPARE(again.txtProfileName->text(), QString("Work server"));
        QCOMPARE(again.txtHost->text(), QString("127.0.0.1"));
        QCOMPARE(again.txtUserName->text(), QString("bob"));
        QCOMPARE(again.txtPassword->text(), QString("s3cret"));
        QCOMPARE(again.txtPort->text(), QString("2121"));
        QVERIFY(again.chkPassiveMode->isChecked());
        QVERIFY(again.optNormal->isChecked());
        QVERIFY(again.cmdDelete->isEnabled());

        // Delete asks Yes/No naming the file; Yes removes both the file and its node.
        ScriptedPrompts prompts;
        prompts.answer(Answer::Yes);
        again.cmdDelete->click();
        QCOMPARE(prompts.asked().at(0).buttons, platform::ui::Buttons::YesNo);
        QVERIFY(prompts.asked().at(0).text.contains("Work server.Profile"));
        QVERIFY(!QFileInfo::exists(privatePath("Work server")));
        QVERIFY(childTexts(again.tvlPrivate).isEmpty());
    }

    void deleteAnsweredNoKeepsTheFile()
    {
        // A file holding only the header and sname is enough to be listed.
        QVERIFY(writeWholeFile(privatePath("keep"), "[PROFILE]\r\nsname=keep\r\n"));
        frmConnectionInfo dialog(skin_, movie_);
        clickNode(dialog.tvlPrivate, "keep.Profile");
        ScriptedPrompts prompts;
        prompts.answer(Answer::No);
        dialog.cmdDelete->click();
        QVERIFY(QFileInfo::exists(privatePath("keep")));
    }

    // The root node disables "Delete Site". Delete acts on the private tree's node whichever tab
    // is in front, so with the root chosen there it reports the missing file.
    void rootNode()
    {
        QVERIFY(writeWholeFile(privatePath("a"), "[PROFILE]\r\nsname=a\r\n"));
        QVERIFY(writeWholeFile(StandardProfilesFolder() + "/s.Profile", "[PROFILE]\r\nsname=s\r\n"));
        frmConnectionInfo dialog(skin_, movie_);
        clickNode(dialog.tvlPrivate, "a.Profile");
        QVERIFY(dialog.cmdDelete->isEnabled());
        clickNode(dialog.tvlPrivate, "Profiles");
        QVERIFY(!dialog.cmdDelete->isEnabled());
        // The standard node is clicked last, yet the private tree's current node is still its
        // root, so Delete asks about 'Profiles'.
        clickNode(dialog.tvlStandard, "s.Profile");
        ScriptedPrompts prompts;
        prompts.answer(Answer::Yes);
        prompts.answer(Answer::Ok);
        dialog.cmdDelete->click();
        // Exactly two prompts: the confirmation, then an information box about the missing file;
        // both real profiles stay.
        QCOMPARE(prompts.asked().size(), 2u);
        QVERIFY(prompts.asked()[0].text.contains("'Profiles'"));
        QCOMPARE(prompts.asked()[1].icon, Icon::Information);
        QVERIFY(!prompts.asked()[1].text.isEmpty());
        QVERIFY(QFileInfo::exists(privatePath("a")));
        QVERIFY(QFileInfo::exists(StandardProfilesFolder() + "/s.Profile"));
    }

    // Choosing Anonymous disables the user field, fills it with "anonymous" and clears a password
    // typed before. The file then stores an empty pass value.
    void anonymousProfile()
    {
        {
            frmConnectionInfo dialog(skin_, movie_);
            dialog.txtProfileName->setText("pub");
            dialog.txtHost->setText("127.0.0.1");
            dialog.txtPassword->setText("typed before");
            dialog.optAnonymous->setChecked(true);
            QVERIFY(!dialog.txtUserName->isEnabled());
            QCOMPARE(dialog.txtUserName->text(), QString("anonymous"));
            QVERIFY(dialog.txtPassword->text().isEmpty());
            ScriptedPrompts prompts;
            prompts.answer(Answer::Ok);
            dialog.cmdSave->click();
        }
        const SiteProfile saved = ReadProfile(privatePath("pub"));
        QCOMPARE(saved.user, QString("anonymous"));
        QVERIFY(saved.password.isEmpty());
        QVERIFY(readWholeFile(privatePath("pub")).contains("\r\npass=\r\n"));

        frmConnectionInfo dialog(skin_, movie_);
        clickNode(dialog.tvlPrivate, "pub.Profile");
        QVERIFY(dialog.optAnonymous->isChecked());
        QVERIFY(!dialog.txtUserName->isEnabled());
        QVERIFY(!dialog.txtPassword->isEnabled());
        // Switching back to Normal enables both fields again.
        dialog.optNormal->setChecked(true);
        QVERIFY(dialog.txtUserName->isEnabled());
        QVERIFY(dialog.txtPassword->isEnabled());
    }

    // An empty name or host gets the fixed message. Names holding a path separator, a line break
    // or a NUL, or equal to "." or "..", get a warning whose text is not compared, so those rows
    // leave message empty.
    void refusedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("message");
        const QString check = "Please check Site name and Server Address!";
        QTest::newRow("empty host") << "site" << "" << check;
        QTest::newRow("empty name") << "" << "127.0.0.1" << check;
        QTest::newRow("slash") << "a/b" << "127.0.0.1" << "";
        QTest::newRow("backslash") << "a\\b" << "127.0.0.1" << "";
        QTest::newRow("parent") << ".." << "127.0.0.1" << "";
        QTest::newRow("dot") << "." << "127.0.0.1" << "";
        QTest::newRow("line break") << "a\nb" << "127.0.0.1" << "";
        QTest::newRow("nul") << QString("a") + QChar(0) + "b" << "127.0.0.1" << "";
    }

    void refusedNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, host);
        QFETCH(QString, message);
        frmConnectionInfo dialog(skin_, movie_);
        dialog.txtProfileName->setText(name);
        dialog.txtHost->setText(host);
        ScriptedPrompts prompts;
        prompts.answer(Answer::Ok);
        dialog.cmdSave->click();
        // Exactly one warning, and never the saved notice.
        QCOMPARE(prompts.asked().size(), 1u);
        QCOMPARE(prompts.asked()[0].icon, Icon::Warning);
        if (!message.isEmpty())
            QCOMPARE(prompts.asked()[0].text, message);
        QVERIFY(prompts.asked()[0].text != "Profile Saved");
        QVERIFY(QDir(PrivateProfilesFolder()).isEmpty());
        // The parent folder is checked too, since names like ".." or "a/b" would place a file
        // outside the private folder.
        QVERIFY(QDir(PrivateProfilesFolder() + "/..").entryList({"*.Profile"}).isEmpty());
    }

    void failedWriteIsReported()
    {
        // A folder at the file's path makes the write fail, and the failure is reported in a
        // critical box.
        QVERIFY(QDir().mkpath(privatePath("busy"))); // a folder where the file would go
        frmConnectionInfo dialog(skin_, movie_);
        dialog.txtProfileName->setText("busy");
        dialog.txtHost->setText("127.0.0.1");
        ScriptedPrompts prompts;
        prompts.answer(Answer::Ok);
        dialog.cmdSave->click();
        QCOMPARE(prompts.asked().size(), 1u);
        QCOMPARE(prompts.asked()[0].icon, Icon::Critical);
        QVERIFY(prompts.asked()[0].text.startsWith("The profile could not be saved"));
    }

    // Files of the old form: scrambled user and password (cut at their first NUL), values cut
    // at the old buffer sizes.
    void oldScrambledProfile()
    {
        // Old values longer than the fields: a 60-character name reads back as 49 characters and
        // an 80-character host as 74. The password is read only up to its first NUL, so "junk" is
        // dropped.
        const QString longHost = QString(80, 'h');
        const QByteArray user = ScrambleText("olduser").toLatin1();
        const QByteArray pass = ScrambleText(QStringLiteral(u"pässwörd")).toLatin1() + '\0' + "junk";
        QVERIFY(writeWholeFile(StandardProfilesFolder() + "/Old site.Profile",
                  "[PROFILE]\r\nsname=" + QByteArray(60, 'n') + "\r\nadresa=" + longHost.toLatin1() + "\r\nID=" + user
                      + "\r\nPassive=0\r\npass=" + pass + "\r\nport=21\r\n"));

        const SiteProfile profile = ReadProfile(StandardProfilesFolder() + "/Old site.Profile");
        QCOMPARE(profile.name, QString(49, 'n'));
        QCOMPARE(profile.host, QString(74, 'h'));
        QCOMPARE(profile.user, QString("olduser"));
        QCOMPARE(profile.password, QStringLiteral(u"pässwörd"));
        QVERIFY(!profile.passive);

        frmConnectionInfo dialog(skin_, movie_);
        // The dialog opens on tab 0 with the standard tree in front.
        QCOMPARE(dialog.TabProfiles->currentIndex(), 0);
        QCOMPARE(dialog.profileTrees->currentWidget(), dialog.tvlStandard);
        clickNode(dialog.tvlStandard, "Old site.Profile");
        QCOMPARE(dialog.txtPassword->text(), QStringLiteral(u"pässwörd"));
        QVERIFY(dialog.optNormal->isChecked());
        QVERIFY(dialog.cmdDelete->isEnabled());
    }

    // The option follows from the stored user and password. Both filled selects Normal,
    // "anonymous" with no password selects Anonymous, and a user with no password selects neither.
    void standardProfileOptions_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("normal");
        QTest::addColumn<bool>("anonymous");
        QTest::newRow("user and password") << "bob" << "pw" << true << false;
        QTest::newRow("anonymous") << "anonymous" << "" << false << true;
        QTest::newRow("user without password") << "bob" << "" << false << false;
    }

    void standardProfileOptions()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, normal);
        QFETCH(bool, anonymous);
        SiteProfile profile{"std", "127.0.0.1", user, password, "21", false};
        // The folder is made here because init removed it and this profile is written without the
        // dialog.
        QVERIFY(QDir().mkpath(StandardProfilesFolder()));
        QVERIFY(WriteProfile(StandardProfilesFolder() + "/std.Profile", profile));
        frmConnectionInfo dialog(skin_, movie_);
        clickNode(dialog.tvlStandard, "std.Profile");
        QCOMPARE(dialog.optNormal->isChecked(), normal);
        QCOMPARE(dialog.optAnonymous->isChecked(), anonymous);

        // Saving a standard profile makes a private one of the same name.
        ScriptedPrompts prompts;
        prompts.answer(Answer::Ok);
        dialog.cmdSave->click();
        QCOMPARE(childTexts(dialog.tvlPrivate), QStringList({"std.Profile"}));
        QCOMPARE(childTexts(dialog.tvlStandard), QStringList({"std.Profile"}));
    }

    void treesListProfileFilesOnly()
    {
        // Only files ending in .Profile are listed, in name order; notes.txt and the folder
        // sub.Profile are not.
        QVERIFY(writeWholeFile(PrivateProfilesFolder() + "/b.Profile", ""));
        QVERIFY(writeWholeFile(PrivateProfilesFolder() + "/A.Profile", ""));
        QVERIFY(writeWholeFile(PrivateProfilesFolder() + "/notes.txt", ""));
        QVERIFY(QDir().mkpath(PrivateProfilesFolder() + "/sub.Profile"));
        frmConnectionInfo dialog(skin_, movie_);
        QCOMPARE(childTexts(dialog.tvlPrivate), QStringList({"A.Profile", "b.Profile"}));
        // The tab index chooses the tree the stacked widget shows: 1 the private one, 0 the
        // standard one.
        dialog.TabProfiles->setCurrentIndex(1);
        QCOMPARE(dialog.profileTrees->currentWidget(), dialog.tvlPrivate);
        dialog.TabProfiles->setCurrentIndex(0);
        QCOMPARE(dialog.profileTrees->currentWidget(), dialog.tvlStandard);
    }

    void showFormConnect()
    {
        // An empty port from the caller is shown as 21, and passive true checks the box.
        frmConnectionInfo dialog(skin_, movie_);
        QString address = "old.host", port, user = "u", password = "p";
        bool anonymous = false, passive = true;
        whileShown([&] {
            QCOMPARE(dialog.txtPort->text(), QString("21"));
            QVERIFY(dialog.chkPassiveMode->isChecked());
            dialog.txtHost->setText("  127.0.0.1 ");
            dialog.txtUserName->setText(" bob ");
            dialog.optAnonymous->setChecked(true);
            dialog.cmdConnect->click();
        });
        // Connect returns true with the host trimmed of spaces. Anonymous replaces the typed user
        // with "anonymous" and empties the password.
        QVERIFY(dialog.ShowForm(address, port, user, password, anonymous, passive));
        QCOMPARE(address, QString("127.0.0.1"));
        QCOMPARE(port, QString("21"));
        QCOMPARE(user, QString("anonymous"));
        QCOMPARE(password, QString());
        QVERIFY(anonymous);
        QVERIFY(passive);
    }

    // Cancel returns false and leaves every value the caller passed untouched, even after the host
    // field was edited.
    void showFormCancelKeepsTheCallersValues()
    {
        frmConnectionInfo dialog(skin_, movie_);
        QString address = "old.host", port = "2121", user = "u", password = "p";
        bool anonymous = true, passive = false;
        whileShown([&] {
            QVERIFY(dialog.optAnonymous->isChecked());
            dialog.txtHost->setText("other");
            dialog.cmdCancel->click();
        });
        QVERIFY(!dialog.ShowForm(address, port, user, password, anonymous, passive));
        QCOMPARE(address, QString("old.host"));
        QCOMPARE(port, QString("2121"));
        QCOMPARE(user, QString("u"));
        QCOMPARE(password, QString("p"));
        QVERIFY(anonymous);
        QVERIFY(!passive);

        // Closing the window instead of clicking a button also returns false.
        whileShown([&] { dialog.close(); });
        QVERIFY(!dialog.ShowForm(address, port, user, password, anonymous, passive));
    }
};

QUENMAR_TEST_MAIN(TestSiteProfiles)
#include "tst_siteprofiles.moc"
