#include "engine/ftplogin.h"

#include "engine/ftpwire.h"
#include "platform/ftpengine/ftpwire.h"
#include "shared/language.h"
#include "shared/modsettings.h"

#include <chrono>
#include <utility>

namespace engine {

namespace wire = platform::ftpengine;

namespace {

QString text(const char* id, const char* defaultText)
{
    return SetCaptionfromINI(QString::fromLatin1(id), QString::fromUtf8(defaultText));
}

// URL parts are percent-encoded; the server wants the names themselves.
QByteArray decoded(const QString& urlPart)
{
    return QByteArray::fromPercentEncoding(urlPart.toUtf8());
}

std::string_view view(const QByteArray& bytes)
{
    return {bytes.constData(), size_t(bytes.size())};
}

} // namespace

FtpLogin::FtpLogin(DownloadState& dl, FtpLoginHost& host)
    : dl_(dl)
    , host_(host)
    , random_(std::uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()))
{
}

void FtpLogin::begin(const FtpAccount& account)
{
    account_ = account;
    ++generation_;
    assembler_.reset();
    pending_.assign({Command::Greeting});
    remoteSize_.reset();
    transferRunning_ = false;
    dataOpen_ = false;
    endCode_ = 0;
}

void FtpLogin::received(QByteArrayView chunk)
{
    // After an overflow the login is over: nothing more is read until the next one begins.
    if (assembler_.overflowed())
        return;
    const quint64 login = generation_;
    std::vector<wire::FtpReply> replies;
    assembler_.feed(std::string_view(chunk.data(), size_t(chunk.size())), replies);
    for (const wire::FtpReply& reply : replies) {
        if (generation_ != login)
            return;
        replyText_ = reply.text();
        replyCode_ = reply.code;
        QByteArray lines;
        for (const std::string& line : reply.lines)
            lines.append(line.data(), qsizetype(line.size())).append("\r\n");
        dl_.strFTPCode = QString::fromLatin1(lines.left(3));
        dl_.strTranscript += QString::fromUtf8(lines);
        dl_.strFTPReply = std::move(lines);
        StartLoginFTP();
    }
    // Nothing after an endless reply can be read: this login ends, the next one starts clean.
    if (generation_ == login && assembler_.overflowed()) {
        host_.loginLost(QString::fromLatin1(wire::FtpReplyAssembler::overflowText));
    }
}

bool FtpLogin::send(Command command, std::string_view verb, const QByteArray& argument)
{
    const auto line = wire::ftpCommandLine(verb, view(argument));
    if (!line)
        return false;
    pending_.push_back(command);
    const std::string_view bare = std::string_view(*line).substr(0, line->size() - 2);
    dl_.strTranscript += QString::fromStdString(wire::maskPassword(bare)) + QStringLiteral("\r\n");
    host_.sendCommand(QByteArray::fromStdString(*line));
    return true;
}

// Replies come in the order of the commands; a preliminary (1xx) reply answers nothing yet.
FtpLogin::Command FtpLogin::answered(int code)
{
    if (code < 200 || code > 599 || pending_.empty())
        return Command::Other;
    const Command command = pending_.front();
    pending_.pop_front();
    return command;
}

void FtpLogin::StartLoginFTP()
{
    const int code = replyCode_;
    const Command reply = answered(code);
    if (reply == Command::Size) {
        onSize(code);
        return;
    }
    switch (code) {
    case 220:
        onGreeting();
        break;
    case 331:
        if (!send(Command::Pass, "PASS", decoded(account_.password)))
            host_.setStatus(text("11045", " can not log in."));
        dl_.intFTPState = 331;
        break;
    case 230:
        onLoggedIn();
        break;
    case 227:
    case 229:
        onPassive(code == 229);
        break;
    case 200:
        if (dl_.intFTPState != 200) {
            dl_.intFTPState = 200;
            askSize();
        }
        break;
    case 350:
        if (dl_.intFTPState != 350) {
            dl_.intFTPState = 350;
            retrieve();
        }
        break;
    case 550:
        if (reply == Command::Retr) {
            dl_.intFTPState = 550;
            host_.setStatus(text("11042", "File Not Found"));
            host_.setRowStatus(text("11042", "File Not Found"));
            host_.stopCountdown();
            host_.fileNotFound();
        }
        break;
    case 504:
        if (reply == Command::Rest) {
            host_.setResumeText(text("04019", "**RESUME NOT SUPPORTED**"));
            host_.armStallTimer();
            dl_.intFTPState = 504;
        }
        break;
    case 125:
    case 150:
        onOpening();
        break;
    case 425:
        failDataConnection();
        break;
    case 226:
        host_.setStatus(text("11046", "Transfer Completed..."));
        onTransferEnd(code);
        break;
    case 426:
        onTransferEnd(code);
        break;
    case 530:
        // Nothing will change without the user; a retry would only hide why.
        host_.stopCountdown();
        host_.loginRefused(text("11045", " can not log in."));
        host_.setStatus(text("11047", "User ") + account_.user + text("11045", " can not log in."));
        break;
    default:
        break;
    }
    // A server that cannot restart at all still sends the whole file from its start.
    if (reply == Command::Rest && code >= 400 && dl_.lngSegStart[0] == 0)
        retrieve();
}

