// Raw commands: the fixed words of "FTP Commands", prompted commands, transfers by name and the
// custom-command box. The server's replies reach the connection log through the engine's log lines.

#include "ftpclient/filelistview.h"
#include "ftpclient/frmmain.h"
#include "ftpclient/inputdialog.h"
#include "platform/ui/prompter.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>

namespace {

using platform::ui::Buttons;
using platform::ui::Icon;

// Caption shared by every prompt this file shows.
const QString commandCaption = QStringLiteral("Remote Server Custom Command");
// Where the custom-command box goes once the other panels are hidden: left 30, top 200, 580 wide
// and 100 high.
constexpr QRect customCommandGeometry{30, 200, 580, 100};

// The typed answer; nullopt (after saying so) when nothing was typed.
std::optional<QString> answered(const QString& answer)
{
    // An empty string is also what a cancelled box gives, so a cancel and an empty entry both end
    // here with the same message.
    if (!answer.isEmpty())
        return answer;
    platform::ui::messageBox(QStringLiteral("No command entered, quiting"), Buttons::Ok, Icon::Information);
    return std::nullopt;
}

// A command whose failure is logged as errorLog followed by its description.
CommandFrame loggedFailure(const QString& errorLog, bool quietWithoutDescription = false)
{
    // Only the log text and the quiet flag are set; every other field of the frame keeps its
    // default.
    return {.errorLog = errorLog, .quietWithoutDescription = quietWithoutDescription};
}

} // namespace

void frmMain::SendFixedCommand(const QString& word)
{
    // Going through runCommand means the word is refused, with a status, while another command or
    // engine call runs.
    runCommand(loggedFailure(QStringLiteral("Error "), true), [this, word] { return xFtp.SendRawCommand(word); });
}

std::optional<QString> frmMain::askForCommand(const QString& prompt)
{
    // A cancelled box yields nullopt, which becomes an empty string here so that answered rejects
    // it.
    return answered(platform::ui::inputBox(prompt, commandCaption, {}, this).value_or(QString()));
}

void frmMain::mnuCWD_Click()
{
    const auto folder = askForCommand(QStringLiteral("Please enter the remote folder name"));
    // The folder goes to the server as a raw CWD; this method neither changes
    // m_sCurrentRemoteFolder nor lists the pane itself.
    if (folder)
        runCommand(loggedFailure(QStringLiteral("Error: ")), [&] { return xFtp.SendRawCommand(QStringLiteral("CWD ") + *folder); });
}

void frmMain::mnuQUOTE_Click()
{
    const auto command = askForCommand(QStringLiteral("Please enter command for remote site"));
    if (command)
        runCommand(loggedFailure(QStringLiteral("Error ")), [&] { return xFtp.SendRawCommand(*command); });
}

void frmMain::mnuGoToRemoteDirectory_Click()
{
    const auto folder = askForCommand(
        QStringLiteral("Type Directory Name To Go TO ( WITHOUT THE WORD CD OR DIR IN THE BEGINNING! )"));
    if (!folder)
        return;
    // The work always returns a default FtpResult, so any failure is told only by
    // ChangeCurrentRemoteFolder; the pane is listed again only when the change succeeded.
    runCommand({}, [&] {
        if (ChangeCurrentRemoteFolder(*folder, true))
            showRemoteFolder();
        return FtpResult();
    });
}

void frmMain::mnuManualReceive_Click()
{
    const auto name = answered(InputDialog(
        QStringLiteral("Enter File Name to Receive (Make sure you are in the Remote directory where the file "),
        commandCaption, {}, this));
    if (!name)
        return;
    const FtpResult received = runCommand(loggedFailure(QStringLiteral("Error: ")), [&] {
        // The local path is plain concatenation, so the current local folder must end with a
        // separator: "/home/u/" and "a.txt" give "/home/u/a.txt".
        return xFtp.DownloadFile(*name, 0, m_sCurrentLocalFolder + *name);
    });
    // The local pane is listed again only after a successful download.
    if (received.ok()) {
        RefreshLocalList();
        UpdateLocalCommands();
    }
}

void frmMain::mnuManualSend_Click()
{
    const auto name = answered(InputDialog(
        QStringLiteral("Enter File Name to Send (Make sure you are in the local directory where the file resides, "),
        commandCaption, {}, this));
    if (!name)
        return;
    const FtpResult sent = runCommand(loggedFailure(QStringLiteral("Error: ")), [&] {
        // The file keeps its local name on the server.
        return xFtp.UploadFile(m_sCurrentLocalFolder + *name, 0, *name, false);
    });
    if (sent.ok()) {
        RefreshRemoteList();
        UpdateRemoteCommands();
    }
}

void frmMain::mnuSendCustomCommand_Click()
{
    // The custom-command box takes the window alone: the other panels are hidden, the box is
    // raised and placed, and the focus goes to its text field.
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
    const FtpResult sent = runCommand(loggedFailure(QStringLiteral("Error no") + u' ', true),
                                      [&] { return xFtp.SendRawCommand(text); });
    // A refused command (busyError) keeps its text so it can be sent once the running work ends; a
    // sent one is cleared even when the server answered with an error.
    if (sent.code != platform::ftpengine::busyError)
        txtCommand->clear();
}
