// The download window's HTTP side: the probe, the segment plan and the segment connections.

#include "engine/frmdownload.h"

#include "engine/httprequest.h"
#include "engine/parseurl.h"
#include "platform/ui/prompter.h"
#include "platform/ui/skinlabel.h"
#include "shared/language.h"
#include "shared/modsettings.h"
#include "shared/utilities.h"

#include <QProgressBar>
#include <QPushButton>
#include <QUrl>

#include <algorithm>
#include <chrono>

using engine::HttpHeaderReader;
using engine::HttpReply;
using engine::HttpRoute;
using platform::net::EventSocket;

namespace {

constexpr qint32 resumeAction = -1;
// A server that keeps closing is asked again after a pause, and given up after a few closes
// that brought nothing.
constexpr std::chrono::milliseconds reconnectDelay{1000};
constexpr int maxClosesWithoutProgress = 5;
constexpr int maxRedirects = 10;

QString unreadableReplyText()
{
    return QStringLiteral("The server's reply could not be read");
}

QString noSizeText()
{
    return QStringLiteral("The server did not report the file size");
}

QString chunkedText()
{
    return QStringLiteral("The server sent the file in chunked transfer coding, which is not supported");
}

} // namespace

void frmDownload::wireTransferHandlers()
{
    connect(&WSHead, &EventSocket::connected, this, &frmDownload::WSHead_Connect);
    connect(&WSHead, &EventSocket::dataArrived, this, &frmDownload::WSHead_DataArrival);
    wireTransferSocket(wsHTTP, 0);
    wireTransferSocket(wsHTTP1, 0);
    connect(&tmrUpdate, &QTimer::timeout, this, &frmDownload::tmrUpdate_Timer);
    connect(&tmrUpdate2, &QTimer::timeout, this, &frmDownload::tmrUpdate2_Timer);
    connect(&tmrTimeOut, &QTimer::timeout, this, &frmDownload::tmrTimeOut_Timer);
    connect(&tmrReconnect, &ExtraTimer::Timer, this, &frmDownload::tmrReconnect_Timer);
    connect(cmdPause, &QPushButton::clicked, this, &frmDownload::cmdPause_Click);
}

void frmDownload::wireTransferSocket(SocketArray& sockets, int i)
{
    if (!sockets[i])
        sockets[i] = std::make_unique<EventSocket>();
    EventSocket* socket = sockets[i].get();
    SocketArray* array = &sockets;
    connect(socket, &EventSocket::connected, this, [this, array, i] { wsHTTP_Connect(*array, i); });
    connect(socket, &EventSocket::dataArrived, this, [this, array, i] { wsHTTP_DataArrival(*array, i); });
    connect(socket, &EventSocket::peerClosed, this, [this, array, i] { wsHTTP_Close(*array, i); });
    connect(socket, &EventSocket::errorOccurred, this,
        [this, array, i](int number, const QString& description) { wsHTTP_Error(*array, i, number, description); });
}

frmDownload::SocketArray& frmDownload::transferSockets()
{
    return dl.http.onPartialReplies ? wsHTTP1 : wsHTTP;
}

char* frmDownload::readBuffer()
{
    if (ioBuffer_.size() != EventSocket::readChunkSize)
        ioBuffer_.resize(EventSocket::readChunkSize);
    return ioBuffer_.data();
}

void frmDownload::armCountdown()
{
    dl.intTimeLeft = Timeout;
    tmrTimeOut.start();
    lblTimer->show();
}

// --- Probe ---

void frmDownload::ConnectProbe()
{
    if (dl.http.currentUrl.isEmpty())
        dl.http.currentUrl = strURL;
    dl.http.probe.reset();
    const HttpRoute route = HttpRoute::fromSettings(strServer, intPort, strFile);
    WSHead.connectToHost(route.connectHost(), route.connectPort());
    armCountdown();
}

void frmDownload::WSHead_Connect()
{
    WSHead.send(engine::probeRequest(HttpRoute::fromSettings(strServer, intPort, strFile), dl.blnProbeFromZero));
}

