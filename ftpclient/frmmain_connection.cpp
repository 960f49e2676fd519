// Opening and closing the FTP client's one connection.

#include "ftpclient/filelistview.h"
#include "ftpclient/frmconnectioninfo.h"
#include "ftpclient/frmmain.h"
#include "ftpclient/ftpsettings.h"
#include "ftpclient/portbox.h"
#include "ftpclient/waitcursor.h"
#include "platform/protect/protect.h"
#include "platform/ui/moviepanel.h"
#include "platform/ui/prompter.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

#include <chrono>

namespace {

using namespace platform::ftpengine;
using platform::ui::Answer;
using platform::ui::Buttons;
using platform::ui::Icon;

// How long a disconnect waits for a running call to stop before it closes the connection.
constexpr auto abortWait = std::chrono::seconds(10);

// Any state other than "not connected" or "idle" counts as a call in progress, for example a
// listing or a transfer.
bool callRunning(int state)
{
    return state != engineNotConnected && state != engineIdle;
}

} // namespace

void frmMain::ConnectWithProfile()
{
    // The hourglass is held for the whole method, the dialog included.
    WaitCursor wait;
    auto* dialog = new frmConnectionInfo(*Skin1, *Flash, this);
    // m_connectionInfo is a QPointer, so it reads null once the unique_ptr below deletes the
    // dialog; that is how connectionInfo() reports the window only while it is open.
    m_connectionInfo = dialog;
    // Unloaded on every way out of here.
    const std::unique_ptr<frmConnectionInfo> unload(dialog);
    // On cancel nothing is connected and the engine settings stay as they were.
    if (!dialog->ShowForm(m_sAddress, m_sPort, m_sUserName, m_sPassword, m_bIsAnonymous, m_bPassive)) {
        StatusBarInfo(QStringLiteral("Connect operation cancelled."));
        return;
    }
    // Any existing connection, idle or busy, must be closed before a new one is opened; No leaves
    // everything as it is.
    if (xFtp.EngineState() != engineNotConnected) {
        if (!answeredDisconnectFirst())
            return;
        DisconnectFromServer();
    }
    // The quick-connect boxes are filled from the profile so that a later quick connect can reuse
    // it.
    txtQaddress->setText(m_sAddress);
    txtQport->setText(m_sPort);
    txtQuser->setText(m_sUserName);
    txtQpassword->setText(m_sPassword);

    xFtp.HostAddress = m_sAddress;
    // PortNumber gives nullopt for text that is not a port, so "abc" connects on port 21.
    xFtp.HostPort = PortNumber(m_sPort).value_or(21);
    // For an anonymous profile the user name is fixed and the password comes from the settings
    // rather than from the profile.
    if (m_bIsAnonymous) {
        xFtp.LoginUser = QStringLiteral("anonymous");
        xFtp.LoginPassword = ReadFtpSetting(ftpsettings::AnonymousPassword);
    } else {
        xFtp.LoginUser = m_sUserName;
        xFtp.LoginPassword = m_sPassword;
    }
    // Only the profile path sets passive mode; a quick connect keeps whatever UsePassive was last
    // set.
    xFtp.UsePassive = m_bPassive;
    ApplyFirewallSettings();
    connectTail();
}

void frmMain::cmdQConnect_Click()
{
    // The password may be left empty; the address, user and port may not.
    if (txtQaddress->text().isEmpty() || txtQuser->text().isEmpty() || txtQport->text().isEmpty()) {
        platform::ui::messageBox(QStringLiteral("Please enter conncetion information"), Buttons::Ok);
        return;
    }
    // The question offers to disconnect first, and Yes does so.
    if (xFtp.EngineState() != engineNotConnected) {
        if (!answeredDisconnectFirst())
            return;
        DisconnectFromServer();
    }
    WaitCursor wait;
    // The stored connection fields are overwritten, so the next profile dialog starts from these
    // values.
    m_sAddress = txtQaddress->text();
    m_sPort = txtQport->text();
    m_sUserName = txtQuser->text();
    m_sPassword = txtQpassword->text();
    xFtp.HostAddress = m_sAddress;
    xFtp.HostPort = PortNumber(m_sPort).value_or(21);
    xFtp.LoginUser = m_sUserName;
    xFtp.LoginPassword = m_sPassword;
    ApplyFirewallSettings();
    connectTail();
}

