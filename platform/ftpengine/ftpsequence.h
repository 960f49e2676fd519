#pragma once

// The suite's one FTP login and transfer sequence, as a state machine: each whole reply of the
// control connection goes in, the next command comes out, with the decisions between them. It
// reads and writes nothing itself. Whoever carries the bytes drives it and answers what it asks
// through FtpSequenceHost: the FTP engine's session over blocking sockets, the download engine's
// FTP downloads over event sockets. Replies are matched to the commands in the order these went
// out, so commands may be sent together (PORT and TYPE). Standard library only.

#include "platform/ftpengine/ftpreply.h"
#include "platform/ftpengine/ipaddress.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace platform::ftpengine {

// What a reply answers.
enum class FtpCommand { None, Greeting, User, Pass, Acct, Passive, Active, Type, Size, Rest, Transfer };

struct FtpLoginRequest {
    std::string user;   // empty: anonymous
    std::string password;
};

struct FtpTransferRequest {
    std::string verb;   // RETR, STOR, APPE, LIST, MLSD or NLST
    std::string argument;
    bool passive = true;
    // Passive over an IPv6 control connection: EPSV, whose reply names only a port. Active mode
    // takes PORT or EPRT by the address the host announces.
    bool extended = false;
    // "I" or "A": TYPE goes out with the data connection's command; empty leaves the type as it is.
    std::string type;
    // SIZE of the argument before the restart, so the size is the file's whatever REST does.
    bool askSize = false;
};

class FtpSequenceHost {
public:
    virtual ~FtpSequenceHost() = default;

    // A command line, CR LF included, to go out now.
    virtual void send(const std::string& line) = 0;
    // An argument held CR, LF or NUL and would have made a command of its own: nothing was sent,
    // and the sequence stops.
    virtual void unsendable(FtpCommand command, std::string_view verb) = 0;
    // An error reply that nothing below takes (a refused greeting, PASV, PORT or TYPE, a 4xx to the
    // login). The sequence still waits: a reply that follows may move it on.
    virtual void refused(FtpCommand command, const FtpReply& reply) = 0;

    // --- Login ---
    // 220: USER goes out.
    virtual void greeted() = 0;
    // 331: PASS goes out.
    virtual void passwordAsked() = 0;
    // 332: the account to send; "" gives the login up, nullopt leaves it waiting.
    virtual std::optional<std::string> accountNeeded() = 0;
    // 530 to the password: another one (the login starts again with USER), or nullopt to give up.
    virtual std::optional<std::string> passwordRetry() = 0;
    virtual void loggedIn() = 0;
    // The server will not have this login: a 530 at any point, a 5xx to USER, PASS or ACCT. The
    // sequence stops.
    virtual void loginRefused(const FtpReply& reply) = 0;

    // --- Data connection ---
    // Active: listens and returns the address to announce (its family chooses PORT or EPRT);
    // nullopt when no port could be taken.
    virtual std::optional<SocketAddress> listenForData() = 0;
    // Passive: the data connection goes to the control connection's peer at port. named is the
    // address a 227 gave, which a careful host does not connect to.
    virtual void connectData(std::uint16_t port, const std::optional<SocketAddress>& named) = 0;
    // A second passive reply in one transfer.
    virtual void passiveRepeated(const FtpReply& reply) = 0;
    // No data connection: no port to listen on (reply null), a passive reply without a port, or
    // a 425. The sequence stops.
    virtual void dataConnectionFailed(const FtpReply* reply) = 0;
    // The data connection is set up and the type set: the first 200 of the two.
    virtual void dataConnectionReady() = 0;

    // --- Transfer ---
    // The reply to SIZE: the size, or nothing when the server did not say.
    virtual void sizeKnown(std::optional<std::int64_t> size) = 0;
    // The offset to ask for with REST; nullopt asks none.
    virtual std::optional<std::int64_t> restartOffset() = 0;
    virtual void restartAccepted() = 0;
    // REST refused. At offset 0 the transfer command still goes out (the whole file comes
    // anyway); at any other the sequence stops.
    virtual void restartRefused(const FtpReply& reply) = 0;
    // Just before the transfer command; false stops the sequence (nothing is ready for the data).
    virtual bool readyForTransfer() = 0;
    virtual void transferRequested() = 0;
    // The transfer command refused before any data (550, 450, ...). The sequence stops.
    virtual void transferRefused(const FtpReply& reply) = 0;
    // 125 or 150: the data comes.
    virtual void transferOpening(const FtpReply& reply) = 0;
    // The end reply is in, and so is the end of the data connection; opened is false for a
    // transfer the server ended without opening one.
    virtual void transferEnded(const FtpReply& reply, bool opened) = 0;
};

class FtpSequence {
public:
    explicit FtpSequence(FtpSequenceHost& host) : host_(host) {}
    FtpSequence(const FtpSequence&) = delete;
    FtpSequence& operator=(const FtpSequence&) = delete;

    // A new control connection: the greeting is awaited, then the login runs.
    void login(FtpLoginRequest request);
    // Logged in: sets up the data connection and sends the transfer command. Every reply owed
    // for earlier commands must have been read.
    void transfer(FtpTransferRequest request);
    // Nothing runs; replies are ignored until the next login.
    void reset();
    // One whole reply of the control connection.
    void received(const FtpReply& reply);
    // The data connection was opened, and ended (closed, failed, or read to its end). An end
    // reply waits for the end of the data while a data connection is open or awaited.
    void dataOpened() { dataOpen_ = true; }
    void dataEnded();

    bool isLoggedIn() const { return loggedIn_; }
    // The server opened the transfer and its end has not come yet.
    bool isTransferOpen() const { return stage_ == Stage::Receiving; }
    bool isTransferEnded() const { return stage_ == Stage::Ended; }
    // A refusal or a failure stopped it; only a new login or transfer goes on.
    bool isStopped() const { return stage_ == Stage::Stopped; }

private:
    enum class Stage { Idle, Login, LoggedIn, DataConnection, Type, Size, Restart, Transfer, Receiving, Ended, Stopped };

    // False (and the host told) when the argument cannot go on a command line.
    bool send(FtpCommand command, std::string_view verb, std::string_view argument = {});
    FtpCommand answered(const FtpReply& reply);
    void onGreeting(const FtpReply& reply);
    void onLoginReply(FtpCommand command, const FtpReply& reply);
    void onPassiveReply(const FtpReply& reply);
    void onSetupReply(FtpCommand command, const FtpReply& reply);
    void onSizeReply(const FtpReply& reply);
    void onRestartReply(const FtpReply& reply);
    void onTransferReply(const FtpReply& reply);
    void sendUser();
    void ready();
    void askSize();
    void restart();
    void requestTransfer();
    void finish();
    void stop() { stage_ = Stage::Stopped; }
    // Runs a host call; false when the host began anew meanwhile (a new login, a reset), so the
    // reply being handled is no longer ours.
    template <typename Call> bool stillOurs(Call&& call);

    FtpSequenceHost& host_;
    Stage stage_ = Stage::Idle;
    std::deque<FtpCommand> pending_;
    FtpLoginRequest login_;
    FtpTransferRequest transfer_;
    bool loggedIn_ = false;
    bool passiveDone_ = false;
    bool dataOpen_ = false;
    std::int64_t restartOffset_ = 0;
    std::optional<FtpReply> endReply_;
    std::uint64_t generation_ = 0;
};

} // namespace platform::ftpengine