void frmDownload::WSHead_DataArrival()
{
    HttpHeaderReader& reader = dl.http.probe;
    char* buffer = readBuffer();
    const qint64 count = WSHead.read(buffer, EventSocket::readChunkSize);
    if (count <= 0 || reader.state() != HttpHeaderReader::State::NeedMore)
        return;
    reader.feed(QByteArrayView(buffer, count));
    if (reader.state() == HttpHeaderReader::State::NeedMore)
        return;
    // The countdown waits for a whole reply, so a server that stops halfway through is retried.
    tmrTimeOut.stop();
    lblTimer->hide();
    WSHead.close();
    if (reader.state() == HttpHeaderReader::State::TooLarge) {
        failDownload(unreadableReplyText());
        return;
    }
    dl.strProbeReply = reader.header();
    dl.strTranscript += QStringLiteral("\r\n") + QString::fromLatin1(reader.header()) + QStringLiteral("\r\n");
    CheckHeadReply(engine::parseHttpReply(reader.header()));
}

void frmDownload::CheckHeadReply(const HttpReply& reply)
{
    if (reply.status == 0) {
        failDownload(unreadableReplyText());
        return;
    }
    const QString error = engine::GetError(reply.status);
    if (error != QLatin1String("SUCCESS")) {
        failDownload(error);
        return;
    }
    switch (reply.status) {
    case 200:
    case 206: {
        if (reply.chunked) {
            failDownload(chunkedText());
            return;
        }
        // A partial reply names the whole size in its range; its length is only the part sent.
        qint64 size = -1;
        if (reply.status == 200 && reply.contentLength)
            size = *reply.contentLength;
        else if (reply.status == 206 && reply.contentRange)
            size = reply.contentRange->total;
        if (size < 0) {
            failDownload(noSizeText());
            return;
        }
        dl.lngContentLength = size;
        lblFileSize->setText(FormatSize(double(size)));
        lblResume->setText(SetCaptionfromINI(QStringLiteral("04018"), QStringLiteral("** Resume Supported **")));
        if (lstItem) {
            lstItem->setCell(1, strSaveTo);
            lstItem->setCell(3, lblFileSize->text());
        }
        if (StopResume)
            tmrReconnect.setEnabled(true);
        if (reply.status == 200)
            Check_Create(size);
        else
            Check_Create1(size);
        break;
    }
    case 300:
    case 301:
    case 302:
    case 303:
    case 307:
    case 308:
        followRedirect(reply.location);
        return;
    case 416:
        // Asked from byte 0 already: the server will not serve this file in ranges at all.
        if (dl.blnProbeFromZero) {
            failDownload(QStringLiteral("HTTP 416 - Requested Range Not Satisfiable"));
            return;
        }
        dl.blnProbeFromZero = true;
        ConnectProbe();
        break;
    default:
        // Any other status leaves the download waiting for the user.
        break;
    }
    RefreshAll(this);
}

void frmDownload::followRedirect(const QString& location)
{
    ++dl.intRedirects;
    if (++dl.http.redirects > maxRedirects) {
        failDownload(QStringLiteral("Too many redirects"));
        return;
    }
    const QString url = engine::resolveLocation(dl.http.currentUrl, location);
    if (url.isEmpty()) {
        failDownload(unreadableReplyText());
        return;
    }
    if (QUrl(url).scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0) {
        failDownload(QStringLiteral("Redirected to an address that cannot be downloaded: ") + displayUrl(url));
        return;
    }
    const ParsedUrl parsed = ParseURL(url);
    if (!parsed.valid) {
        failDownload(parsed.error);
        return;
    }
    showURL(url);
    if (dl.intRedirects > 4) {
        RestartWithURL(url);
        return;
    }
    setParsedUrl(parsed);
    dl.http.currentUrl = url;
    ConnectProbe();
}

