#pragma once

// The FTP side of a download as a plain class: the control connection and the login it
// carries, the size, the passive or active data connection, the restart point and its rollback,
// the bytes from the data connection into the target file, the checks that the whole file came,
// and the login again after a drop, a silence or a trickle. The commands and the decisions
// between the replies are the FTP engine's one sequence (platform/ftpengine/ftpsequence.h); what
// this class adds is what a download makes of them. What it shows, asks and reports goes
// through FtpDownloadHost: the download window in the program, a recorder in the tests.

#include "engine/connectionwatch.h"
#include "engine/downloadstate.h"
#include "engine/reconnectrule.h"
#include "platform/ftpengine/ftpreply.h"
#include "platform/ftpengine/ftpsequence.h"
#include "platform/net/eventsocket.h"
#include "platform/net/listeningsocket.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <array>
#include <limits>
#include <memory>
#include <optional>
#include <random>

namespace engine {

class FtpDownloadHost {
public:
    virtual ~FtpDownloadHost() = default;

    // The control connection connects (again): the countdown runs from here.
    virtual void connecting() = 0;
    // The greeting came: the login runs, with a countdown of its own.
    virtual void loginStarted() = 0;
    // Logged in: the URL box shows the URL.
    virtual void loggedIn() = 0;
    // Every reply of a chunk of the control connection was handled: the controls are redrawn.
    virtual void repliesHandled() = 0;

    virtual void setStatus(const QString& text) = 0;      // lblStatus
    virtual void setRowStatus(const QString& text) = 0;   // status column of the queue row
    virtual void setResumeText(const QString& text) = 0;  // lblResume
    // The size of the file: record, size label and size column.
    virtual void showSize(qint64 size) = 0;
    // intTimeLeft := Timeout and the countdown on; the countdown off and its label hidden.
    virtual void armCountdown() = 0;
    virtual void stopCountdown() = 0;
    virtual void setPauseEnabled(bool enabled) = 0;
    // The server cannot resume: the stall timer takes over when the settings say so.
    virtual void armStallTimer() = 0;

    // A second passive reply in one login: the user is told (the control connection closes).
    virtual void refusePassive(const QString& message) = 0;
    // The transfer runs: bars laid out, progress timers on.
    virtual void transferStarted() = 0;
    // Bytes were written into the file.
    virtual void written() = 0;
    // Every byte is written: completion now.
    virtual void complete() = 0;
    // The file is missing on the server: the download ends and Stop closes the window.
    virtual void fileNotFound() = 0;
    // The download ends with this status.
    virtual void failed(const QString& status) = 0;
    // Another login continues the download: the connections, files and progress timers of the
    // last one stop.
    virtual void reconnecting() = 0;
    // The control connection failed with a socket error; the data connection failed (each told
    // once per download).
    virtual void connectionFailed(int number, const QString& description) = 0;
    virtual void dataConnectionFailed(const QString& description) = 0;
    // A resume finds the holes of a segmented download in the target: it goes. False when it
    // could not be removed (the user was told).
    virtual bool deleteTarget() = 0;
};

class FtpDownload : public QObject, private platform::ftpengine::FtpSequenceHost {
    Q_OBJECT
public:
    // Size while no reply named one; completion then waits for the server's end.
    static constexpr qint64 unknownSize = std::numeric_limits<qint64>::max();

    FtpDownload(DownloadRecord& record, DownloadState& dl, FtpDownloadHost& host);
    ~FtpDownload() override;

    // A new download: nothing runs and the counts of the last one are dropped.
    void forget();
    // Begins the download the record describes: a resume continues from the target's end, the
    // rollback taken off by the login; then the control connection connects. False when the
    // download ended before it began.
    bool start();
    // Logs in again and continues from segment 0's write position, less the rollback.
    void resume();
    // Closes the control and data connections and drops a login that waits to come back.
    void closeConnections();
    // The download pauses: connections closed, and the login state back to nothing.
    void pause();
    // The download has ended (failed or stopped) with its files closed: a target that it made
    // and wrote nothing into goes again, so that no empty file waits to be asked about. A file
    // that was there before stays as it is.
    void dropUnwrittenTarget();

