#include "engine/ftpdownload.h"

#include "engine/ftpwire.h"
#include "engine/resumestate.h"
#include "engine/segmentfile.h"
#include "platform/ftpengine/ftpwire.h"
#include "shared/language.h"
#include "shared/modsettings.h"
#include "shared/utilities.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>

using platform::ftpengine::FtpCommand;
using platform::ftpengine::FtpReply;
using platform::ftpengine::SocketAddress;
using platform::net::EventSocket;
using platform::net::PendingConnection;

namespace engine {

namespace {

constexpr qint32 resumeAction = -1;

QString text(const char* id, const char* defaultText)
{
    return SetCaptionfromINI(QString::fromLatin1(id), QString::fromUtf8(defaultText));
}

// URL parts are percent-encoded; the server wants the names themselves.
std::string decoded(const QString& urlPart)
{
    return QByteArray::fromPercentEncoding(urlPart.toUtf8()).toStdString();
}

} // namespace

FtpDownload::FtpDownload(DownloadRecord& record, DownloadState& dl, FtpDownloadHost& host)
    : record_(record)
    , dl_(dl)
    , host_(host)
    , random_(std::uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()))
{
    wsFTPData[0] = std::make_unique<EventSocket>();
    connect(&wsFTPControl, &EventSocket::dataArrived, this, &FtpDownload::wsFTPControl_DataArrival);
    connect(&wsFTPControl, &EventSocket::peerClosed, this, &FtpDownload::wsFTPControl_Close);
    connect(&wsFTPControl, &EventSocket::errorOccurred, this, &FtpDownload::wsFTPControl_Error);
    EventSocket* data = wsFTPData[0].get();
    data->setReadBufferSize(EventSocket::drainedReadBufferSize);
    connect(data, &EventSocket::connected, this, [this] { sequence_.dataOpened(); });
    connect(data, &EventSocket::dataArrived, this, [this] { wsFTPData_DataArrival(0); });
    connect(data, &EventSocket::peerClosed, this, [this] { wsFTPData_Close(0); });
    connect(data, &EventSocket::errorOccurred, this,
        [this](int, const QString& description) { wsFTPData_Error(0, description); });
    connect(&wsFTPListen, &platform::net::ListeningSocket::connectionRequested, this,
        [this](PendingConnection* request) { wsFTPData_ConnectionRequest(0, request); });
    dataWatch_.onStalled([this](TransferWatch::Verdict verdict, qint64 windowBytes) {
        // What a trickle brought is no progress: a server that only trickles is given up.
        const qint64 received = dl_.receivedBytes();
        loginLost(stalledText(verdict), verdict == TransferWatch::Verdict::TooSlow ? received - windowBytes : received);
    });
}

FtpDownload::~FtpDownload() = default;

void FtpDownload::setLoginState(qint16 state, bool portSent, bool pasvDone)
{
    dl_.intFTPState = state;
    dl_.blnPortSent = portSent;
    dl_.blnPasvDone = pasvDone;
}

void FtpDownload::forget()
{
    closeConnections();
    reconnect_.reset();
}

bool FtpDownload::start()
{
    dl_.lngSegPos[0] = 1;
    const QString& target = record_.strSaveTo;
    if (dl_.intExistAction == resumeAction && FileLenOk(target)) {
        // A file that holds the holes of a segmented download is no prefix of the remote file.
        const StoredResumeState stored = loadResumeState(target);
        if (stored.present && !(stored.state && stored.state->segmentCount == 0)) {
            if (!host_.deleteTarget())
                return false;
        } else {
            // The login moves back by the rollback before it asks for the rest.
            const qint64 length = QFileInfo(target).size();
            dl_.lngSegStart[0] = stored.state ? std::min(stored.state->positions[0] - 1, length) : length;
            dl_.lngSegPos[0] = dl_.lngSegStart[0] + 1;
            dl_.blnKeepPositions = true;
        }
    }
    connectControl();
    return true;
}

void FtpDownload::resume()
{
    host_.reconnecting();
    setLoginState(0, false, false);
    // The new login moves back by the rollback, once, before it asks for the rest.
    dl_.blnKeepPositions = true;
    connectControl();
}