void frmDownload::RestartWithURL(const QString& URL)
{
    const ParsedUrl parsed = ParseURL(URL);
    if (!parsed.valid) {
        failDownload(parsed.error);
        return;
    }
    setParsedUrl(parsed);
    dl.http.currentUrl = URL;
    StartDownload();
}

// --- Plan ---

void frmDownload::Check_Create1(qint64 fSize)
{
    dl.blnProbeFromZero = false;
    dl.http.onPartialReplies = true;
    Check_Create(fSize);
}

void frmDownload::Check_Create(qint64 fSize)
{
    quint8 count = dl.bytSegCount;
    if (HTTPMODE && Segment == 1 && fSize >= SegmentSize1) {
        const QString question = dl.http.onPartialReplies
            ? SetCaptionfromINI(QStringLiteral("13022"),
                  QStringLiteral("If you use segemnted downloading, you will not be able to resume after "
                                 "stopping(you still be able to resume after pausing),Use Segemnted?!"))
            : QStringLiteral("If you use segemnted downloading,you will not be able to resume after stopping "
                             "(you still be able to resume after pausing, and more segments will cause the "
                             "program solwer),Use Segemnted?!");
        const auto answer = platform::ui::messageBox(
            question, platform::ui::Buttons::YesNo, platform::ui::Icon::Question, {}, 0, this);
        count = 0;
        if (answer == platform::ui::Answer::Yes)
            count = engine::segmentCountForSize(fSize, engine::segmentSizeSettings()).value_or(dl.bytSegCount);
    }
    if (dl.intExistAction == resumeAction || FTPMODE)
        count = 0;
    dl.bytSegCount = count;

    if (count == 0) {
        if (!dl.blnKeepPositions) {
            dl.lngSegStart.fill(0);
            dl.lngSegStart[1] = dl.lngContentLength;
            dl.lngSegPos[0] = 1;
        }
    } else {
        engine::planSegments(dl.lngContentLength, count, dl.lngSegStart, dl.lngSegPos);
    }
    ArrangeSegmentBars(engine::segmentsInPlan(count));
    if (!openTargetFile())
        return;
    if (dl.intExistAction == resumeAction)
        SetSegIndecies();
    dl.run.planned = true;
    if (HTTPMODE) {
        for (int i = 0; i < engine::segmentsInPlan(count); ++i)
            connectSegment(i);
    }
    tmrUpdate.start();
    tmrUpdate2.start();
}

bool frmDownload::openTargetFile()
{
    if (!dl.intFileNum[0]) {
        QString error;
        dl.intFileNum[0] = engine::TargetFile::open(strSaveTo, &error);
        if (!dl.intFileNum[0]) {
            failDownload(QStringLiteral("Cannot open the file: ") + error);
            return false;
        }
    }
    for (int i = 1; i < engine::segmentsInPlan(dl.bytSegCount); ++i)
        dl.intFileNum[i] = dl.intFileNum[0];
    return true;
}

void frmDownload::releaseFiles()
{
    for (auto& file : dl.intFileNum)
        file.reset();
}

void frmDownload::SetSegIndecies()
{
    if (dl.blnKeepPositions || !dl.intFileNum[0])
        return;
    const qint64 length = dl.intFileNum[0]->size();
    // Bytes past the remote end would stay behind a download that starts again from byte 0.
    if (length > dl.lngContentLength)
        dl.intFileNum[0]->truncate(dl.lngContentLength);
    dl.lngSegPos[0] = engine::resumePosition(dl.lngSegPos[0], length, dl.lngContentLength, Rollback);
}

// --- Segment connections ---

void frmDownload::connectSegment(int i)
{
    dl.http.links[i].reconnectTicket = 0;
    if (engine::segmentComplete(dl.lngSegStart, dl.lngSegPos, i))
        return;
    SocketArray& sockets = transferSockets();
    if (!sockets[i])
        wireTransferSocket(sockets, i);
    const HttpRoute route = HttpRoute::fromSettings(strServer, intPort, strFile);
    sockets[i]->connectToHost(route.connectHost(), route.connectPort());
}

