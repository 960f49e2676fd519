/*
 * Runs one FTP control connection over blocking sockets. open connects, directly or through a
 * SOCKS proxy, then drives the login through FtpSequence with this session as its host, reads
 * FEAT, turns UTF8 on when it is offered and learns the folder with PWD. Every reply comes through
 * readReply, which assembles bytes into a queue, logs each line and counts down awaitingReplies_,
 * the final replies still owed. Failures are thrown as FtpError. perform turns them into a
 * CallOutcome and then resynchronizes with ABOR and NOOP. dropConnection resets all connection
 * state and throws.
 */
#include "platform/ftpengine/ftpsession.h"
#include "platform/ftpengine/ftperror.h"
#include "platform/ftpengine/ftpwire.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <utility>

namespace platform::ftpengine {

namespace {

// The longest the session waits for the server to catch up after an abort.
constexpr int maxRecoveryTimeoutMs = 10000;

std::string upper(std::string_view text)
{
    std::string result(text);
    // The value goes through unsigned char because toupper is undefined for negative values other
    // than EOF.
    std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return result;
}

[[noreturn]] void refusedBy(const FtpReply& reply)
{
    throw FtpError(serverRefusedError, reply.text());
}

} // namespace

FtpSession::FtpSession(SessionHost& host, AbortSignal& abort) : host_(host), abort_(abort) {}

FtpSession::~FtpSession() = default;

void FtpSession::setState(int state)
{
    // Setting the same state twice notifies the host only once.
    if (state == state_)
        return;
    state_ = state;
    host_.stateChanged(state);
}

void FtpSession::requireConnection() const
{
    if (!connected())
        throw FtpError(notConnectedError, "Not connected to a server.");
}

CallOutcome FtpSession::perform(int busyState, const std::function<void()>& operation)
{
    CallOutcome outcome;
    setState(busyState);
    try {
        // An FtpError keeps its code; any other exception is reported as protocolError with its
        // message.
        operation();
    } catch (const FtpError& error) {
        outcome = {error.code(), error.what()};
    } catch (const std::exception& error) {
        outcome = {protocolError, error.what()};
    }
    // An abort or a failure in mid-transfer may leave replies outstanding: catch up with them.
    resynchronize();
    transferRunning_ = false;
    setState(connected() ? engineIdle : engineNotConnected);
    return outcome;
}

void FtpSession::open(const LoginSettings& settings)
{
    // Checked before login_ is overwritten, so the message names the host already in use.
    if (connected())
        throw FtpError(alreadyConnectedError, "Already connected to " + login_.host + ".");
    login_ = settings;
    timeouts_ = settings.timeouts;
    try {
        connectControl(settings);
        login();
        afterLogin();
    } catch (const FtpError& error) {
        // If connect, login or the setup after it fails, the socket is closed here before the
        // error is rethrown unchanged.
        if (control_.valid()) {
            control_.close();
            host_.logLine("Connection closed.");
        }
        throw;
    }
}

void FtpSession::connectControl(const LoginSettings& settings)
{
    if (settings.host.empty())
        throw FtpError(connectError, "No host address is set.");
    const WaitLimits limits {&abort_, timeouts_.connectMs};
    std::string lastError;
    // Resolved addresses are tried in turn and the first that connects is kept. The last failure's
    // message becomes the error below.
    for (const SocketAddress& address : resolveHost(settings.host, settings.port)) {
        try {
            if (settings.firewall.used()) {
                host_.logLine("Connecting to " + address.text() + " through the SOCKS " + std::to_string(settings.firewall.kind)
                              + " proxy " + settings.firewall.host + ":" + std::to_string(settings.firewall.port) + "...");
                control_ = socksConnect(settings.firewall, address, limits);
            } else {
                host_.logLine("Connecting to " + address.text() + "...");
                control_ = TcpSocket::connectTo(address, limits);
            }
            server_ = address;
            break;
        } catch (const FtpError& error) {
            // An abort or a proxy failure ends the search at once instead of trying the next
            // address.
            if (error.code() == abortedError || error.code() == firewallError)
                throw;
            lastError = error.what();
        }
    }
    if (!control_.valid())
        throw FtpError(connectError, lastError);
    control_.setNoDelay();
    assembler_.reset();
    replies_.clear();
    // Counted as owed before anything is sent, so an abort while waiting for the greeting makes
    // resynchronize act.
    awaitingReplies_ = 1;   // the greeting
    currentType_ = -1;
    mlsd_ = false;
    mlsdShowsLinks_ = false;
    host_.logLine("Connected to " + server_.text() + ".");
}

void FtpSession::login()
{
    sequence_.login({login_.user, login_.password});
    // The sequence sends through send() and reports through the callbacks below, several of which
    // throw. This loop feeds it replies until it reports being logged in.
    runSequence([this] { return sequence_.isLoggedIn(); });
}

void FtpSession::runSequence(const std::function<bool()>& reached)
{
    while (!reached()) {
        // Every stop of the sequence throws in a call below; one that did not cannot go on.
        if (sequence_.isStopped())
            throw FtpError(protocolError, "The server's replies cannot be followed.");
        sequence_.received(readReply());
    }
}

std::optional<std::string> FtpSession::accountNeeded()
{
    const auto account = host_.accountNeeded();
    // nullopt from the host ends the login as an abort rather than leaving the sequence waiting.
    if (!account)
        throw FtpError(abortedError, "The operation was aborted.");
    return account;
}

std::optional<std::string> FtpSession::passwordRetry()
{
    const auto password = host_.passwordRetry();
    if (!password)
        throw FtpError(abortedError, "The operation was aborted.");
    // An empty password gives the login up, and the sequence then calls loginRefused. A non-empty
    // one is also kept in login_.
    if (password->empty())
        return std::nullopt;
    login_.password = *password;
    return password;
}

void FtpSession::loginRefused(const FtpReply& reply)
{
    throw FtpError(loginError, reply.text());
}

void FtpSession::refused(FtpCommand command, const FtpReply& reply)
{
    // Every case throws, so in this session a refused PASV, PORT or TYPE ends the call instead of
    // waiting as the sequence allows.
    switch (command) {
    case FtpCommand::Greeting:
        throw FtpError(connectError, reply.text());
    case FtpCommand::User:
    case FtpCommand::Pass:
    case FtpCommand::Acct:
        throw FtpError(loginError, reply.text());
    default:
        refusedBy(reply);
    }
}

void FtpSession::unsendable(FtpCommand, std::string_view verb)
{
    throw FtpError(unsafeArgumentError, "A line break or NUL in the argument of " + std::string(verb)
                                            + " would make a command of its own; nothing was sent.");
}

void FtpSession::afterLogin()
{
    const FtpReply features = command("FEAT");
    bool utf8 = false;
    if (features.code == 211) {
        for (const std::string& line : features.lines) {
            // FEAT's feature lines begin with a space, so the first character is dropped and the
            // match ignores case. For example, " mlst size*;modify*;" sets mlsd_.
            const std::string feature = upper(line.size() > 1 ? std::string_view(line).substr(1) : std::string_view());
            mlsd_ = mlsd_ || feature.starts_with("MLST");
            utf8 = utf8 || feature.starts_with("UTF8");
        }
    }
    if (utf8)
        command("OPTS", "UTF8 ON");
    refreshFolder();
    // Set only after PWD succeeded. A failure above leaves it false, so dropConnection does not
    // report a disconnect.
    loggedIn_ = true;
}

void FtpSession::sendCommand(std::string_view verb, std::string_view argument)
{
    const auto line = ftpCommandLine(verb, argument);
    if (!line)
        throw FtpError(unsafeArgumentError, "A line break or NUL in \"" + maskPassword(std::string(verb) + " " + std::string(argument))
                                                + "\" would make a command of its own; nothing was sent.");
    sendLine(*line);
}

void FtpSession::send(const std::string& line)
{
    // Lines from the sequence already end in CR LF and were built by ftpCommandLine.
    sendLine(line);
}

void FtpSession::sendLine(const std::string& line)
{
    requireConnection();
    // Whatever already arrived is drained and logged first, so it is not read as this command's
    // reply.
    logUnsolicited();
    // The trailing CR LF is cut off for the log.
    host_.logLine(maskPassword(std::string_view(line).substr(0, line.size() - 2)));
    control_.sendAll(line, replyLimits());
    // Counted only after sendAll returns; a throw there leaves the count unchanged.
    ++awaitingReplies_;
}

FtpReply FtpSession::readReply()
{
    return readReply(replyLimits());
}

FtpReply FtpSession::readReply(const WaitLimits& limits)
{
    requireConnection();
    // The whole reply must come within the time-out, however slowly its bytes trickle in.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.timeoutMs);
    // A server that stopped answering is out of step for good.
    const auto timedOut = [this] {
        dropConnection(assembler_.hasPartial() ? "The server's reply did not end within the time-out."
                                               : "The server did not answer within the time-out.",
                       timeoutError);
    };
    while (replies_.empty()) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            timedOut();
        char buffer[4096];
        std::size_t got = 0;
        try {
            got = control_.receive(buffer, sizeof buffer, {limits.abort, int(left)});
        } catch (const FtpError& error) {
            if (error.code() == timeoutError)
                timedOut();
            // An abort keeps the connection for resynchronize. A timeout or any other receive
            // error drops it, and dropConnection throws.
            if (error.code() != abortedError)
                dropConnection(error.what());
            throw;
        }
        // Zero bytes means the server closed the connection.
        if (got == 0)
            dropConnection("The server closed the connection.");
        std::vector<FtpReply> done;
        assembler_.feed(std::string_view(buffer, got), done);
        if (assembler_.overflowed())
            dropConnection(std::string(FtpReplyAssembler::overflowText), protocolError);
        for (FtpReply& reply : done)
            replies_.push_back(std::move(reply));
    }
    // Several replies from one receive stay queued for the following calls, in arrival order.
    FtpReply reply = std::move(replies_.front());
    replies_.pop_front();
    for (const std::string& line : reply.lines)
        host_.logLine(line);
    // A 1xx is always followed by another reply to the same command, so only final replies count
    // down, never below zero.
    if (!reply.positivePreliminary() && awaitingReplies_ > 0)
        --awaitingReplies_;
    // A 421 means the server is closing. The reply is logged first, then the connection is dropped
    // with its text.
    if (reply.code == 421)
        dropConnection(reply.text());
    return reply;
}

