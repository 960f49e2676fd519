/*
 * Tests the raw FTP command menus of the main window against one pyftpdlib peer started for the
 * whole test case. It covers fixed commands, commands and folders typed into prompts, transfers by
 * name, and the custom command box. Server files are made once in initTestCase. init connects a
 * new window to the peer for each test and checks that the engine is idle. dialogueFrom cuts the
 * connection log from the sent command onward so that replies can be matched.
 */
#include "platform/ui/scriptedprompts.h"
#include "tests/ftpclient/ftpclientwindowtest.h"
#include "tests/support/testenvironment.h"

#include <QGroupBox>
#include <QLabel>
#include <QtTest>

using namespace platform::ftpengine;
using platform::ui::Answer;
using platform::ui::Icon;
using platform::ui::ScriptedPrompts;

namespace {

// The log's lines from the first one that starts with the command on.
QStringList dialogueFrom(const frmMain& window, const QString& command)
{
    const QStringList log = logLines(window.lstConnectionInfo);
    // indexOf matches a whole line equal to command, so the log must hold the command exactly as
    // sent; if no line matches, the result is an empty list.
    const qsizetype at = log.indexOf(command);
    return at < 0 ? QStringList() : log.mid(at);
}

} // namespace

class TestRawCommands : public FtpClientWindowTest {
    Q_OBJECT

    std::unique_ptr<PyftpdlibPeer> peer_;
    // Rebuilt and connected in init, and destroyed in cleanup before endFunction runs.
    std::unique_ptr<frmMain> window_;

private slots:
    void initTestCase()
    {
        QVERIFY(writeWholeFile(serverPath("remote.txt"), "remote"));
        QVERIFY(QDir().mkpath(serverPath("sub")));
        peer_ = startPeer();
        QVERIFY_PEER(*peer_);
    }

    void init()
    {
        beginFunction(ServerFolder::Kept);
        window_ = connectedWindow(*peer_);
        // Each test relies on starting from an idle engine.
        QCOMPARE(window_->xFtp.EngineState(), int(engineIdle));
    }

    void cleanup()
    {
        window_.reset();
        endFunction();
    }