void FtpDownload::connectControl()
{
    // Whatever the old login still had open must not write into the file of the new one.
    closeConnections();
    assembler_.reset();
    remoteSize_.reset();
    sequence_.login({decoded(record_.strUserName), decoded(record_.strPassword)});
    reconnect_.connected(dl_.receivedBytes());
    host_.connecting();
    wsFTPControl.connectToHost(record_.strServer, quint16(record_.intPort));
}

void FtpDownload::closeConnections()
{
    reconnect_.cancel();
    closeControl();
    abortData();
}

void FtpDownload::closeControl()
{
    ++login_;
    sequence_.reset();
    wsFTPControl.close();
}

void FtpDownload::pause()
{
    closeConnections();
    setLoginState(0, false, false);
}

void FtpDownload::dropUnwrittenTarget()
{
    if (dl_.createdTarget && QFileInfo(record_.strSaveTo).size() == 0)
        QFile::remove(record_.strSaveTo);
}

void FtpDownload::abortData()
{
    dataWatch_.stop();
    for (auto& socket : wsFTPData)
        if (socket)
            socket->close();
    wsFTPListen.close();
}

void FtpDownload::loginLost(const QString& status, qint64 progress)
{
    closeConnections();
    if (!status.isEmpty()) {
        host_.setStatus(status);
        host_.setRowStatus(status);
    }
    if (!reconnect_.closed(progress, [this] { resume(); }))
        host_.failed(status.isEmpty() ? QStringLiteral("The server keeps closing the connection") : status);
}

void FtpDownload::startOver()
{
    reconnect_.reset();
    loginLost({}, 0);
}

bool FtpDownload::fileComplete() const
{
    return dl_.planned && dl_.receivedBytes() >= dl_.lngContentLength;
}

void FtpDownload::wsFTPControl_DataArrival()
{
    const QByteArray chunk = wsFTPControl.readAll();
    if (chunk.isEmpty())
        return;
    received(chunk);
    host_.repliesHandled();
}

void FtpDownload::received(QByteArrayView chunk)
{
    // After an overflow the login is over: nothing more is read until the next one begins.
    if (assembler_.overflowed())
        return;
    const quint64 login = login_;
    std::vector<FtpReply> replies;
    assembler_.feed(std::string_view(chunk.data(), size_t(chunk.size())), replies);
    for (const FtpReply& reply : replies) {
        if (login_ != login)
            return;
        QByteArray lines;
        for (const std::string& line : reply.lines)
            lines.append(line.data(), qsizetype(line.size())).append("\r\n");
        dl_.strFTPCode = QString::fromLatin1(lines.left(3));
        dl_.strTranscript += QString::fromUtf8(lines);
        dl_.strFTPReply = std::move(lines);
        StartLoginFTP(reply);
    }
    // Nothing after an endless reply can be read: this login ends, the next one starts clean.
    if (login_ == login && assembler_.overflowed())
        loginLost(QString::fromLatin1(platform::ftpengine::FtpReplyAssembler::overflowText), dl_.receivedBytes());
}

void FtpDownload::StartLoginFTP(const FtpReply& reply)
{
    sequence_.received(reply);
}

void FtpDownload::wsFTPControl_Close()
{
    closeControl();
    if (fileComplete())
        return;
    loginLost({}, dl_.receivedBytes());
}

// A server that refuses the connection or cannot be reached: told once, the status says it, and
// it is asked again as a dropped connection is.
void FtpDownload::wsFTPControl_Error(int number, const QString& description)
{
    closeControl();
    host_.connectionFailed(number, description);
    loginLost(description, dl_.receivedBytes());
}

void FtpDownload::wsFTPData_ConnectionRequest(int Index, PendingConnection* request)
{
    // Only the server we log in to may deliver the file; anyone else could slip in data.
    if (request->peerAddress() != wsFTPControl.peerAddress()) {
        request->reject();
        return;
    }
    wsFTPListen.close();
    if (wsFTPData[Index]->accept(*request))
        sequence_.dataOpened();
}

