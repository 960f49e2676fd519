// The probe and the segment plan of an HTTP download.

#include "engine/httpdownload.h"

#include "engine/parseurl.h"
#include "engine/segmentfile.h"
#include "shared/language.h"
#include "shared/modsettings.h"

#include <QUrl>

using platform::net::EventSocket;

namespace engine {

namespace {

constexpr qint32 resumeAction = -1;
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

void HttpDownload::Link::reset()
{
    header.reset();
    requestedFirst = 0;
    reconnect.reset();
    refused = false;
}

HttpDownload::HttpDownload(DownloadRecord& record, DownloadState& dl, HttpDownloadHost& host)
    : record_(record)
    , dl_(dl)
    , host_(host)
{
    connect(&WSHead, &EventSocket::connected, this, &HttpDownload::WSHead_Connect);
    connect(&WSHead, &EventSocket::dataArrived, this, &HttpDownload::WSHead_DataArrival);
    connect(&WSHead, &EventSocket::errorOccurred, this, &HttpDownload::WSHead_Error);
    wireSegment(wsHTTP, 0);
    wireSegment(wsHTTP1, 0);
}

HttpDownload::~HttpDownload() = default;

void HttpDownload::forget()
{
    closeConnections();
    probe_.reset();
    currentUrl_.clear();
    redirects_ = 0;
    onPartialReplies_ = false;
    for (Link& link : links_)
        link.reset();
}

HttpRoute HttpDownload::route() const
{
    return HttpRoute::fromSettings(record_.strServer, record_.intPort, record_.strFile);
}

void HttpDownload::start(std::vector<SavedLogin> logins)
{
    logins_ = std::move(logins);
    if (currentUrl_.isEmpty())
        currentUrl_ = record_.strURL;
    ConnectProbe();
}

void HttpDownload::ConnectProbe()
{
    probe_.reset();
    const HttpRoute via = route();
    if (via.useProxy && via.proxyServer.trimmed().isEmpty()) {
        host_.failed(QStringLiteral("No proxy server is set: enter one in the settings or switch the proxy off"));
        return;
    }
    host_.probeConnecting();
    WSHead.connectToHost(via.connectHost(), via.connectPort());
}

void HttpDownload::WSHead_Connect()
{
    host_.probeSent();
    WSHead.send(probeRequest(route(), dl_.blnProbeFromZero));
}

void HttpDownload::WSHead_DataArrival()
{
    char* buffer = readBuffer();
    const qint64 count = WSHead.read(buffer, EventSocket::readChunkSize);
    if (count <= 0 || probe_.state() != HttpHeaderReader::State::NeedMore)
        return;
    probe_.feed(QByteArrayView(buffer, count));
    if (probe_.state() == HttpHeaderReader::State::NeedMore)
        return;
    // The countdown waits for a whole reply, so a server that stops halfway through is retried.
    host_.probeAnswered();
    WSHead.close();
    if (probe_.state() == HttpHeaderReader::State::TooLarge) {
        host_.failed(unreadableReplyText());
        return;
    }
    dl_.strProbeReply = probe_.header();
    dl_.strTranscript += QStringLiteral("\r\n") + QString::fromLatin1(probe_.header()) + QStringLiteral("\r\n");
    CheckHeadReply(parseHttpReply(probe_.header()));
}

// Without a proxy the countdown catches a server that cannot be reached; a proxy that cannot be
// reached is a setting to mend, and the status says which.
void HttpDownload::WSHead_Error(int, const QString& description)
{
    const HttpRoute via = route();
    if (!via.useProxy)
        return;
    WSHead.close();
    host_.failed(QStringLiteral("The proxy server %1:%2 cannot be reached: %3")
                     .arg(via.proxyServer)
                     .arg(via.proxyPort)
                     .arg(description));
}

void HttpDownload::CheckHeadReply(const HttpReply& reply)
{
    if (reply.status == 0) {
        host_.failed(unreadableReplyText());
        return;
    }
    const QString error = GetError(reply.status);
    if (error != QLatin1String("SUCCESS")) {
        host_.failed(error);
        return;
    }
    switch (reply.status) {
    case 200:
    case 206: {
        if (reply.chunked) {
            host_.failed(chunkedText());
            return;
        }
        // A partial reply names the whole size in its range; its length is only the part sent.
        qint64 size = -1;
        if (reply.status == 200 && reply.contentLength)
            size = *reply.contentLength;
        else if (reply.status == 206 && reply.contentRange)
            size = reply.contentRange->total;
        if (size < 0) {
            host_.failed(noSizeText());
            return;
        }
        dl_.lngContentLength = size;
        host_.sizeKnown(size);
        if (reply.status == 200)
            Check_Create(size);
        else
            Check_Create1(size);
        return;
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
        if (dl_.blnProbeFromZero) {
            host_.failed(QStringLiteral("HTTP 416 - Requested Range Not Satisfiable"));
            return;
        }
        dl_.blnProbeFromZero = true;
        ConnectProbe();
        return;
    default:
        host_.probeStatusUnusable(reply.statusLine);
        return;
    }
}

void HttpDownload::followRedirect(const QString& location)
{
    ++dl_.intRedirects;
    if (++redirects_ > maxRedirects) {
        host_.failed(QStringLiteral("Too many redirects"));
        return;
    }
    const QString url = resolveLocation(currentUrl_, location);
    if (url.isEmpty()) {
        host_.failed(unreadableReplyText());
        return;
    }
    if (QUrl(url).scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0) {
        host_.failed(QStringLiteral("Redirected to an address that cannot be downloaded: ") + displayUrl(url));
        return;
    }
    const ParsedUrl parsed = ParseURL(url, logins_);
    if (!parsed.valid) {
        host_.failed(parsed.error);
        return;
    }
    record_.setParsedUrl(parsed);
    currentUrl_ = url;
    host_.redirected(url);
    if (dl_.intRedirects > 4)
        host_.restart();
    else
        ConnectProbe();
}

void HttpDownload::Check_Create1(qint64 fSize)
{
    dl_.blnProbeFromZero = false;
    onPartialReplies_ = true;
    Check_Create(fSize);
}

void HttpDownload::Check_Create(qint64 fSize)
{
    quint8 count = dl_.bytSegCount;
    if (Segment == 1 && fSize >= SegmentSize1) {
        count = 0;
        if (host_.askSegmented(onPartialReplies_))
            count = segmentCountForSize(fSize, segmentSizeSettings()).value_or(dl_.bytSegCount);
    }
    if (dl_.intExistAction == resumeAction)
        count = 0;
    dl_.bytSegCount = count;

    if (count == 0) {
        if (!dl_.blnKeepPositions) {
            dl_.lngSegStart.fill(0);
            dl_.lngSegStart[1] = dl_.lngContentLength;
            dl_.lngSegPos[0] = 1;
        }
    } else {
        planSegments(dl_.lngContentLength, count, dl_.lngSegStart, dl_.lngSegPos);
    }
    QString error;
    if (!openSegmentFiles(dl_, record_.strSaveTo, &error)) {
        host_.failed(cannotOpenText(error));
        return;
    }
    if (dl_.intExistAction == resumeAction)
        SetSegIndecies();
    dl_.planned = true;
    host_.planned(segmentsInPlan(count));
    for (int i = 0; i < segmentsInPlan(count); ++i)
        connectSegment(i);
}

void HttpDownload::SetSegIndecies()
{
    if (dl_.blnKeepPositions || !dl_.intFileNum[0])
        return;
    const qint64 length = dl_.intFileNum[0]->size();
    // Bytes past the remote end would stay behind a download that starts again from byte 0.
    if (length > dl_.lngContentLength)
        dl_.intFileNum[0]->truncate(dl_.lngContentLength);
    dl_.lngSegPos[0] = resumePosition(dl_.lngSegPos[0], length, dl_.lngContentLength, Rollback);
}

void HttpDownload::resume()
{
    // Paused before the probe was answered: ask again.
    if (!dl_.planned) {
        ConnectProbe();
        return;
    }
    // After a stop the file is closed; it is opened again as it is.
    QString error;
    if (!openSegmentFiles(dl_, record_.strSaveTo, &error)) {
        host_.failed(cannotOpenText(error));
        return;
    }
    host_.transferResumed();
    for (int i = 0; i < segmentsInPlan(dl_.bytSegCount); ++i) {
        if (segmentComplete(dl_.lngSegStart, dl_.lngSegPos, i))
            continue;
        dl_.lngSegPos[i] = rolledBackPosition(dl_.lngSegPos[i], dl_.lngSegStart[i], Rollback);
        dl_.blnSegResume[i] = true;
        links_[i].reset();
        connectSegment(i);
    }
}

void HttpDownload::closeConnections()
{
    // A probe reply arriving after a stop would start the transfer again; so would a segment
    // reconnect still waiting for its delay.
    WSHead.close();
    for (Link& link : links_)
        link.reconnect.cancel();
    for (SocketArray* sockets : {&wsHTTP, &wsHTTP1})
        for (auto& socket : *sockets)
            if (socket)
                socket->close();
}

bool HttpDownload::segmentRefused() const
{
    for (const Link& link : links_)
        if (link.refused)
            return true;
    return false;
}

char* HttpDownload::readBuffer()
{
    if (buffer_.size() != EventSocket::readChunkSize)
        buffer_.resize(EventSocket::readChunkSize);
    return buffer_.data();
}

} // namespace engine