    void fixedCommands_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("reply");
        QTest::newRow("HELP") << "HELP" << "214";
        // Reply code plus the quoted folder: the session starts at the root.
        QTest::newRow("PWD") << "PWD" << "257 \"/\"";
        QTest::newRow("SYST") << "SYST" << "215";
        QTest::newRow("NLST") << "NLST" << "226";
    }

    void fixedCommands()
    {
        QFETCH(QString, word);
        QFETCH(QString, reply);
        trigger(window_->mnuFtpCommands, word);
        const QStringList dialogue = dialogueFrom(*window_, word);
        QVERIFY2(!dialogue.isEmpty(), qPrintable(logLines(window_->lstConnectionInfo).join('\n')));
        QVERIFY2(dialogue.join('\n').contains(reply), qPrintable(dialogue.join('\n')));
        // The HELP reply names PASS among the commands: the reply is logged whole.
        QVERIFY2(!dialogue.join('\n').contains("****"), qPrintable(dialogue.join('\n')));
        if (word == "HELP")
            QVERIFY(dialogue.join('\n').contains(" PASS "));
        QCOMPARE(window_->xFtp.EngineState(), int(engineIdle));
    }

    // Four prompts come in order. QUOTE asks for a command (NOOP), and the first CWD asks for a
    // folder (sub). The second CWD's prompt is cancelled with nullopt, and Ok closes the
    // information message that follows, at index 3.
    void promptedCommands()
    {
        ScriptedPrompts prompts;
        prompts.input(QString("NOOP"));
        prompts.input(QString("sub"));
        prompts.input(std::nullopt);
        prompts.answer(Answer::Ok);
        trigger(window_->mnuFtpCommands, "QUOTE");
        trigger(window_->mnuFtpCommands, "CWD");
        trigger(window_->mnuFtpCommands, "CWD");
        const auto& asked = prompts.asked();
        QCOMPARE(asked[0].text, QString("Please enter command for remote site"));
        QCOMPARE(asked[0].title, QString("Remote Server Custom Command"));
        QCOMPARE(asked[1].text, QString("Please enter the remote folder name"));
        QCOMPARE(asked[3].text, QString("No command entered, quiting"));
        QCOMPARE(asked[3].icon, Icon::Information);
        const QStringList log = logLines(window_->lstConnectionInfo);
        // Sent as typed; the reply shows in the log.
        QVERIFY(log.contains("NOOP"));
        QVERIFY(dialogueFrom(*window_, "NOOP").join('\n').contains("200"));
        // Exactly one CWD sub appears, because the cancelled second CWD sent nothing.
        QCOMPARE(log.count("CWD sub"), 1);
        // A CWD sent this way changes the server's folder, not the pane.
        QCOMPARE(window_->xFtp.ServerFolder(), QString("/sub"));
        QCOMPARE(window_->currentRemoteFolder(), QString("/"));
    }

    // The first entry, /nowhere, fails and only sets the status text. The second moves the pane to
    // /sub, which holds no files.
    void goToRemoteDirectory()
    {
        ScriptedPrompts prompts;
        prompts.input(QString("/nowhere"));
        prompts.input(QString("/sub"));
        trigger(window_->mnuRemote, "Go To Remote Directory");
        QCOMPARE(window_->lblStatus->text(), QString("Could not change current remote folder."));
        QCOMPARE(prompts.asked()[0].text,
                 QString("Type Directory Name To Go TO ( WITHOUT THE WORD CD OR DIR IN THE BEGINNING! )"));
        trigger(window_->mnuRemote, "Go To Remote Directory");
        QCOMPARE(window_->currentRemoteFolder(), QString("/sub"));
        QCOMPARE(window_->lstRemoteFileList->rowCount(), 0);
    }

    // Four inputs are used in order. RETR fetches remote.txt, and STOR sends local.txt. Manual
    // File Send names missing.txt, which logs an open error. Manual File Receive gets an empty
    // string, which is treated as no command and raises the message answered with Ok.
    void transfersByName()
    {
        QVERIFY(writeWholeFile(localPath("local.txt"), "local"));
        ScriptedPrompts prompts;
        prompts.input(QString("remote.txt"));
        prompts.input(QString("local.txt"));
        prompts.input(QString("missing.txt"));
        prompts.input(QString());
        prompts.answer(Answer::Ok);
        trigger(window_->mnuFtpCommands, "RETR");
        QCOMPARE(prompts.asked()[0].text,
                 QString("Enter File Name to Receive (Make sure you are in the Remote directory where the file "));
        QCOMPARE(readWholeFile(localPath("remote.txt")), QByteArray("remote"));
        QVERIFY(rowOf(window_->lstLocalFileList, "remote.txt") >= 0);
        trigger(window_->mnuFtpCommands, "STOR");
        QCOMPARE(readWholeFile(serverPath("local.txt")), QByteArray("local"));
        QVERIFY(rowOf(window_->lstRemoteFileList, "local.txt") >= 0);
        trigger(window_->mnuRemote, "Manual File Send");
        const QStringList log = logLines(window_->lstConnectionInfo);
        QVERIFY(std::any_of(log.cbegin(), log.cend(), [](const QString& line) {
            return line.startsWith("Error: Cannot open ") && line.contains("missing.txt");
        }));
        trigger(window_->mnuRemote, "Manual File Receive");
        QCOMPARE(prompts.asked().back().text, QString("No command entered, quiting"));
    }

    // While shown, the custom command box replaces the log and the lists. Enter on an empty box
    // sends nothing, and a single command is sent and the box cleared. Text with a line break in
    // it is refused with an error line.
    void commandBox()
    {
        trigger(window_->mnuRemote, "Send Custom Command");
        QVERIFY(!window_->frameCustomCommand->isHidden());
        QVERIFY(window_->frameLog->isHidden() && window_->FrameMainLists->isHidden());
        QCOMPARE(window_->frameCustomCommand->geometry(), QRect(30, 200, 580, 100));
        const int before = window_->lstConnectionInfo->count();
        emit window_->txtCommand->returnPressed();
        QCOMPARE(window_->lstConnectionInfo->count(), before);
        window_->txtCommand->setText("STAT");
        emit window_->txtCommand->returnPressed();
        QVERIFY(window_->txtCommand->text().isEmpty());
        QVERIFY(dialogueFrom(*window_, "STAT").join('\n').contains("211"));
        // A CR LF in the text would carry a second command. Instead, the last log line starts with
        // Error no and remote.txt still exists, so DELE never ran.
        window_->txtCommand->setText("NOOP\r\nDELE remote.txt");
        emit window_->txtCommand->returnPressed();
        QVERIFY(window_->txtCommand->text().isEmpty());
        QVERIFY(logLines(window_->lstConnectionInfo).last().startsWith("Error no "));
        QVERIFY(QFile::exists(serverPath("remote.txt")));
        // Closing the box brings the log and the lists back.
        window_->cmdCloseCommand->click();
        QVERIFY(window_->frameCustomCommand->isHidden());
        QVERIFY(!window_->frameLog->isHidden() && !window_->FrameMainLists->isHidden());
    }
};

QUENMAR_TEST_MAIN(TestRawCommands)
#include "tst_rawcommands.moc"
