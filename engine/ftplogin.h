#pragma once

// The FTP side of a download window as a plain class: the replies of the control connection
// drive the login, the data connection and the end of the transfer. The window supplies
// sockets, file, timers and controls through FtpLoginHost, so tests can drive it directly.
// Commands and replies on the wire are the FTP engine's (platform/ftpengine).

#include "engine/downloadstate.h"
#include "platform/ftpengine/ftpreply.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <deque>
#include <limits>
#include <optional>
#include <random>
#include <string>

namespace engine {

class FtpLoginHost {
public:
    virtual ~FtpLoginHost() = default;

    // One command on the control connection, CR LF included.
    virtual void sendCommand(const QByteArray& line) = 0;
    virtual void setStatus(const QString& text) = 0;       // lblStatus
    virtual void setRowStatus(const QString& text) = 0;    // status column of the queue row
    virtual void setResumeText(const QString& text) = 0;   // lblResume
    // The size of the file: record, size label and size column.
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
    // The transfer runs: bars laid out, progress timers on, the data connection watched.
    virtual void startTransfer() = 0;
    // The file is missing on the server: the download ends and Stop closes the window.
    virtual void fileNotFound() = 0;
    // The server refused the login: the download ends with status.
    virtual void loginRefused(const QString& status) = 0;
    // The server cannot resume: the stall timer takes over when the settings say so.
    virtual void armStallTimer() = 0;

    virtual qint64 receivedBytes() = 0;
    // Every byte is written: completion now.
    virtual void completeTransfer() = 0;
    // This login cannot bring the file further (the transfer ended short, the file must start
    // over, the server's reply overflowed): the window logs in again at the write position while
    // the reconnect rule allows. status says why; empty when nothing needs saying.
    virtual void loginLost(const QString& status) = 0;
    // The local file was cut to nothing: the window logs in again for the whole file, which is
    // progress, not a failure.
    virtual void startOver() = 0;
};

// Who logs in and what is fetched, as the URL gave them (percent-encoded).
struct FtpAccount {
    QString user;
    QString password;
    QString path;
};

class FtpLogin {
public:
    // Size while no reply named one; completion then waits for the server's end.
    static constexpr qint64 unknownSize = std::numeric_limits<qint64>::max();

    FtpLogin(DownloadState& dl, FtpLoginHost& host);

    // A new control connection: what an earlier one left half said or asked is dropped.
    void begin(const FtpAccount& account);
    // Bytes of the control connection; each complete reply is kept in strFTPReply and
    // strFTPCode, added to the transcript and handled by StartLoginFTP.
    void received(QByteArrayView chunk);

    // The data connection was opened, and ended (closed by the server or failed); the window
    // calls dataEnded only after every byte of it was written.
    void dataOpened();
    void dataEnded();

private:
    enum class Command { Greeting, User, Pass, Pasv, Port, Type, Size, Rest, Retr, Other };

    // Handles the reply just received (strFTPReply, strFTPCode).
    void StartLoginFTP();
    bool send(Command command, std::string_view verb, const QByteArray& argument = {});
    Command answered(int code);
    void onGreeting();
    void onLoggedIn();
    void onPassive(bool extended);
    void askSize();
    void onSize(int code);
    void onReadyForRestart();
    void retrieve();
    void pathRefused();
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
    platform::ftpengine::FtpReplyAssembler assembler_;
    std::deque<Command> pending_;
    // The reply being handled, its lines joined with LF: what the wire's parsers read.
    std::string replyText_;
    int replyCode_ = 0;   // its code, 0 when it begins with no three digits
    std::mt19937 random_;
    // The size the server gave for SIZE in this login (RFC 3659); its opening reply's "(N bytes)"
    // may be the bytes left after REST, or wrong.
    std::optional<qint64> remoteSize_;
    bool transferRunning_ = false;
    // A data connection is open or awaited: an end reply waits until it was drained.
    bool dataOpen_ = false;
    int endCode_ = 0;   // 226 or 426 waiting for the data connection to end
};

} // namespace engine