void frmDownload::scheduleReconnect(int i)
{
    const quint64 ticket = ++nextTicket_;
    dl.http.links[i].reconnectTicket = ticket;
    QTimer::singleShot(reconnectDelay, this, [this, i, ticket] {
        if (dl.http.links[i].reconnectTicket == ticket)
            connectSegment(i);
    });
}

void frmDownload::wsHTTP_Connect(SocketArray& sockets, int i)
{
    if (FTPMODE || &sockets != &transferSockets())
        return;
    if (lstItem)
        lstItem->setCell(5, SetCaptionfromINI(QStringLiteral("11051"), QStringLiteral("Downloading...")));
    const engine::ByteRange range = engine::segmentRange(dl.lngSegStart, dl.lngSegPos, i, dl.blnSegResume[i]);
    if (range.isEmpty()) {
        finishSegment(i);
        return;
    }
    engine::HttpLink& link = dl.http.links[i];
    link.header.reset();
    link.requestedFirst = range.first;
    link.positionAtConnect = dl.lngSegPos[i];
    sockets[i]->send(engine::segmentRequest(
        HttpRoute::fromSettings(strServer, intPort, strFile), range.first, range.last, i));
}

void frmDownload::wsHTTP_DataArrival(SocketArray& sockets, int i)
{
    if (FTPMODE || &sockets != &transferSockets())
        return;
    char* buffer = readBuffer();
    const qint64 count = sockets[i]->read(buffer, EventSocket::readChunkSize);
    if (count <= 0)
        return;
    qint64 bodyStart = 0;
    HttpHeaderReader& header = dl.http.links[i].header;
    if (header.state() != HttpHeaderReader::State::Done) {
        bodyStart = header.feed(QByteArrayView(buffer, count));
        if (header.state() == HttpHeaderReader::State::NeedMore)
            return;
        if (header.state() == HttpHeaderReader::State::TooLarge) {
            refuseSegment(i, unreadableReplyText());
            return;
        }
        dl.strTranscript += QStringLiteral("\r\n") + QString::fromLatin1(header.header()) + QStringLiteral("\r\n");
        if (!startReceiving(i, engine::parseHttpReply(header.header())))
            return;
    }
    if (count > bodyStart)
        writeSegment(i, buffer + bodyStart, count - bodyStart);
}

bool frmDownload::startReceiving(int i, const HttpReply& reply)
{
    const engine::HttpLink& link = dl.http.links[i];
    if (reply.chunked) {
        failDownload(chunkedText());
        return false;
    }
    if (reply.status == 200) {
        // A whole file is only of use to one connection that wants it from byte 0.
        if (dl.bytSegCount == 0 && link.requestedFirst == 0) {
            dl.lngSegPos[0] = 1;
            return true;
        }
        fallBackToOneConnection();
        return false;
    }
    if (reply.status == 206) {
        if (!reply.contentRange || reply.contentRange->first != link.requestedFirst) {
            refuseSegment(i, QStringLiteral("The server sent another range than the one asked for"));
            return false;
        }
        // Parts of two versions of a file must never be joined into one.
        if (reply.contentRange->total >= 0 && reply.contentRange->total != dl.lngContentLength) {
            refuseSegment(i, QStringLiteral("The file changed on the server since the download began"));
            return false;
        }
        dl.lngSegPos[i] = link.requestedFirst + 1;
        return true;
    }
    const QString error = engine::GetError(reply.status);
    refuseSegment(i, error != QLatin1String("SUCCESS") ? error : QStringLiteral("HTTP %1").arg(reply.status));
    return false;
}