FtpReply FtpSession::command(std::string_view verb, std::string_view argument)
{
    sendCommand(verb, argument);
    FtpReply reply = readReply();
    // Preliminary replies are skipped, so the caller gets the final one.
    while (reply.positivePreliminary())
        reply = readReply();
    return reply;
}

FtpReply FtpSession::expectCompletion(std::string_view verb, std::string_view argument)
{
    FtpReply reply = command(verb, argument);
    if (!reply.positiveCompletion())
        refusedBy(reply);
    return reply;
}

void FtpSession::logUnsolicited()
{
    // Replies nobody asked for (a late answer after an abort, a notice) are shown, not taken
    // for the answer to the next command.
    std::string bytes;
    // Takes only bytes already arrived; open is false once the server closed the connection.
    const bool open = control_.receiveAvailable(bytes);
    std::vector<FtpReply> done;
    assembler_.feed(bytes, done);
    for (const FtpReply& reply : done)
        for (const std::string& line : reply.lines)
            host_.logLine(line);
    if (!open)
        dropConnection("The server closed the connection.");
    if (assembler_.overflowed())
        dropConnection(std::string(FtpReplyAssembler::overflowText));
}

void FtpSession::refreshFolder()
{
    FtpReply reply;
    try {
        // A failed PWD forgets the folder before the error goes on.
        reply = expectCompletion("PWD");
    } catch (const FtpError& error) {
        forgetFolder(error.what());
        throw;
    }
    const auto folder = parsePwdReply(reply.firstText());
    // A 2xx other than 257, or a name that cannot be parsed, ends the same way.
    if (reply.code != 257 || !folder) {
        const std::string why = "The server did not name its current folder: " + reply.text();
        forgetFolder(why);
        throw FtpError(protocolError, why);
    }
    folder_ = *folder;
    host_.serverFolderChanged(folder_);
}