bool frmMain::answeredDisconnectFirst()
{
    // Only Yes returns true; any other answer keeps the existing connection.
    return platform::ui::messageBox(QStringLiteral("Cant connect to server, Do you want to Disconnect First?"),
                                    Buttons::YesNo, Icon::Warning)
           == Answer::Yes;
}

void frmMain::ApplyFirewallSettings()
{
    // Used whenever no valid port is configured; it is 0 if even the default setting is not a port
    // number.
    const quint16 defaultPort = PortNumber(FtpSettingDefault(ftpsettings::FirewallProxyPort)).value_or(0);
    // The firewall is on only when the setting, after trimming, reads as the integer 1; "1 " turns
    // it on, while "yes" (toInt gives 0) leaves it off.
    if (ReadFtpSetting(ftpsettings::FirewallUse).trimmed().toInt() != 1) {
        // Every firewall field is reset, so values from an earlier firewall connection do not
        // carry over.
        xFtp.FirewallKind = firewallNone;
        xFtp.FirewallPort = defaultPort;
        xFtp.FirewallHost.clear();
        xFtp.FirewallPassword.clear();
        xFtp.FirewallUser.clear();
        return;
    }
    xFtp.FirewallHost = ReadFtpSetting(ftpsettings::FirewallHostName);
    xFtp.FirewallUser = ReadFtpSetting(ftpsettings::FirewallUserName);
    const QString storedPassword = ReadFtpSetting(ftpsettings::FirewallPassword);
    const auto password = platform::protect::openStored(storedPassword.toStdString());
    // A stored password that cannot be opened does not stop the connect; it goes on with an empty
    // password after a message.
    if (!password)
        DisplayMessage(QStringLiteral("The stored firewall password cannot be opened; it is left empty."));
    xFtp.FirewallPassword = QString::fromStdString(password.value_or(""));
    // Any type text other than exactly "SOCKS 4" selects SOCKS 5.
    xFtp.FirewallKind = ReadFtpSetting(ftpsettings::FirewallType) == QLatin1String("SOCKS 4")
                            ? firewallSocks4
                            : firewallSocks5;
    const QString port = ReadFtpSetting(ftpsettings::FirewallProxyPort);
    // An invalid stored port is reported and replaced by defaultPort, as in the disabled case.
    if (const auto number = PortNumber(port)) {
        xFtp.FirewallPort = *number;
    } else {
        DisplayMessage(
            QStringLiteral("The firewall port \"%1\" is not a port number; %2 is used.").arg(port).arg(defaultPort));
        xFtp.FirewallPort = defaultPort;
    }
}

void frmMain::connectTail()
{
    StatusBarInfo(QStringLiteral("Connecting to ") + xFtp.HostAddress);
    ConnectToServer();
    // The engine is idle only when ConnectToServer both opened the session and read the server
    // folder; only then is the first listing done.
    if (xFtp.EngineState() == engineIdle) {
        ListFilesOnServer();
        // A disconnect while the first listing ran has ended the connection already.
        if (xFtp.EngineState() == engineNotConnected)
            return;
        // The connected commands are enabled only after the first listing has survived.
        SetConnectedState(true);
        StatusBarInfo(QStringLiteral("Connected to ") + xFtp.HostAddress);
    } else {
        StatusBarInfo(QStringLiteral("Could not connect to ") + xFtp.HostAddress);
    }
}

void frmMain::ConnectToServer()
{
    // The movie's connected variable is set on every outcome below, "1" or "0", so the interface
    // shows the real state.
    const QString connected = platform::ui::MoviePanel::connectedVariable;
    if (xFtp.EngineState() != engineNotConnected) {
        // When already connected nothing is opened; the variable is set to "1" to match.
        StatusBarInfo(QStringLiteral("Already connected to ") + xFtp.HostAddress + u'!');
        Flash->SetVariable(connected, QStringLiteral("1"));
        return;
    }
    const FtpResult opened = xFtp.OpenSession();
    if (!opened.ok()) {
        Flash->SetVariable(connected, QStringLiteral("0"));
        DisplayMessage(QStringLiteral("Error while connecting to '") + xFtp.HostAddress
                       + QStringLiteral("'. Description: ") + opened.description);
        StatusBarInfo(QStringLiteral("Error connecting to ") + xFtp.HostAddress);
        return;
    }
    QString folder;
    // The server's starting folder becomes the current remote folder and enters the path box only
    // when both the open and this read succeed.
    const FtpResult read = xFtp.ReadServerFolder(folder);
    if (!read.ok()) {
        Flash->SetVariable(connected, QStringLiteral("0"));
        DisplayMessage(QStringLiteral("Error while obtaining current remote folder after connection. Description: ")
                       + read.description);
        StatusBarInfo(QStringLiteral("Error obtaining current remote folder."));
        return;
    }
    m_sCurrentRemoteFolder = folder;
    AddPathToComboBox(folder, cboRemotePath);
    Flash->SetVariable(connected, QStringLiteral("1"));
}

