#pragma once

// The FTP side of a download window as a plain class: the replies of the control connection
// drive the login, the data connection and the end of the transfer. The window supplies
// sockets, file, timers and controls through FtpLoginHost, so tests can drive it directly.

#include "engine/downloadstate.h"
#include "engine/ftpreply.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <deque>
#include <limits>
#include <random>

namespace engine {

class FtpLoginHost {
public:
    virtual ~FtpLoginHost() = default;

    // One command on the control connection, CR LF included.
    virtual void sendCommand(const QByteArray& line) = 0;
    virtual void setStatus(const QString& text) = 0;       // lblStatus
    virtual void setRowStatus(const QString& text) = 0;    // status column of the queue row
    virtual void setResumeText(const QString& text) = 0;   // lblResume
    // The size from the opening reply: record, size label and size column.
    virtual void showSize(qint64 size) = 0;

    // intTimeLeft := Timeout and the countdown on; the countdown off and its label hidden.
    virtual void armCountdown() = 0;
    virtual void stopCountdown() = 0;
    // The greeting came: the login runs.
    virtual void loginStarted() = 0;
    // Logged in: the URL box shows the URL.
    virtual void loggedIn() = 0;
    virtual void setPauseEnabled(bool enabled) = 0;

    // The control connection's local address: its family chooses PORT and PASV (IPv4) or EPRT
    // and EPSV (IPv6); active mode announces it.
    virtual QHostAddress controlLocalAddress() = 0;
    // Active mode: listens for the server's data connection on a port (false when the port
    // cannot be taken).
    virtual bool listenForData(quint16 port) = 0;
    // Passive mode: connects the data connection to the control connection's peer.
    virtual void connectData(quint16 port) = 0;
    // A second passive reply in one login: tells the user and closes the control connection.
    virtual void refusePassive(const QString& message) = 0;

    // Opens the target at segment 0's write position; false (with a status shown) on failure.
    virtual bool openTarget() = 0;
    // The transfer runs: bars laid out, progress timers on.
    virtual void startTransfer() = 0;
    // The file is missing on the server: the download ends and Stop closes the window.
    virtual void fileNotFound() = 0;
    // The server cannot resume: the stall timer takes over when the settings say so.
    virtual void armStallTimer() = 0;

    virtual qint64 receivedBytes() = 0;
    // Every byte is written: completion now.
    virtual void completeTransfer() = 0;
    // The transfer ended short, or the file must start over: log in again and continue with REST.
    virtual void resumeTransfer() = 0;
};

// Who logs in and what is fetched, as the URL gave them (percent-encoded).
struct FtpAccount {
    QString user;
    QString password;
    QString path;
};

class FtpLogin {
public:
    // Size while the opening reply named none; completion then waits for the server's end.
    static constexpr qint64 unknownSize = std::numeric_limits<qint64>::max();

    FtpLogin(DownloadState& dl, FtpLoginHost& host);

    // A new control connection: what an earlier one left half said or asked is dropped.
    void begin(const FtpAccount& account);
    // Bytes of the control connection; each complete reply is kept in strFTPReply and
    // strFTPCode, added to the transcript and handled.
    void received(QByteArrayView chunk);
    // Handles the reply held in strFTPReply and strFTPCode.
    void StartLoginFTP();

    // The data connection was opened, and ended (closed by the server or failed); the window
    // calls dataEnded only after every byte of it was written.
    void dataOpened();
    void dataEnded();
    // The server refused the login (530); logging in again would only repeat it.
    bool loginRefused() const { return loginRefused_; }

private:
    enum class Command { Greeting, User, Pass, Pasv, Port, Type, Rest, Retr, Other };

    bool send(Command command, QByteArrayView verb, const QString& argument = {});
    Command answered(int code);
    void onGreeting();
    void onLoggedIn();
    void onPassive(bool extended);
    void onReadyForRestart();
    void retrieve();
    void onOpening();
    void onTransferEnd(int code);
    void finishTransfer();
    void failDataConnection();
    bool listenActive();

    DownloadState& dl_;
    FtpLoginHost& host_;
    FtpAccount account_;
    // Counts logins, so that replies that came with the one just ended are not handled.
    quint64 generation_ = 0;
    FtpReplyAssembler assembler_;
    std::deque<Command> pending_;
    std::mt19937 random_;
    bool loginRefused_ = false;
    bool transferRunning_ = false;
    bool dataOpen_ = false;
    int endCode_ = 0;   // 226 or 426 waiting for the data connection to end
};

} // namespace engine