void FtpSession::forgetFolder(const std::string& why)
{
    // Still connected: a folder the server cannot name is no folder to work in.
    if (!connected())
        return;
    folder_.clear();
    host_.serverFolderUnknown(why);
}

void FtpSession::dropConnection(const std::string& why, std::uint32_t code)
{
    // Remembered so the reason is logged only by the call that actually closed the connection.
    const bool wasConnected = control_.valid();
    control_.close();
    replies_.clear();
    assembler_.reset();
    // Replies that belonged to the old connection no longer move the sequence.
    sequence_.reset();
    awaitingReplies_ = 0;
    transferRunning_ = false;
    folder_.clear();
    // Only a session that was logged in tells the host it was disconnected.
    const bool wasLoggedIn = std::exchange(loggedIn_, false);
    if (wasConnected)
        host_.logLine(why);
    if (wasLoggedIn) {
        host_.serverFolderChanged(folder_);
        setState(engineNotConnected);
        host_.disconnected();
    }
    // Always throws, so no caller goes on after a drop.
    throw FtpError(code, why);
}

void FtpSession::resynchronize()
{
    // No reply owed and no transfer running: the session is already in step.
    if (!connected() || (!transferRunning_ && awaitingReplies_ == 0))
        return;
    // A shutdown also drops the connection rather than waiting for the server.
    if (!loggedIn_ || shuttingDown_.load()) {
        // Aborted during the login: there is no session to keep.
        try {
            dropConnection("Connection closed.");
        } catch (const FtpError&) {
        }
        return;
    }
    // After an abort the signal stays raised until the next call, so this exchange waits without it.
    const WaitLimits limits {nullptr, std::min(timeouts_.replyMs, maxRecoveryTimeoutMs)};
    try {
        // Both lines go in one write; the NOOP's 200 marks where the owed replies end.
        std::string line = transferRunning_ ? "ABOR\r\nNOOP\r\n" : "NOOP\r\n";
        host_.logLine(transferRunning_ ? "ABOR" : "NOOP");
        if (transferRunning_)
            host_.logLine("NOOP");
        control_.sendAll(line, limits);
        awaitingReplies_ += transferRunning_ ? 2 : 1;
        transferRunning_ = false;
        // Every command sent has its final reply, and the NOOP's 200 comes last: a server that
        // answers an ABOR twice is read past too.
        int lastCode = 0;
        // For example, with RETR owed the count becomes 3. Replies 426, 226, 226 and 200 bring it
        // to 0 after the second 226, but lastCode is still 226, so reading goes on to the 200.
        while (awaitingReplies_ > 0 || lastCode != 200) {
            const FtpReply reply = readReply(limits);
            if (!reply.positivePreliminary())
                lastCode = reply.code;
        }
    } catch (const FtpError& error) {
        // When not connected, readReply already dropped the connection. Either way the drop's
        // exception is swallowed, and perform returns the original outcome.
        if (connected()) {
            try {
                dropConnection("The server did not recover from the abort: " + std::string(error.what()));
            } catch (const FtpError&) {
            }
        }
    }
}

