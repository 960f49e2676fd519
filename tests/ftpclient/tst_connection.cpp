/*
 * Tests connecting the FTP client window to local FTP and SOCKS peers: quick connect, profile
 * connect, reconnecting while connected, a password retry, a failed connect, firewall settings, a
 * disconnect during a running listing, and shutdown. Before each slot, init clears the firewall
 * settings, sets the log to be deleted at startup and empties the private profiles folder; cleanup
 * ends the function. Dialogs are answered by ScriptedPrompts objects that hold scripted answers.
 * The profile window is driven by a zero-delay timer queued before the call that opens it, so the
 * lambda runs only once that call is waiting in the event loop. Results are read from the engine
 * state, the status label, the movie panel variable and the connection log list.
 */
#include "ftpclient/connectionlog.h"
#include "ftpclient/frmconnectioninfo.h"
#include "ftpclient/siteprofile.h"
#include "platform/protect/protect.h"
#include "platform/ui/moviepanel.h"
#include "platform/ui/scriptedprompts.h"
#include "tests/ftpclient/ftpclientwindowtest.h"
#include "tests/peers/pyftpdlibpeer.h"
#include "tests/peers/sockspeers.h"
#include "tests/peers/testfiles.h"
#include "tests/support/testenvironment.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeWidget>
#include <QStyleOptionFrame>
#include <QtTest>

using namespace platform::ftpengine;
using platform::ui::Answer;
using platform::ui::Icon;
using platform::ui::MoviePanel;
using platform::ui::ScriptedPrompts;

namespace {

const QString user = QStringLiteral("bob");
// The password holds a blank and punctuation, so the log file check below proves the whole value
// is kept out, not only its first word.
const QString password = QStringLiteral("s3cret pw!");


// Counts the window as connected when its engine reports engineIdle; a failed connect leaves
// engineNotConnected, and a running call leaves some other state.
bool connected(frmMain& window)
{
    return window.xFtp.EngineState() == engineIdle;
}

// True when any log line equals one of the verbs or starts with that verb and a blank, so "PASV"
// matches "PASV" and "PASV x" but not "PASVX".
bool logHasCommand(const frmMain& window, const QStringList& verbs)
{
    for (const QString& line : logLines(window.lstConnectionInfo)) {
        for (const QString& verb : verbs)
            if (line.startsWith(verb + ' ') || line == verb)
                return true;
    }
    return false;
}

// Picks the profile in the private tree and presses the button once the window shows.
void answerProfileWindow(frmMain& window, const QString& profileFile, bool connect = true)
{
    // The window is captured by reference and the file name and flag by value; QVERIFY inside the
    // lambda returns from the lambda only, not from the calling test.
    QTimer::singleShot(0, &window, [&window, profileFile, connect] {
        frmConnectionInfo* dialog = window.connectionInfo();
        QVERIFY(dialog);
        if (connect) {
            // Searches the whole private tree, nested items included, for an item whose text
            // equals the file name exactly.
            const auto found = dialog->tvlPrivate->findItems(profileFile, Qt::MatchExactly | Qt::MatchRecursive);
            QVERIFY(!found.isEmpty());
            dialog->tvlPrivate->setCurrentItem(found.first());
            // setCurrentItem emits no itemClicked, so the signal is sent by hand so that whatever
            // the dialog does on a click has run before Connect is pressed.
            emit dialog->tvlPrivate->itemClicked(found.first(), 0);
            dialog->cmdConnect->click();
        } else {
            dialog->cmdCancel->click();
        }
    });
}

} // namespace

