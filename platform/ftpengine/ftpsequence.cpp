/*
 * Runs the FTP login and one data transfer as a state machine. received matches each whole reply
 * to the command it answers through the pending_ queue, and a handler for that command decides
 * what to send next through the host and moves stage_. Login runs through the greeting, USER, PASS
 * or ACCT to LoggedIn. A transfer runs PASV/EPSV or PORT/EPRT, an optional TYPE, SIZE and REST,
 * then the transfer command. The end is reported only once both the end reply and the end of the
 * data connection are in. generation_ is raised on every new start, so a handler whose host
 * callback began anew returns at once.
 */
#include "platform/ftpengine/ftpsequence.h"

#include "platform/ftpengine/ftpwire.h"

#include <utility>

namespace platform::ftpengine {

template <typename Call> bool FtpSequence::stillOurs(Call&& call)
{
    // The generation is copied before the call. If the host calls login, transfer or reset from
    // inside the call, generation_ moves on and the comparison fails.
    const std::uint64_t generation = generation_;
    std::forward<Call>(call)();
    return generation == generation_;
}

void FtpSequence::reset()
{
    // Any handler still on the stack sees the new generation and drops out after its host call.
    ++generation_;
    stage_ = Stage::Idle;
    pending_.clear();
    loggedIn_ = false;
    passiveDone_ = false;
    dataOpen_ = false;
    endReply_.reset();
}

void FtpSequence::login(FtpLoginRequest request)
{
    reset();
    login_ = std::move(request);
    stage_ = Stage::Login;
    pending_.push_back(FtpCommand::Greeting);
}

void FtpSequence::transfer(FtpTransferRequest request)
{
    // Like reset, this raises the generation, but it keeps loggedIn_ and login_, because a
    // transfer runs on the existing login.
    ++generation_;
    transfer_ = std::move(request);
    pending_.clear();
    passiveDone_ = false;
    dataOpen_ = false;
    endReply_.reset();
    // Zeroed for every transfer, so a refused REST is judged by this transfer's own offset.
    restartOffset_ = 0;
    stage_ = Stage::DataConnection;
    if (transfer_.passive) {
        send(FtpCommand::Passive, transfer_.extended ? "EPSV" : "PASV");
        return;
    }
    // Listening comes first, so the port announced is one that was really taken.
    std::optional<SocketAddress> address;
    if (!stillOurs([&] { address = host_.listenForData(); }))
        return;
    const std::optional<std::string> argument
        = !address ? std::nullopt : address->isV4() ? portArgument(*address) : eprtArgument(*address);
    if (!argument) {
        stop();
        host_.dataConnectionFailed(nullptr);
        return;
    }
    // The server's connection is awaited from here: an end reply that comes before it was
    // accepted waits for it.
    dataOpen_ = true;
    // TYPE goes out only when the PORT/EPRT line did. pending_ then expects their replies in this
    // order.
    if (send(FtpCommand::Active, address->isV4() ? "PORT" : "EPRT", *argument) && !transfer_.type.empty())
        send(FtpCommand::Type, "TYPE", transfer_.type);
}

bool FtpSequence::send(FtpCommand command, std::string_view verb, std::string_view argument)
{
    const std::optional<std::string> line = ftpCommandLine(verb, argument);
    if (!line) {
        stop();
        host_.unsendable(command, verb);
        return false;
    }
    // Queued in the order sent. answered takes from the front, matching replies to commands first
    // in, first out.
    pending_.push_back(command);
    host_.send(*line);
    return true;
}

// Replies come in the order of the commands; a preliminary (1xx) reply answers nothing yet.
FtpCommand FtpSequence::answered(const FtpReply& reply)
{
    // Codes outside 100..599, including 0 for a reply without digits, answer nothing and leave the
    // queue untouched.
    if (pending_.empty() || reply.code < 100 || reply.code > 599)
        return FtpCommand::None;
    const FtpCommand command = pending_.front();
    // A 150 leaves Transfer at the front, so the later 226 is still matched to it.
    if (!reply.positivePreliminary())
        pending_.pop_front();
    return command;
}

void FtpSequence::received(const FtpReply& reply)
{
    if (stage_ == Stage::Idle || stage_ == Stage::Stopped)
        return;
    const FtpCommand command = answered(reply);
    // Checked before dispatch: once one passive reply was used, a later 227 or 229 is not taken as
    // a new data port, whatever command it was matched to.
    if ((reply.code == 227 || reply.code == 229) && passiveDone_) {
        host_.passiveRepeated(reply);
        return;
    }
    // Not logged in, whatever was asked: nothing will change that but the user.
    if (reply.code == 530 && command != FtpCommand::Pass) {
        stop();
        host_.loginRefused(reply);
        return;
    }
    switch (command) {
    case FtpCommand::Greeting:
        onGreeting(reply);
        break;
    case FtpCommand::User:
    case FtpCommand::Pass:
    case FtpCommand::Acct:
        onLoginReply(command, reply);
        break;
    case FtpCommand::Passive:
        onPassiveReply(reply);
        break;
    case FtpCommand::Active:
    case FtpCommand::Type:
        onSetupReply(command, reply);
        break;
    case FtpCommand::Size:
        onSizeReply(reply);
        break;
    case FtpCommand::Rest:
        onRestartReply(reply);
        break;
    case FtpCommand::Transfer:
        onTransferReply(reply);
        break;
    case FtpCommand::None:
        break;
    }
}

void FtpSequence::onGreeting(const FtpReply& reply)
{
    if (reply.positivePreliminary())
        return;
    if (reply.code != 220) {
        host_.refused(FtpCommand::Greeting, reply);
        return;
    }
    if (stillOurs([&] { host_.greeted(); }))
        sendUser();
}

void FtpSequence::sendUser()
{
    // An empty user name logs in as "anonymous". The password is whatever the request holds.
    send(FtpCommand::User, "USER", login_.user.empty() ? "anonymous" : login_.user);
}

void FtpSequence::onLoginReply(FtpCommand command, const FtpReply& reply)
{
    if (reply.positivePreliminary())
        return;
    const bool afterUser = command == FtpCommand::User;
    // A 202 counts as logged in after PASS or ACCT, but not after USER.
    if (reply.code == 230 || (reply.code == 202 && !afterUser)) {
        loggedIn_ = true;
        stage_ = Stage::LoggedIn;
        host_.loggedIn();
        return;
    }
    if (reply.code == 331 && afterUser) {
        if (stillOurs([&] { host_.passwordAsked(); }))
            send(FtpCommand::Pass, "PASS", login_.password);
        return;
    }
    if (reply.code == 332) {
        std::optional<std::string> account;
        // nullopt leaves the sequence waiting with nothing sent.
        if (!stillOurs([&] { account = host_.accountNeeded(); }) || !account)
            return;
        if (account->empty()) {
            stop();
            host_.loginRefused(reply);
            return;
        }
        send(FtpCommand::Acct, "ACCT", *account);
        return;
    }
    // Reached only for a 530 to PASS, since received handles every other 530. A new password
    // starts again from USER.
    if (reply.code == 530) {
        std::optional<std::string> password;
        if (!stillOurs([&] { password = host_.passwordRetry(); }))
            return;
        if (!password) {
            stop();
            host_.loginRefused(reply);
            return;
        }
        login_.password = *password;
        sendUser();
        return;
    }
    // A permanent refusal ends the login; a passing one (4xx) is the host's to judge.
    if (reply.code >= 500) {
        stop();
        host_.loginRefused(reply);
        return;
    }
    host_.refused(command, reply);
}

void FtpSequence::onPassiveReply(const FtpReply& reply)
{
    if (reply.positivePreliminary())
        return;
    if (reply.code != 227 && reply.code != 229) {
        host_.refused(FtpCommand::Passive, reply);
        return;
    }
    std::optional<std::uint16_t> port;
    std::optional<SocketAddress> named;
    if (reply.code == 229) {
        port = parseEpsvReply(reply.text());
    } else if ((named = parsePasvReply(reply.text()))) {
        port = named->port;
    }
    if (!port) {
        stop();
        host_.dataConnectionFailed(&reply);
        return;
    }
    // Set before connectData: a second passive reply in this transfer goes to passiveRepeated, and
    // an early end reply waits for the data.
    passiveDone_ = true;
    dataOpen_ = true;
    if (!stillOurs([&] { host_.connectData(*port, named); }))
        return;
    // TYPE goes right after, without waiting for the data connection to open.
    if (transfer_.type.empty()) {
        ready();
        return;
    }
    stage_ = Stage::Type;
    // The 200 to TYPE reaches onSetupReply, which calls ready from Stage::Type.
    send(FtpCommand::Type, "TYPE", transfer_.type);
}

// The replies to PORT and TYPE: the first 200 of the two moves on, a refusal of either alone
// does not stop the transfer.
void FtpSequence::onSetupReply(FtpCommand command, const FtpReply& reply)
{
    if (reply.positivePreliminary())
        return;
    if (!reply.positiveCompletion()) {
        host_.refused(command, reply);
        return;
    }
    // Only from these two stages. After the first 200, ready normally moves the stage on to Size,
    // Restart or Transfer, so the second 200 of PORT and TYPE does nothing.
    if (stage_ == Stage::DataConnection || stage_ == Stage::Type)
        ready();
}

void FtpSequence::ready()
{
    if (stillOurs([&] { host_.dataConnectionReady(); }))
        askSize();
}

void FtpSequence::askSize()
{
    // Without SIZE, the chain goes straight to the REST decision.
    if (!transfer_.askSize) {
        restart();
        return;
    }
    stage_ = Stage::Size;
    send(FtpCommand::Size, "SIZE", transfer_.argument);
}

// A server that refuses SIZE leaves the size to its opening reply.
void FtpSequence::onSizeReply(const FtpReply& reply)
{
    if (reply.positivePreliminary())
        return;
    // Only a 213 carries a size. Any other final reply reports nullopt, and the transfer still
    // goes on.
    const std::optional<std::int64_t> size = reply.code == 213 ? parseSizeReply(reply.text()) : std::nullopt;
    if (stillOurs([&] { host_.sizeKnown(size); }))
        restart();
}

void FtpSequence::restart()
{
    std::optional<std::int64_t> offset;
    if (!stillOurs([&] { offset = host_.restartOffset(); }))
        return;
    if (!offset) {
        requestTransfer();
        return;
    }
    // Kept so that a refusal can tell a restart at 0 from one in the middle of the file.
    restartOffset_ = *offset;
    stage_ = Stage::Restart;
    send(FtpCommand::Rest, "REST", std::to_string(*offset));
}

void FtpSequence::onRestartReply(const FtpReply& reply)
{
    if (reply.code == 350) {
        if (stillOurs([&] { host_.restartAccepted(); }))
            requestTransfer();
        return;
    }
    // A 1xx, 2xx or 3xx other than 350 neither accepts nor refuses, so the sequence keeps waiting.
    if (reply.code < 400)
        return;
    // A server that cannot restart at all still sends the whole file from its start.
    const bool fromStart = restartOffset_ == 0;
    if (!fromStart)
        stop();
    if (stillOurs([&] { host_.restartRefused(reply); }) && fromStart)
        requestTransfer();
}

// Whatever receives the data is ready before the command goes out: data may come before the
// server's opening reply.
void FtpSequence::requestTransfer()
{
    bool ready = false;
    if (!stillOurs([&] { ready = host_.readyForTransfer(); }))
        return;
    if (!ready) {
        stop();
        return;
    }
    stage_ = Stage::Transfer;
    // Cleared so that an end reply left from an earlier transfer cannot finish this one.
    endReply_.reset();
    if (send(FtpCommand::Transfer, transfer_.verb, transfer_.argument))
        host_.transferRequested();
}

void FtpSequence::onTransferReply(const FtpReply& reply)
{
    // Only the first 1xx in Stage::Transfer opens the transfer; a repeated 125 or 150 is ignored.
    if (reply.positivePreliminary()) {
        if (stage_ == Stage::Transfer) {
            stage_ = Stage::Receiving;
            host_.transferOpening(reply);
        }
        return;
    }
    if (stage_ != Stage::Transfer && stage_ != Stage::Receiving)
        return;
    // A 425 means no data connection, whether or not the transfer had opened.
    if (reply.code == 425) {
        stop();
        host_.dataConnectionFailed(&reply);
        return;
    }
    // A final reply with no 1xx before it. A success here means the server ended without opening
    // data, so transferEnded gets opened=false.
    if (stage_ == Stage::Transfer) {
        if (!reply.positiveCompletion()) {
            stop();
            host_.transferRefused(reply);
            return;
        }
        stage_ = Stage::Ended;
        host_.transferEnded(reply, false);
        return;
    }
    // Receiving: the end reply is held until the data connection ends, unless that has already
    // happened.
    endReply_ = reply;
    if (!dataOpen_)
        finish();
}

void FtpSequence::dataEnded()
{
    // Cleared in any stage. finish runs here only if the end reply came first; otherwise
    // onTransferReply finishes.
    dataOpen_ = false;
    if (stage_ == Stage::Receiving && endReply_)
        finish();
}

void FtpSequence::finish()
{
    stage_ = Stage::Ended;
    // Both callers reach this with endReply_ set, so value_or only unwraps it, and exchange leaves
    // it empty.
    const FtpReply reply = std::exchange(endReply_, std::nullopt).value_or(FtpReply{});
    host_.transferEnded(reply, true);
}

} // namespace platform::ftpengine
