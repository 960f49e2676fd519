// Raw commands: the fixed words of "FTP Commands", prompted commands, transfers by name and the
// custom-command box. The server's replies reach the connection log through the engine's log lines.

#include "ftpclient/commandrun.h"
#include "ftpclient/filelistview.h"
#include "ftpclient/frmmain.h"
#include "ftpclient/inputdialog.h"
#include "ftpclient/waitcursor.h"
#include "platform/ui/prompter.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>

namespace {

using namespace platform::ftpengine;
using platform::ui::Buttons;
using platform::ui::Icon;

const QString commandCaption = QStringLiteral("Remote Server Custom Command");
constexpr QRect customCommandGeometry{30, 200, 580, 100};

void noCommandEntered()
{
    platform::ui::messageBox(QStringLiteral("No command entered, quiting"), Buttons::Ok, Icon::Information);
}

// The typed answer; nullopt (after saying so) when nothing was typed.
std::optional<QString> answered(const QString& answer)
{
    if (!answer.isEmpty())
        return answer;
    noCommandEntered();
    return std::nullopt;
}

} // namespace

void frmMain::SendFixedCommand(const QString& word)
{
    if (!commandMayStart())
        return;
    const CommandRun running(m_commandRunning);
    WaitCursor wait;
    const FtpResult sent = xFtp.SendRawCommand(word);
    if (!sent.ok() && !sent.description.isEmpty())
        DisplayMessage(QStringLiteral("Error ") + sent.description);
}

std::optional<QString> frmMain::askForCommand(const QString& prompt)
{
    return answered(platform::ui::inputBox(prompt, commandCaption, {}, this).value_or(QString()));
}

void frmMain::mnuCWD_Click()
{
    if (!commandMayStart())
        return;
    const CommandRun running(m_commandRunning);
    const auto folder = askForCommand(QStringLiteral("Please enter the remote folder name"));
    if (!folder)
        return;
    WaitCursor wait;
    const FtpResult sent = xFtp.SendRawCommand(QStringLiteral("CWD ") + *folder);
    if (!sent.ok())
        DisplayMessage(QStringLiteral("Error: ") + sent.description);
}

void frmMain::mnuQUOTE_Click()
{
    if (!commandMayStart())
        return;
    const CommandRun running(m_commandRunning);
    const auto command = askForCommand(QStringLiteral("Please enter command for remote site"));
    if (!command)
        return;
    WaitCursor wait;
    const FtpResult sent = xFtp.SendRawCommand(*command);
    if (!sent.ok())
        DisplayMessage(QStringLiteral("Error ") + sent.description);
}

void frmMain::mnuGoToRemoteDirectory_Click()
{
    if (!commandMayStart())
        return;
    const CommandRun running(m_commandRunning);
    const auto folder = askForCommand(
        QStringLiteral("Type Directory Name To Go TO ( WITHOUT THE WORD CD OR DIR IN THE BEGINNING! )"));
    if (!folder)
        return;
    WaitCursor wait;
    if (ChangeCurrentRemoteFolder(*folder, true)) {
        ClearRemoteList();
        ListFilesOnServer();
        UpdateRemoteCommands();
    }
}

void frmMain::mnuManualReceive_Click()
{
    if (!commandMayStart())
        return;
    const CommandRun running(m_commandRunning);
    const auto name = answered(InputDialog(
        QStringLiteral("Enter File Name to Receive (Make sure you are in the Remote directory where the file "),
        commandCaption, {}, this));
    if (!name)
        return;
    WaitCursor wait;
    const FtpResult received = xFtp.DownloadFile(*name, 0, m_sCurrentLocalFolder + *name);
    if (!received.ok()) {
        DisplayMessage(QStringLiteral("Error: ") + received.description);
        return;
    }
    RefreshLocalList();
    UpdateLocalCommands();
}

void frmMain::mnuManualSend_Click()
{
    if (!commandMayStart())
        return;
    const CommandRun running(m_commandRunning);
    const auto name = answered(InputDialog(
        QStringLiteral("Enter File Name to Send (Make sure you are in the local directory where the file resides, "),
        commandCaption, {}, this));
    if (!name)
        return;
    WaitCursor wait;
    const FtpResult sent = xFtp.UploadFile(m_sCurrentLocalFolder + *name, 0, *name, false);
    if (!sent.ok()) {
        DisplayMessage(QStringLiteral("Error: ") + sent.description);
        return;
    }
    RefreshRemoteList();
    UpdateRemoteCommands();
}

void frmMain::mnuSendCustomCommand_Click()
{
    frameQuickConnect->hide();
    FrameMainLists->hide();
    frameLog->hide();
    frameCustomCommand->show();
    frameCustomCommand->raise();
    frameCustomCommand->setGeometry(customCommandGeometry);
    txtCommand->setFocus();
}

void frmMain::txtCommand_KeyDown()
{
    const QString text = txtCommand->text();
    if (text.isEmpty())
        return;
    if (!commandMayStart())
        return;
    const CommandRun running(m_commandRunning);
    const FtpResult sent = xFtp.SendRawCommand(text);
    if (!sent.ok() && !sent.description.isEmpty())
        DisplayMessage(QStringLiteral("Error no") + u' ' + sent.description);
    txtCommand->clear();
}