void frmMain::DisconnectFromServer()
{
    Flash->SetVariable(platform::ui::MoviePanel::connectedVariable, QStringLiteral("0"));
    // A busy engine is first asked to abort, and events are processed while it unwinds.
    if (callRunning(xFtp.EngineState())) {
        xFtp.setAbortRequest(true);
        // The stopped call ends through events, so they keep running; bounded in case it never does.
        const QDeadlineTimer deadline(abortWait);
        // The timer fires every 100 ms so that WaitForMoreEvents returns and the deadline is
        // checked even when no other event arrives; the wait lasts at most abortWait (10 s).
        QTimer wake;
        wake.start(100);
        while (callRunning(xFtp.EngineState()) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // The aborted call may already have ended the connection; then there is nothing to close.
    if (xFtp.EngineState() == engineNotConnected)
        return;
    StatusBarInfo(QStringLiteral("Disconnecting from ") + xFtp.HostAddress);
    // A failed close is only shown; the state cleanup is left to xFtp_Disconnected.
    const FtpResult closed = xFtp.CloseSession();
    if (!closed.ok())
        DisplayMessage(QStringLiteral("Error while disconnecting from '") + xFtp.HostAddress
                       + QStringLiteral("'. Description: ") + closed.description);
}

void frmMain::xFtp_Disconnected()
{
    // Runs when the engine reports the connection gone, however it ended: the folder state, the
    // remote pane and the commands all return to the unconnected state.
    cboRemotePath->clear();
    m_sCurrentRemoteFolder.clear();
    Flash->SetVariable(platform::ui::MoviePanel::connectedVariable, QStringLiteral("0"));
    StatusBarInfo(QStringLiteral("Disconnected from ") + xFtp.HostAddress);
    ClearRemoteList();
    SetConnectedState(false);
    UpdateRemoteCommands();
}

void frmMain::SetConnectedState(bool connected)
{
    // These controls are enabled only while connected; the three connect commands below take the
    // opposite state.
    for (QWidget* control : std::initializer_list<QWidget*>{cmdDisconnect, cmdUpFtp, optBinary, optASCII, optAuto,
                                                           cmdSend, cboRemotePath})
        control->setEnabled(connected);
    mnuDisconnect->setEnabled(connected);
    mnuRemote->setEnabled(connected);
    // Both the menu and its entry in the menu bar are switched, so the menu cannot even be opened
    // while unconnected.
    mnuRemote->menuAction()->setEnabled(connected);
    cmdConnect->setEnabled(!connected);
    cmdQConnect->setEnabled(!connected);
    mnuConnect->setEnabled(!connected);
}

void frmMain::xFtp_AccountNeeded(QString& answer)
{
    // While the window is ending no question is shown, and answer keeps the value the engine
    // passed in.
    if (ending())
        return;
    answer = platform::ui::inputBox(QStringLiteral("An account is required for this server."),
                                    QStringLiteral("FTP Client[Query]"), {}, this)
                 .value_or(QString());
}

void frmMain::xFtp_PasswordRetry(QString& answer)
{
    if (ending())
        return;
    // The typed characters are hidden, and a cancel gives an empty answer.
    answer = platform::ui::inputBox(QStringLiteral("Please enter the correct password"),
                                    QStringLiteral("FTP Client[Query]"), {}, this, platform::ui::Echo::Password)
                 .value_or(QString());
}

void frmMain::txtQport_Change()
{
    // The text is written back only when it differs, so a change handler fired by setText finds
    // the text equal and stops there.
    const QString checked = CheckedPortText(txtQport->text());
    if (checked != txtQport->text())
        txtQport->setText(checked);
}