void FtpDownload::wsFTPData_DataArrival(int Index)
{
    if (buffer_.size() != EventSocket::readChunkSize)
        buffer_.resize(EventSocket::readChunkSize);
    const qint64 count = wsFTPData[Index]->read(buffer_.data(), EventSocket::readChunkSize);
    dataWatch_.arrived(count);
    // Nothing is written through a file that a stop, failure or completion has closed.
    if (!dl_.intFileNum[Index])
        return;
    SegmentWrite write = writeSegmentBytes(dl_, Index, buffer_.constData(), count);
    if (!write.failed()) {
        const SegmentWrite drained = drainSegmentBytes(dl_, Index, *wsFTPData[Index], drain_);
        dataWatch_.arrived(drained.written);
        write.written += drained.written;
        write.error = drained.error;
    }
    if (write.failed()) {
        host_.failed(cannotWriteText(write.error));
        return;
    }
    if (write.written > 0)
        host_.written();
}

void FtpDownload::wsFTPData_Close(int Index)
{
    wsFTPData[Index]->close();
    sequence_.dataEnded();
}

void FtpDownload::wsFTPData_Error(int Index, const QString& description)
{
    wsFTPData[Index]->close();
    host_.dataConnectionFailed(description);
    sequence_.dataEnded();
}

void FtpDownload::send(const std::string& line)
{
    const std::string_view bare = std::string_view(line).substr(0, line.size() - 2);
    dl_.strTranscript += QString::fromStdString(platform::ftpengine::maskPassword(bare)) + QStringLiteral("\r\n");
    wsFTPControl.send(QByteArrayView(line.data(), qsizetype(line.size())));
}

// A name that cannot go on a command line: a user name or password never logs in, a path
// names no file on the server.
void FtpDownload::unsendable(FtpCommand command, std::string_view)
{
    if (command == FtpCommand::Size || command == FtpCommand::Transfer) {
        pathRefused();
        return;
    }
    host_.stopCountdown();
    host_.failed(text("11047", "User ") + record_.strUserName + text("11045", " can not log in."));
}

void FtpDownload::greeted()
{
    host_.setStatus(text("11049", "Logging In..."));
    host_.setRowStatus(text("11049", "Logging In..."));
    setLoginState(220, false, dl_.blnPasvDone);
    host_.loginStarted();
}

void FtpDownload::passwordAsked()
{
    setLoginState(331, dl_.blnPortSent, dl_.blnPasvDone);
}

void FtpDownload::loggedIn()
{
    host_.setStatus(text("11050", "Connected... Setting Up Transfer!"));
    host_.setRowStatus(text("11048", "Connected"));
    host_.loggedIn();
    host_.armCountdown();
    setLoginState(230, dl_.blnPortSent, false);
    platform::ftpengine::FtpTransferRequest request;
    request.verb = "RETR";
    request.argument = decoded(record_.strFilePath);
    request.passive = UsePASV;
    request.extended = isIpv6Control(wsFTPControl.localAddress());
    request.type = "I";
    request.askSize = true;
    sequence_.transfer(std::move(request));
}

void FtpDownload::loginRefused(const FtpReply&)
{
    // Nothing will change without the user; a retry would only hide why.
    host_.stopCountdown();
    host_.failed(text("11045", " can not log in."));
    host_.setStatus(text("11047", "User ") + record_.strUserName + text("11045", " can not log in."));
}

std::optional<SocketAddress> FtpDownload::listenForData()
{
    abortData();
    const QHostAddress local = wsFTPControl.localAddress();
    const std::optional<quint16> port
        = chooseActivePort(random_, [&](quint16 candidate) { return wsFTPListen.listen(candidate, local); });
    if (!port)
        return std::nullopt;
    dl_.sngDataPort = *port;
    setLoginState(dl_.intFTPState, true, dl_.blnPasvDone);
    return socketAddress(local, *port);
}

void FtpDownload::connectData(std::uint16_t port, const std::optional<SocketAddress>&)
{
    // The data goes to the server we log in to, whatever address its reply names.
    abortData();
    dl_.sngDataPort = port;
    setLoginState(227, dl_.blnPortSent, true);
    wsFTPData[0]->connectToHost(wsFTPControl.peerAddress().toString(), port);
}

void FtpDownload::passiveRepeated(const FtpReply&)
{
    host_.refusePassive(text("11036", "FTP Server could not build PASV Mode data connection!  Try Non-PASV mode!"));
    closeControl();
}

void FtpDownload::dataConnectionFailed(const FtpReply*)
{
    failDataConnection();
}