    // The control connection (the window's wsHTTP(0)), the data connection and, in active mode,
    // the socket that waits for the server's data connection.
    platform::net::EventSocket wsFTPControl;
    std::array<std::unique_ptr<platform::net::EventSocket>, maxSegments> wsFTPData;
    platform::net::ListeningSocket wsFTPListen;

private:
    // The one setter of the login state in the record: intFTPState, blnPortSent, blnPasvDone.
    void setLoginState(qint16 state, bool portSent, bool pasvDone);

    void connectControl();
    // Closes the control connection: the login ends, and replies still unread are not handled.
    void closeControl();
    // This login cannot bring the file further: the status shown (when given), and logged in
    // again while the reconnect rule allows (progress: how far the download got), else the
    // download fails.
    void loginLost(const QString& status, qint64 progress);
    // The local file was cut to nothing: the whole file is fetched again, which is progress.
    void startOver();
    void abortData();
    // Bytes of the control connection; each whole reply is kept in strFTPReply and strFTPCode,
    // added to the transcript and handled by StartLoginFTP.
    void received(QByteArrayView chunk);
    void StartLoginFTP(const platform::ftpengine::FtpReply& reply);
    void wsFTPControl_DataArrival();
    void wsFTPControl_Close();
    void wsFTPControl_Error(int number, const QString& description);
    void wsFTPData_ConnectionRequest(int Index, platform::net::PendingConnection* request);
    void wsFTPData_DataArrival(int Index);
    void wsFTPData_Close(int Index);
    void wsFTPData_Error(int Index, const QString& description);
    // Both the server's end reply and the end of the data are in: whole only when every byte
    // of a known size came.
    void finishTransfer(int code);
    void failDataConnection();
    void pathRefused();
    bool fileComplete() const;

    // What the sequence asks of the download.
    void send(const std::string& line) override;
    void unsendable(platform::ftpengine::FtpCommand command, std::string_view verb) override;
    void refused(platform::ftpengine::FtpCommand, const platform::ftpengine::FtpReply&) override {}
    void greeted() override;
    void passwordAsked() override;
    std::optional<std::string> accountNeeded() override { return std::nullopt; }
    std::optional<std::string> passwordRetry() override { return std::nullopt; }
    void loggedIn() override;
    void loginRefused(const platform::ftpengine::FtpReply& reply) override;
    std::optional<platform::ftpengine::SocketAddress> listenForData() override;
    void connectData(std::uint16_t port, const std::optional<platform::ftpengine::SocketAddress>& named) override;
    void passiveRepeated(const platform::ftpengine::FtpReply& reply) override;
    void dataConnectionFailed(const platform::ftpengine::FtpReply* reply) override;
    void dataConnectionReady() override;
    void sizeKnown(std::optional<std::int64_t> size) override;
    std::optional<std::int64_t> restartOffset() override;
    void restartAccepted() override;
    void restartRefused(const platform::ftpengine::FtpReply& reply) override;
    bool readyForTransfer() override;
    void transferRequested() override;
    void transferRefused(const platform::ftpengine::FtpReply& reply) override;
    void transferOpening(const platform::ftpengine::FtpReply& reply) override;
    void transferEnded(const platform::ftpengine::FtpReply& reply, bool opened) override;

    DownloadRecord& record_;
    DownloadState& dl_;
    FtpDownloadHost& host_;
    platform::ftpengine::FtpSequence sequence_{*this};
    platform::ftpengine::FtpReplyAssembler assembler_;
    // Counts control connections, so that replies that came with one just ended are not handled.
    quint64 login_ = 0;
    std::mt19937 random_;
    // The size the server gave for SIZE in this login (RFC 3659); its opening reply's "(N bytes)"
    // may be the bytes left after REST, or wrong.
    std::optional<qint64> remoteSize_;
    ReconnectRule reconnect_;
    // The data connection's read time-out and rate, from the opening reply to the end.
    ConnectionWatch dataWatch_;
    // Data reads land here: one buffer, reused for every chunk.
    QByteArray buffer_;
    // Data past what the socket buffered goes from the kernel straight into the file.
    platform::net::SocketFileDrain drain_;
};

} // namespace engine