bool frmDownload::writeSegment(int i, const char* data, qint64 size)
{
    const qint64 offset = dl.lngSegPos[i] - 1;
    const qint64 wanted = std::min(size, dl.lngSegStart[i + 1] - offset);
    if (wanted > 0) {
        const std::shared_ptr<engine::TargetFile>& file = dl.intFileNum[i];
        const qint64 written = file ? file->writeAt(offset, data, wanted) : 0;
        dl.lngSegPos[i] += written;
        if (written < wanted) {
            failDownload(QStringLiteral("Cannot write to the file: ")
                + (file ? file->errorString() : QStringLiteral("it is closed")));
            return false;
        }
        Update(i);
    }
    if (HTTPMODE && engine::segmentComplete(dl.lngSegStart, dl.lngSegPos, i)) {
        finishSegment(i);
        // Complete with the last byte instead of up to a progress tick later; queued, so that
        // completion never runs inside a socket's signal.
        if (isFileDownloaded())
            QTimer::singleShot(0, this, [this] {
                if (tmrUpdate.isActive())
                    tmrUpdate_Timer();
            });
    }
    return true;
}

void frmDownload::finishSegment(int i)
{
    // Servers keep the connection open after the range; it is of no further use.
    dl.http.links[i].reconnectTicket = 0;
    if (auto& socket = transferSockets()[i])
        socket->close();
}

void frmDownload::refuseSegment(int i, const QString& status)
{
    finishSegment(i);
    dl.http.links[i].refused = true;
    lblStatus->setText(status);
    if (lstItem)
        lstItem->setCell(5, status);
}

void frmDownload::fallBackToOneConnection()
{
    for (SocketArray* sockets : {&wsHTTP, &wsHTTP1})
        for (auto& socket : *sockets)
            if (socket)
                socket->close();
    dl.http.links = {};
    dl.bytSegCount = 0;
    engine::planSegments(dl.lngContentLength, 1, dl.lngSegStart, dl.lngSegPos);
    dl.blnSegResume.fill(false);
    for (int i = 1; i < engine::maxSegments; ++i) {
        dl.intFileNum[i].reset();
        PVProgressBar[i]->hide();
    }
    dl.run.shownBars.fill(-1);
    ArrangeSegmentBars(1);
    connectSegment(0);
}

void frmDownload::wsHTTP_Close(SocketArray& sockets, int i)
{
    if (FTPMODE || &sockets != &transferSockets())
        return;
    sockets[i]->close();
    if (dl.run.failed || engine::segmentComplete(dl.lngSegStart, dl.lngSegPos, i) || isFileDownloaded())
        return;
    engine::HttpLink& link = dl.http.links[i];
    if (dl.lngSegPos[i] > link.positionAtConnect)
        link.closesWithoutProgress = 0;
    else if (++link.closesWithoutProgress >= maxClosesWithoutProgress) {
        refuseSegment(i, QStringLiteral("The server keeps closing the connection"));
        return;
    }
    dl.blnSegResume[i] = true;
    scheduleReconnect(i);
}

void frmDownload::wsHTTP_Error(SocketArray& sockets, int i, int number, const QString& description)
{
    if (FTPMODE || &sockets != &transferSockets())
        return;
    sockets[i]->close();
    platform::ui::messageBox(SetCaptionfromINI(QStringLiteral("11033"), QStringLiteral("Error was occurred."))
            + QStringLiteral("\r\n") + SetCaptionfromINI(QStringLiteral("11034"), QString())
            + QString::number(number) + QStringLiteral("\r\n") + description,
        platform::ui::Buttons::Ok, platform::ui::Icon::Warning,
        SetCaptionfromINI(QStringLiteral("11035"), QStringLiteral("Error")), 0, this);
}

void frmDownload::failDownload(const QString& status)
{
    const bool beforeTransfer = !dl.run.planned;
    dl.run.failed = true;
    CloseConnections();
    for (engine::HttpLink& link : dl.http.links)
        link.reconnectTicket = 0;
    tmrTimeOut.stop();
    lblTimer->hide();
    tmrReconnect.setEnabled(false);
    releaseFiles();
    intTransferRate = 0;
    lblStatus->setText(status);
    if (lstItem) {
        lstItem->setCell(5, status);
        if (beforeTransfer)
            lstItem->setCell(2, QStringLiteral("0 %"));
    }
    cmdPause->setEnabled(false);
    cmdStop->setEnabled(false);
    RefreshAll(this);
}