void FtpLogin::onGreeting()
{
    host_.setStatus(text("11049", "Logging In..."));
    host_.setRowStatus(text("11049", "Logging In..."));
    dl_.blnPortSent = false;
    host_.loginStarted();
    if (!send(Command::User, "USER", decoded(account_.user)))
        host_.setStatus(text("11047", "User ") + account_.user + text("11045", " can not log in."));
    dl_.intFTPState = 220;
}

void FtpLogin::onLoggedIn()
{
    host_.setStatus(text("11050", "Connected... Setting Up Transfer!"));
    host_.setRowStatus(text("11048", "Connected"));
    host_.loggedIn();
    host_.armCountdown();
    dl_.blnPasvDone = false;
    dl_.intFTPState = 230;
    if (UsePASV)
        send(Command::Pasv, isIpv6Control(host_.controlLocalAddress()) ? "EPSV" : "PASV");
    else if (!listenActive())
        failDataConnection();
}

// Listens before PORT is sent, so the port announced is one that was really taken.
bool FtpLogin::listenActive()
{
    const QHostAddress local = host_.controlLocalAddress();
    const bool extended = isIpv6Control(local);
    const auto announce = [&](quint16 port) {
        const wire::SocketAddress address = socketAddress(local, port);
        return extended ? wire::eprtArgument(address) : wire::portArgument(address);
    };
    quint16 port = 0;
    if (dl_.blnPortSent && dl_.sngDataPort != 0 && host_.listenForData(dl_.sngDataPort)) {
        port = dl_.sngDataPort;
    } else {
        const quint16 first = FindPort(random_);
        const int firstLow = first - activePortHigh * 256 - activePortLowFirst;
        for (int i = 0; i < activePortLowCount && port == 0; ++i) {
            const auto candidate
                = quint16(activePortHigh * 256 + activePortLowFirst + (firstLow + i) % activePortLowCount);
            if (!announce(candidate))
                return false;
            if (host_.listenForData(candidate))
                port = candidate;
        }
        if (port == 0)
            return false;
    }
    const auto argument = announce(port);
    if (!argument)
        return false;
    dl_.sngDataPort = port;
    send(Command::Port, extended ? "EPRT" : "PORT", QByteArray::fromStdString(*argument));
    send(Command::Type, "TYPE", "I");
    dl_.blnPortSent = true;
    // The server's connection is awaited from here: an end reply that comes before it was
    // accepted waits for it.
    dataOpen_ = true;
    return true;
}

void FtpLogin::onPassive(bool extended)
{
    if (dl_.intFTPState == 227 || dl_.blnPasvDone) {
        host_.refusePassive(text("11036", "FTP Server could not build PASV Mode data connection!  Try Non-PASV mode!"));
        return;
    }
    const std::string_view reply = replyText_;
    std::optional<quint16> port;
    if (extended)
        port = wire::parseEpsvReply(reply);
    else if (const auto address = wire::parsePasvReply(reply))
        port = address->port;
    if (!port) {
        failDataConnection();
        return;
    }
    dl_.sngDataPort = *port;
    dataOpen_ = true;
    host_.connectData(*port);
    send(Command::Type, "TYPE", "I");
    dl_.blnPasvDone = true;
    dl_.intFTPState = 227;
}