// QtTest runs initTestCase once, then each private slot with init before it and cleanup after it.
class TestConnection : public FtpClientWindowTest {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // One file and one folder in the server tree: the two entries every listing check compares
        // against.
        QVERIFY(writeWholeFile(serverPath("readme.txt"), "hello"));
        QVERIFY(QDir().mkpath(serverPath("pub")));
    }

    void init()
    {
        beginFunction(ServerFolder::Kept);
        // Only throughSocksFirewall and firewallDefaults store firewall values, so every other
        // test connects straight to the server.
        for (const char* name : {"Firewall Use", "Firewall Host Name", "Firewall User Name", "Firewall Password",
                                 "Firewall Type", "Firewall Proxy Port"})
            forgetFtpSetting(name);
        // quickConnectListsAndDisconnects counts the log file's records against one connect's
        // engine lines, which holds only if the file starts empty.
        storeFtpSetting("DELETE LOG ON STARTUP", "True");
        // Profile tests write their own profiles, so removing the folder keeps one test's profile
        // out of the next test's tree.
        QDir(PrivateProfilesFolder()).removeRecursively();
    }

    void cleanup() { endFunction(); }

    // Every engine log line reaches the list and the log file, the password masked.
    void quickConnectListsAndDisconnects()
    {
        PyftpdlibPeer peer({.root = root_->path(), .user = user, .password = password});
        QVERIFY_PEER(peer);
        auto window = loadedWindow();
        // The spy is attached before the connect so it catches every line the engine emits; these
        // lines are the reference the list and the file are compared to.
        QSignalSpy engineLines(&window->xFtp, &FtpControl::LogLine);
        fillQuickConnect(*window, peer.port(), user, password);
        window->cmdQConnect_Click();

        // cmdQConnect_Click returns with the connect and the first listing done, so state and
        // listing are checked at once without waiting.
        QVERIFY(connected(*window));
        QCOMPARE(window->lblStatus->text(), QString("Connected to 127.0.0.1"));
        QCOMPARE(window->Flash->GetVariable(MoviePanel::connectedVariable), QString("1"));
        QCOMPARE(rowTexts(window->lstRemoteFileList), QStringList({"pub", "readme.txt"}));
        QCOMPARE(window->cboRemotePath->currentText(), QString("/"));
        QCOMPARE(window->currentRemoteFolder(), QString("/"));
        QVERIFY(window->cmdDisconnect->isEnabled());
        QVERIFY(window->mnuRemote->isEnabled());
        QVERIFY(window->cboRemotePath->isEnabled());
        QVERIFY(!window->cmdConnect->isEnabled());
        QVERIFY(!window->cmdQConnect->isEnabled());
        QVERIFY(!window->mnuConnect->isEnabled());

        QStringList expected;
        // Each spied call's first argument is the raw engine message; LogLineOf turns it into the
        // shown line, masking a PASS argument and joining line breaks.
        for (const auto& call : engineLines)
            expected << LogLineOf(call.first().toString());
        QVERIFY(!expected.isEmpty());
        QCOMPARE(logLines(window->lstConnectionInfo), expected);
        QVERIFY(expected.contains("USER bob"));
        QVERIFY(expected.contains("PASS ****"));
        const QByteArray file = readWholeFile(QString::fromStdString(LogFilePath().string()));
        // A record ends with the quoted line and CRLF, so this finds the masked PASS record
        // itself.
        QVERIFY(file.contains(",\"PASS ****\"\r\n"));
        QVERIFY(!file.contains(password.toUtf8()));
        // One newline per record, so the file holds exactly this connect's lines and nothing from
        // before.
        QCOMPARE(file.count('\n'), expected.size());

        window->DisconnectFromServer();
        // The disconnect is not yet finished when the call returns, so the test waits for
        // engineNotConnected.
        QVERIFY(waitUntil([&] { return window->xFtp.EngineState() == engineNotConnected; }));
        QCOMPARE(window->lblStatus->text(), QString("Disconnected from 127.0.0.1"));
        QCOMPARE(window->Flash->GetVariable(MoviePanel::connectedVariable), QString("0"));
        // After a disconnect the remote list and the path box are emptied, not just disabled.
        QCOMPARE(window->lstRemoteFileList->rowCount(), 0);
        QCOMPARE(window->cboRemotePath->count(), 0);
        QVERIFY(window->cmdConnect->isEnabled());
        QVERIFY(!window->mnuRemote->isEnabled());
    }

    void quickConnectNeedsAddressUserAndPort()
    {
        auto window = loadedWindow();
        window->txtQaddress->setText("127.0.0.1");
        window->txtQuser->clear();
        ScriptedPrompts prompts;
        // One Ok answer is scripted; the missing user must raise exactly one prompt and leave the
        // engine in engineNotConnected.
        prompts.answer(Answer::Ok);
        window->cmdQConnect_Click();
        QCOMPARE(prompts.asked().size(), 1u);
        QCOMPARE(prompts.asked()[0].text, QString("Please enter conncetion information"));
        QCOMPARE(prompts.asked()[0].title, QString("Brisquel"));
        QCOMPARE(window->xFtp.EngineState(), int(engineNotConnected));
    }

    void quickConnectWithEmptyPassword()
    {
        // This peer is given no user, so the test logs in as anonymous with an empty password box.
        PyftpdlibPeer peer({.root = root_->path()});
        QVERIFY_PEER(peer);
        auto window = loadedWindow();
        fillQuickConnect(*window, peer.port(), "anonymous", "");
        window->cmdQConnect_Click();
        QVERIFY(connected(*window));
        // An empty box stays empty in LoginPassword, unlike an anonymous profile with an empty
        // password, which profileConnect expects to become "guest".
        QCOMPARE(window->xFtp.LoginPassword, QString());
    }

    // The user box shows "anonymous" whole, and the other boxes a name of that length.
    void quickConnectBoxesShowWholeNames()
    {
        auto window = loadedWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        for (QLineEdit* box : {window->txtQaddress, window->txtQuser, window->txtQpassword}) {
            box->setText("anonymous");
            QStyleOptionFrame frame;
            frame.initFrom(box);
            frame.rect = box->rect();
            // The frame width comes from the style so the content rectangle matches the one the
            // style uses when it paints.
            frame.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, box);
            // The style's content rectangle less the text margins is the width left for the text
            // itself.
            const QRect text = box->style()->subElementRect(QStyle::SE_LineEditContents, &frame, box)
                                   .marginsRemoved(box->textMargins());
            // The box keeps 2 pixels either side of the text and room for the cursor.
            const QFontMetrics metrics(box->font());
            // With a content width of 70 and a text advance of 60, 70 - 5 = 65 >= 60 passes; on
            // failure the message prints the box name, the width and the advance.
            QVERIFY2(text.width() - 5 >= metrics.horizontalAdvance(box->displayText()),
                     qPrintable(QString("%1: %2 for %3").arg(box->objectName()).arg(text.width()).arg(metrics.horizontalAdvance(box->displayText()))));
        }
        // And the row still fits its panel.
        QVERIFY(window->frameQuickConnect->contentsRect().contains(window->cmdQConnect->geometry()));
    }

    void portBox()
    {
        // "2x" and an empty box both end up as 21, while 65535, the largest port number, is kept
        // as typed.
        auto window = loadedWindow();
        window->txtQport->setText("2x");
        QCOMPARE(window->txtQport->text(), QString("21"));
        window->txtQport->setText("65535");
        QCOMPARE(window->txtQport->text(), QString("65535"));
        window->txtQport->clear();
        QCOMPARE(window->txtQport->text(), QString("21"));
    }

    void profileConnect_data()
    {
        QTest::addColumn<bool>("anonymous");
        QTest::addColumn<bool>("passive");
        // Every mix of login kind and transfer mode, four rows.
        QTest::newRow("normal, passive") << false << true;
        QTest::newRow("normal, active") << false << false;
        QTest::newRow("anonymous, passive") << true << true;
        QTest::newRow("anonymous, active") << true << false;
    }

    void profileConnect()
    {
        QFETCH(bool, anonymous);
        QFETCH(bool, passive);
        PyftpdlibPeer peer({.root = root_->path(), .user = user, .password = password});
        QVERIFY_PEER(peer);
        QVERIFY(QDir().mkpath(PrivateProfilesFolder()));
        // Anonymous rows store the user anonymous with an empty password; the port is stored as
        // text.
        const SiteProfile profile{"site", "127.0.0.1", anonymous ? "anonymous" : user, anonymous ? "" : password,
                                  QString::number(peer.port()), passive};
        QVERIFY(WriteProfile(PrivateProfilesFolder() + "/site.Profile", profile));

        auto window = loadedWindow();
        // The timer is queued before ConnectWithProfile so it runs while the profile window is
        // open, picks site.Profile and presses Connect.
        answerProfileWindow(*window, "site.Profile");
        window->ConnectWithProfile();
        // The profile window is gone once the connect is done.
        QVERIFY(!window->connectionInfo());
        QVERIFY(connected(*window));
        QCOMPARE(rowTexts(window->lstRemoteFileList), QStringList({"pub", "readme.txt"}));
        // A profile connect copies the profile's address and port into the quick connect boxes.
        QCOMPARE(window->txtQaddress->text(), QString("127.0.0.1"));
        QCOMPARE(window->txtQport->text(), QString::number(peer.port()));
        QCOMPARE(window->xFtp.UsePassive, passive);
        QCOMPARE(window->xFtp.LoginUser, anonymous ? QString("anonymous") : user);
        QVERIFY(logHasCommand(*window, anonymous ? QStringList{"USER anonymous"} : QStringList{"USER bob"}));
        // Passive rows must log PASV or EPSV and no PORT or EPRT, active rows the reverse; either
        // verb of a pair counts.
        QCOMPARE(logHasCommand(*window, {"PASV", "EPSV"}), passive);
        QCOMPARE(logHasCommand(*window, {"PORT", "EPRT"}), !passive);
        // An anonymous profile with an empty password logs in with "guest".
        if (anonymous)
            QCOMPARE(window->xFtp.LoginPassword, QString("guest"));
    }

    void cancelledProfileWindow()
    {
        auto window = loadedWindow();
        window->txtQaddress->setText("kept");
        // The file name is not used when the flag is false; the timer just presses Cancel.
        answerProfileWindow(*window, {}, false);
        window->ConnectWithProfile();
        QCOMPARE(window->lblStatus->text(), QString("Connect operation cancelled."));
        QCOMPARE(window->txtQaddress->text(), QString("kept"));
        // A cancel never sets the engine's host address.
        QVERIFY(window->xFtp.HostAddress.isEmpty());
        QCOMPARE(window->Flash->GetVariable(MoviePanel::connectedVariable), QString("0"));
    }

    // Connected already: No keeps the connection and the engine as they were; Yes disconnects
    // first and connects again.
    void connectWhileConnected_data()
    {
        QTest::addColumn<bool>("quick");
        QTest::addColumn<bool>("yes");
        QTest::newRow("quick connect, no") << true << false;
        QTest::newRow("quick connect, yes") << true << true;
        QTest::newRow("profile, no") << false << false;
        QTest::newRow("profile, yes") << false << true;
    }

    void connectWhileConnected()
    {
        QFETCH(bool, quick);
        QFETCH(bool, yes);
        // Both peers serve the same tree, so only the port shows which server the engine is on at
        // the end.
        PyftpdlibPeer first({.root = root_->path(), .user = user, .password = password});
        PyftpdlibPeer second({.root = root_->path(), .user = user, .password = password});
        QVERIFY_PEER(first);
        QVERIFY_PEER(second);
        QVERIFY(QDir().mkpath(PrivateProfilesFolder()));
        QVERIFY(WriteProfile(PrivateProfilesFolder() + "/second.Profile",
                             {"second", "127.0.0.1", user, password, QString::number(second.port()), true}));
        auto window = loadedWindow();
        fillQuickConnect(*window, first.port(), user, password);
        window->cmdQConnect_Click();
        QVERIFY(connected(*window));
        // The spy is attached after the first connect, so it counts only the disconnect the second
        // attempt causes.
        QSignalSpy disconnected(&window->xFtp, &FtpControl::Disconnected);

        ScriptedPrompts prompts;
        prompts.answer(yes ? Answer::Yes : Answer::No);
        if (quick) {
            // The quick path changes only the port, pointing the second attempt at the second
            // peer.
            window->txtQport->setText(QString::number(second.port()));
            window->cmdQConnect_Click();
        } else {
            answerProfileWindow(*window, "second.Profile");
            window->ConnectWithProfile();
        }
        QCOMPARE(prompts.asked().size(), 1u);
        QCOMPARE(prompts.asked()[0].text, QString("Cant connect to server, Do you want to Disconnect First?"));
        QCOMPARE(prompts.asked()[0].icon, Icon::Warning);
        // Either answer ends connected: No stays on the first server, Yes disconnects once and
        // reaches the second.
        QVERIFY(connected(*window));
        QCOMPARE(disconnected.size(), yes ? 1 : 0);
        QCOMPARE(window->xFtp.HostPort, yes ? second.port() : first.port());
        // A refused profile connect leaves the quick port box at the first port instead of copying
        // the profile's.
        if (!quick && !yes)
            QCOMPARE(window->txtQport->text(), QString::number(first.port()));
        window->DisconnectFromServer();
    }

    void wrongPasswordIsAskedAgain()
    {
        PyftpdlibPeer peer({.root = root_->path(), .user = user, .password = password});
        QVERIFY_PEER(peer);
        auto window = loadedWindow();
        fillQuickConnect(*window, peer.port(), user, "wrong");
        ScriptedPrompts prompts;
        // The scripted input answers the password prompt with the right password, and that retry
        // logs in.
        prompts.input(password);
        window->cmdQConnect_Click();
        QVERIFY(connected(*window));
        QCOMPARE(prompts.asked().size(), 1u);
        QCOMPARE(prompts.asked()[0].text, QString("Please enter the correct password"));
        QCOMPARE(prompts.asked()[0].title, QString("FTP Client[Query]"));
        QCOMPARE(prompts.asked()[0].echo, platform::ui::Echo::Password);
        // The retyped password never reaches the log list; its PASS line is masked like the first.
        QVERIFY(!logLines(window->lstConnectionInfo).join('\n').contains(password));
    }

    void failedConnectIsReported()
    {
        auto window = loadedWindow();
        // The test expects the connect to this port from freeLoopbackPort to fail.
        fillQuickConnect(*window, freeLoopbackPort(), user, password);
        window->cmdQConnect_Click();
        QCOMPARE(window->xFtp.EngineState(), int(engineNotConnected));
        QCOMPARE(window->lblStatus->text(), QString("Could not connect to 127.0.0.1"));
        QCOMPARE(window->Flash->GetVariable(MoviePanel::connectedVariable), QString("0"));
        // Only the start of the last line is checked, as the description after it comes from the
        // failed socket call.
        QVERIFY(logLines(window->lstConnectionInfo).last().startsWith("Error while connecting to '127.0.0.1'. Description: "));
        QVERIFY(window->cmdQConnect->isEnabled());
    }

    // The firewall values are read at every connect and reach the engine.
    void throughSocksFirewall()
    {
        PyftpdlibPeer peer({.root = root_->path(), .user = user, .password = password});
        MicrosocksPeer socks("sock", "sockpw");
        QVERIFY_PEER(peer);
        QVERIFY_PEER(socks);
        storeFtpSetting("Firewall Use", "1");
        storeFtpSetting("Firewall Type", "SOCKS 5");
        storeFtpSetting("Firewall Host Name", "127.0.0.1");
        storeFtpSetting("Firewall Proxy Port", QString::number(socks.port()));
        storeFtpSetting("Firewall User Name", "sock");
        // The stored password is the sealed form of sockpw, and the engine must get plain sockpw
        // back, as checked below.
        storeFtpSetting("Firewall Password", QString::fromStdString(*platform::protect::seal("sockpw")));

        auto window = loadedWindow();
        fillQuickConnect(*window, peer.port(), user, password);
        window->cmdQConnect_Click();
        QVERIFY(connected(*window));
        // The stored type "SOCKS 5" becomes firewallSocks5.
        QCOMPARE(window->xFtp.FirewallKind, int(firewallSocks5));
        QCOMPARE(window->xFtp.FirewallPassword, QString("sockpw"));
        QVERIFY(logLines(window->lstConnectionInfo).join('\n').contains("through the SOCKS 5 proxy 127.0.0.1:"));
        QCOMPARE(rowTexts(window->lstRemoteFileList), QStringList({"pub", "readme.txt"}));
        window->DisconnectFromServer();
        QVERIFY(waitUntil([&] { return window->xFtp.EngineState() == engineNotConnected; }));

        // A clear password of the older form is still read; a wrong one is refused by the proxy.
        storeFtpSetting("Firewall Password", "wrong");
        // The same window connects again without reloading, so the new stored value must be read
        // at this connect; the clear "wrong" is passed as it stands.
        window->cmdQConnect_Click();
        QCOMPARE(window->xFtp.FirewallPassword, QString("wrong"));
        QCOMPARE(window->xFtp.EngineState(), int(engineNotConnected));

        // Off again: the next connect goes straight to the server.
        storeFtpSetting("Firewall Use", "0");
        // With the firewall off, the kind, port and host go back to their defaults rather than
        // keeping the earlier values.
        window->cmdQConnect_Click();
        QVERIFY(connected(*window));
        QCOMPARE(window->xFtp.FirewallKind, int(firewallNone));
        QCOMPARE(window->xFtp.FirewallPort, quint16(1080));
        QVERIFY(window->xFtp.FirewallHost.isEmpty());
        window->DisconnectFromServer();
    }

    void firewallDefaults()
    {
        // Only the switch is stored, so type, port, host, user and password all take their
        // defaults.
        storeFtpSetting("Firewall Use", "1");
        auto window = loadedWindow();
        fillQuickConnect(*window, freeLoopbackPort(), user, password);
        window->cmdQConnect_Click();
        // The default type is SOCKS 4 on port 1080, with empty host, user and password.
        QCOMPARE(window->xFtp.FirewallKind, int(firewallSocks4));
        QCOMPARE(window->xFtp.FirewallPort, quint16(1080));
        QVERIFY(window->xFtp.FirewallHost.isEmpty());
        QVERIFY(window->xFtp.FirewallUser.isEmpty());
        QVERIFY(window->xFtp.FirewallPassword.isEmpty());
        QCOMPARE(window->xFtp.EngineState(), int(engineNotConnected));
    }

    // A listing that would take minutes is stopped by the disconnect, which then closes.
    void disconnectWhileACallRuns()
    {
        QTemporaryDir big;
        // Four hundred one-byte files named with four padded digits, so i = 7 gives file-0007.dat.
        for (int i = 0; i < 400; ++i)
            QVERIFY(writeWholeFile(big.filePath(QString("file-%1.dat").arg(i, 4, 10, QChar('0'))), "x"));
        // At 1000 bytes a second the listing of 400 names runs far longer than the 1.5 second
        // timer below.
        PyftpdlibPeer peer({.root = big.path(), .user = user, .password = password, .throttleBytesPerSecond = 1000});
        QVERIFY_PEER(peer);
        auto window = loadedWindow();
        fillQuickConnect(*window, peer.port(), user, password);
        // The first listing runs as part of the connect; the disconnect comes while it does.
        ScriptedPrompts prompts;
        // The Ok answers the prompt shown when the running call is stopped.
        prompts.answer(Answer::Ok);
        // Fires after 1.5 seconds while cmdQConnect_Click is still inside the first listing,
        // checks that a call is running and Abort is enabled, then disconnects.
        QTimer::singleShot(1500, window.get(), [&] {
            QVERIFY(window->xFtp.EngineState() != engineIdle);
            QVERIFY(window->cmdAbort->isEnabled());
            window->DisconnectFromServer();
        });
        window->cmdQConnect_Click();
        QVERIFY(waitUntil([&] { return window->xFtp.EngineState() == engineNotConnected; }));
        // The stopped listing is logged as an error, and Abort is disabled again once the engine
        // is not connected.
        QVERIFY(logLines(window->lstConnectionInfo).join('\n').contains("Error while listing remote folder's contents."));
        QVERIFY(!window->cmdAbort->isEnabled());
        QVERIFY(window->cmdQConnect->isEnabled());
        QCOMPARE(prompts.asked().front().text, QString("Operation Aported Succesfully"));
    }

    void shutdownDisconnects()
    {
        PyftpdlibPeer peer({.root = root_->path(), .user = user, .password = password});
        QVERIFY_PEER(peer);
        auto window = loadedWindow();
        fillQuickConnect(*window, peer.port(), user, password);
        window->cmdQConnect_Click();
        QVERIFY(connected(*window));
        // Closing the window while connected unloads it, ends the session with QUIT and leaves the
        // engine not connected.
        window->close();
        QVERIFY(window->isUnloaded());
        QCOMPARE(window->xFtp.EngineState(), int(engineNotConnected));
        QVERIFY(logHasCommand(*window, {"QUIT"}));
        // The last call the tray log records is "remove".
        QCOMPARE(trayLog_.calls.last(), QString("remove"));
    }

    void shutdownWhileTheProfileWindowIsOpen()
    {
        auto window = loadedWindow();
        // Form_Unload is queued to run while ConnectWithProfile waits on the profile window; the
        // unload counts as a cancel and the profile window is gone afterwards.
        QTimer::singleShot(0, window.get(), [&] { window->Form_Unload(); });
        window->ConnectWithProfile();
        QVERIFY(window->isUnloaded());
        QVERIFY(!window->connectionInfo());
        QCOMPARE(window->lblStatus->text(), QString("Connect operation cancelled."));
    }
};

QUENMAR_TEST_MAIN(TestConnection)
#include "tst_connection.moc"
