#include "engine/ftplogin.h"

#include "engine/ftpwire.h"
#include "shared/language.h"
#include "shared/modsettings.h"

#include <chrono>
#include <utility>

namespace engine {

namespace {

QString text(const char* id, const char* defaultText)
{
    return SetCaptionfromINI(QString::fromLatin1(id), QString::fromUtf8(defaultText));
}

// URL parts are percent-encoded; the server wants the names themselves.
QString decoded(const QString& urlPart)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(urlPart.toUtf8()));
}

int replyNumber(const QString& code)
{
    bool ok = false;
    const int number = code.size() == 3 ? code.toInt(&ok) : 0;
    return ok ? number : 0;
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
    loginRefused_ = false;
    transferRunning_ = false;
    dataOpen_ = false;
    endCode_ = 0;
}

void FtpLogin::received(QByteArrayView chunk)
{
    const quint64 login = generation_;
    for (FtpReply& reply : assembler_.feed(chunk)) {
        if (generation_ != login)
            return;
        dl_.strFTPCode = QString::fromLatin1(reply.code);
        dl_.strTranscript += QString::fromUtf8(reply.text);
        dl_.strFTPReply = std::move(reply.text);
        StartLoginFTP();
    }
}

bool FtpLogin::send(Command command, QByteArrayView verb, const QString& argument)
{
    const auto line = ftpCommand(verb, argument);
    if (!line)
        return false;
    pending_.push_back(command);
    dl_.strTranscript += QString::fromUtf8(ftpTranscriptLine(*line));
    host_.sendCommand(*line);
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
    const int code = replyNumber(dl_.strFTPCode);
    const Command reply = answered(code);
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
            onReadyForRestart();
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
        host_.setResumeText(text("04019", "**RESUME NOT SUPPORTED**"));
        host_.armStallTimer();
        dl_.intFTPState = 504;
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
        host_.setStatus(text("11047", "User ") + account_.user + text("11045", " can not log in."));
        host_.setRowStatus(text("11045", " can not log in."));
        // Nothing will change without the user; a retry would only hide why.
        loginRefused_ = true;
        host_.stopCountdown();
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
    if (dl_.blnPortSent && dl_.sngDataPort != 0 && host_.listenForData(dl_.sngDataPort))
        return true;
    const QHostAddress local = host_.controlLocalAddress();
    const bool extended = isIpv6Control(local);
    const quint16 first = FindPort(random_);
    const int firstLow = first - activePortHigh * 256 - activePortLowFirst;
    for (int i = 0; i < activePortLowCount; ++i) {
        const auto port = quint16(activePortHigh * 256 + activePortLowFirst + (firstLow + i) % activePortLowCount);
        const auto argument = extended ? std::optional<QByteArray>(ftpEprtArgument(local, port))
                                       : ftpPortArgument(local, port);
        if (!argument)
            return false;
        if (!host_.listenForData(port))
            continue;
        dl_.sngDataPort = port;
        send(Command::Port, extended ? "EPRT" : "PORT", QString::fromLatin1(*argument));
        send(Command::Type, "TYPE", QStringLiteral("I"));
        dl_.blnPortSent = true;
        return true;
    }
    return false;
}

void FtpLogin::onPassive(bool extended)
{
    if (dl_.intFTPState == 227 || dl_.blnPasvDone) {
        host_.refusePassive(text("11036", "FTP Server could not build PASV Mode data connection!  Try Non-PASV mode!"));
        return;
    }
    const auto port = extended ? ftpExtendedPassivePort(dl_.strFTPReply) : ftpPassivePort(dl_.strFTPReply);
    if (!port) {
        failDataConnection();
        return;
    }
    dl_.sngDataPort = *port;
    dataOpen_ = true;
    host_.connectData(*port);
    send(Command::Type, "TYPE", QStringLiteral("I"));
    dl_.blnPasvDone = true;
    dl_.intFTPState = 227;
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
    send(Command::Rest, "REST", QString::number(restart.start));
    host_.setResumeText(text("04018", "** Resume Supported **"));
    host_.setPauseEnabled(false);
}

// The file is ready before RETR goes out: data may come before the server's opening reply.
void FtpLogin::retrieve()
{
    if (!host_.openTarget())
        return;
    if (!send(Command::Retr, "RETR", decoded(account_.path))) {
        host_.setStatus(text("11042", "File Not Found"));
        host_.setRowStatus(text("11042", "File Not Found"));
        host_.stopCountdown();
        host_.fileNotFound();
        return;
    }
    host_.setStatus(text("13031", "Waiting For File..."));
}

void FtpLogin::onOpening()
{
    dl_.intFTPState = 150;
    if (transferRunning_)
        return;
    transferRunning_ = true;
    const auto size = ftpSizeFromOpening(dl_.strFTPReply);
    // A local file longer than the remote one is no part of it: cut it and fetch from the start.
    const auto& file = dl_.intFileNum[0];
    if (size && file && file->size() > *size && file->truncate(0)) {
        dl_.lngSegStart[0] = 0;
        dl_.lngSegPos[0] = 1;
        transferRunning_ = false;
        host_.resumeTransfer();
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

// Both the server's end reply and the end of the data are in: whole, or continue with REST.
void FtpLogin::finishTransfer()
{
    const int code = std::exchange(endCode_, 0);
    transferRunning_ = false;
    const qint64 received = host_.receivedBytes();
    if (dl_.lngContentLength == unknownSize) {
        if (code != 226) {
            host_.resumeTransfer();
            return;
        }
        dl_.lngContentLength = received;
        dl_.lngSegStart[1] = received;
        host_.showSize(received);
    }
    if (received >= dl_.lngContentLength)
        host_.completeTransfer();
    else
        host_.resumeTransfer();
}

void FtpLogin::failDataConnection()
{
    host_.setStatus(text("11043", "Could Not Establish Data Connection"));
    host_.setRowStatus(text("11043", "Could Not Establish Data Connection"));
    dl_.intFTPState = 425;
}

} // namespace engine