void FtpDownload::failDataConnection()
{
    host_.setStatus(text("11043", "Could Not Establish Data Connection"));
    host_.setRowStatus(text("11043", "Could Not Establish Data Connection"));
    setLoginState(425, dl_.blnPortSent, dl_.blnPasvDone);
}

void FtpDownload::dataConnectionReady()
{
    setLoginState(200, dl_.blnPortSent, dl_.blnPasvDone);
}

// A server that refuses SIZE leaves the size to its opening reply.
void FtpDownload::sizeKnown(std::optional<std::int64_t> size)
{
    remoteSize_ = size;
}

std::optional<std::int64_t> FtpDownload::restartOffset()
{
    if (dl_.blnKeepPositions)
        dl_.lngSegPos[0] = ftpRollBack(dl_.lngSegPos[0], Rollback).position;
    // REST names the offset of the next byte written, whatever moved the position.
    const FtpRestart restart = ftpRollBack(dl_.lngSegPos[0], 1);
    dl_.lngSegStart[0] = restart.start;
    dl_.lngSegPos[0] = restart.position;
    host_.setResumeText(text("04018", "** Resume Supported **"));
    host_.setPauseEnabled(false);
    return restart.start;
}

void FtpDownload::restartAccepted()
{
    setLoginState(350, dl_.blnPortSent, dl_.blnPasvDone);
}

void FtpDownload::restartRefused(const FtpReply& reply)
{
    if (reply.code != 504)
        return;
    host_.setResumeText(text("04019", "**RESUME NOT SUPPORTED**"));
    host_.armStallTimer();
    setLoginState(504, dl_.blnPortSent, dl_.blnPasvDone);
}

// The file is ready before RETR goes out: data may come before the server's opening reply.
bool FtpDownload::readyForTransfer()
{
    // Until a size is known, nothing the server sends is cut off.
    dl_.lngSegStart[1] = remoteSize_.value_or(unknownSize);
    QString error;
    if (openSegmentFiles(dl_, record_.strSaveTo, &error))
        return true;
    host_.failed(cannotOpenText(error));
    return false;
}

void FtpDownload::transferRequested()
{
    host_.setStatus(text("13031", "Waiting For File..."));
}

void FtpDownload::transferRefused(const FtpReply& reply)
{
    if (reply.code != 550)
        return;
    setLoginState(550, dl_.blnPortSent, dl_.blnPasvDone);
    host_.setStatus(text("11042", "File Not Found"));
    host_.setRowStatus(text("11042", "File Not Found"));
    host_.stopCountdown();
    host_.fileNotFound();
}

// A path that cannot be sent (it holds CR, LF or NUL) names no file on the server.
void FtpDownload::pathRefused()
{
    host_.setStatus(text("11042", "File Not Found"));
    host_.setRowStatus(text("11042", "File Not Found"));
    host_.stopCountdown();
    host_.fileNotFound();
}

void FtpDownload::transferOpening(const FtpReply& reply)
{
    setLoginState(150, dl_.blnPortSent, dl_.blnPasvDone);
    std::optional<qint64> size = remoteSize_;
    if (!size)
        size = platform::ftpengine::sizeFromOpening(reply.text());
    // A local file longer than the remote one is no part of it: cut it and fetch from the start.
    const auto& file = dl_.intFileNum[0];
    if (size && file && file->size() > *size && file->truncate(0)) {
        dl_.lngSegStart[0] = 0;
        dl_.lngSegPos[0] = 1;
        startOver();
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
    host_.transferStarted();
    dataWatch_.start();
}

void FtpDownload::transferEnded(const FtpReply& reply, bool opened)
{
    if (reply.code == 226)
        host_.setStatus(text("11046", "Transfer Completed..."));
    if (opened)
        finishTransfer(reply.code);
}

// Short, the transfer is a drop and continues with REST.
void FtpDownload::finishTransfer(int code)
{
    dataWatch_.stop();
    const qint64 received = dl_.receivedBytes();
    if (dl_.lngContentLength == unknownSize) {
        if (code != 226) {
            loginLost({}, received);
            return;
        }
        dl_.lngContentLength = received;
        dl_.lngSegStart[1] = received;
        host_.showSize(received);
    }
    if (received >= dl_.lngContentLength)
        host_.complete();
    else
        loginLost(QStringLiteral("The server ended the transfer before the whole file came"), received);
}

} // namespace engine