void FtpLogin::askSize()
{
    if (!send(Command::Size, "SIZE", decoded(account_.path)))
        pathRefused();
}

// A server that refuses SIZE leaves the size to its opening reply, as before.
void FtpLogin::onSize(int code)
{
    remoteSize_ = code == 213 ? wire::parseSizeReply(replyText_) : std::nullopt;
    onReadyForRestart();
}

void FtpLogin::onReadyForRestart()
{
    if (dl_.blnKeepPositions) {
        const FtpRestart moved = ftpRollBack(dl_.lngSegPos[0], Rollback);
        dl_.lngSegPos[0] = moved.position;
    }
    // REST names the offset of the next byte written, whatever moved the position.
    const FtpRestart restart = ftpRollBack(dl_.lngSegPos[0], 1);
    dl_.lngSegStart[0] = restart.start;
    dl_.lngSegPos[0] = restart.position;
    send(Command::Rest, "REST", QByteArray::number(restart.start));
    host_.setResumeText(text("04018", "** Resume Supported **"));
    host_.setPauseEnabled(false);
}

// The file is ready before RETR goes out: data may come before the server's opening reply.
void FtpLogin::retrieve()
{
    // Until a size is known, nothing the server sends is cut off.
    dl_.lngSegStart[1] = remoteSize_.value_or(unknownSize);
    if (!host_.openTarget())
        return;
    if (!send(Command::Retr, "RETR", decoded(account_.path))) {
        pathRefused();
        return;
    }
    host_.setStatus(text("13031", "Waiting For File..."));
}

// A path that cannot be sent (it holds CR, LF or NUL) names no file on the server.
void FtpLogin::pathRefused()
{
    host_.setStatus(text("11042", "File Not Found"));
    host_.setRowStatus(text("11042", "File Not Found"));
    host_.stopCountdown();
    host_.fileNotFound();
}

void FtpLogin::onOpening()
{
    dl_.intFTPState = 150;
    if (transferRunning_)
        return;
    transferRunning_ = true;
    std::optional<qint64> size = remoteSize_;
    if (!size)
        size = wire::sizeFromOpening(replyText_);
    // A local file longer than the remote one is no part of it: cut it and fetch from the start.
    const auto& file = dl_.intFileNum[0];
    if (size && file && file->size() > *size && file->truncate(0)) {
        dl_.lngSegStart[0] = 0;
        dl_.lngSegPos[0] = 1;
        transferRunning_ = false;
        host_.startOver();
        return;
    }
    dl_.lngContentLength = size.value_or(unknownSize);
    dl_.bytSegCount = 0;
    dl_.lngSegStart[1] = dl_.lngContentLength;
    if (size)
        host_.showSize(*size);
    host_.setStatus(text("11051", "Downloading"));
    host_.setRowStatus(text("11051", "Downloading"));
    host_.setPauseEnabled(true);
    host_.stopCountdown();
    host_.startTransfer();
}

void FtpLogin::onTransferEnd(int code)
{
    if (!transferRunning_)
        return;
    endCode_ = code;
    if (!dataOpen_)
        finishTransfer();
}

void FtpLogin::dataOpened()
{
    dataOpen_ = true;
}

void FtpLogin::dataEnded()
{
    dataOpen_ = false;
    if (endCode_ != 0)
        finishTransfer();
}

// Both the server's end reply and the end of the data are in: whole only when every byte of a
// known size came; short, it is a drop and continues with REST.
void FtpLogin::finishTransfer()
{
    const int code = std::exchange(endCode_, 0);
    transferRunning_ = false;
    const qint64 received = host_.receivedBytes();
    if (dl_.lngContentLength == unknownSize) {
        if (code != 226) {
            host_.loginLost({});
            return;
        }
        dl_.lngContentLength = received;
        dl_.lngSegStart[1] = received;
        host_.showSize(received);
    }
    if (received >= dl_.lngContentLength)
        host_.completeTransfer();
    else
        host_.loginLost(QStringLiteral("The server ended the transfer before the whole file came"));
}

void FtpLogin::failDataConnection()
{
    host_.setStatus(text("11043", "Could Not Establish Data Connection"));
    host_.setRowStatus(text("11043", "Could Not Establish Data Connection"));
    dl_.intFTPState = 425;
}

} // namespace engine