void FtpSession::close()
{
    if (!connected())
        throw FtpError(notConnectedError, "Not connected to a server.");
    try {
        // A failed QUIT other than an abort is ignored, because the connection is dropped either
        // way.
        command("QUIT");
    } catch (const FtpError& error) {
        if (error.code() == abortedError)
            throw;
    }
    try {
        dropConnection("Connection closed.");
    } catch (const FtpError&) {
    }
}

void FtpSession::changeFolder(const std::string& path)
{
    expectCompletion("CWD", path);
    refreshFolder();
}

void FtpSession::parentFolder()
{
    expectCompletion("CDUP");
    refreshFolder();
}

void FtpSession::makeFolder(const std::string& name)
{
    expectCompletion("MKD", name);
}

void FtpSession::removeFolder(const std::string& name)
{
    expectCompletion("RMD", name);
}

void FtpSession::removeFile(const std::string& name)
{
    expectCompletion("DELE", name);
}

void FtpSession::rename(const std::string& from, const std::string& to)
{
    // Checked before RNFR, so a new name that cannot be sent never leaves the server waiting for
    // RNTO.
    if (!ftpCommandLine("RNTO", to))
        throw FtpError(unsafeArgumentError, "A line break or NUL in the new name would make a command of its own; nothing was sent.");
    const FtpReply reply = command("RNFR", from);
    // Only 350 lets the rename go on to RNTO.
    if (reply.code != 350)
        refusedBy(reply);
    expectCompletion("RNTO", to);
}

} // namespace platform::ftpengine
