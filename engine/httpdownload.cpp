// The probe, the segment plan and the resume state of an HTTP download.

#include "engine/httpdownload.h"

#include "engine/parseurl.h"
#include "engine/resumestate.h"
#include "engine/segmentfile.h"
#include "shared/language.h"
#include "shared/modsettings.h"

#include <QTimer>
#include <QUrl>

using platform::net::EventSocket;

namespace engine {

namespace {

constexpr qint32 overwriteAction = 0;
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
    watch.stop();
}

HttpDownload::HttpDownload(DownloadRecord& record, DownloadState& dl, HttpDownloadHost& host)
    : record_(record)
    , dl_(dl)
    , host_(host)
{
    connect(&WSHead, &EventSocket::connected, this, &HttpDownload::WSHead_Connect);
    connect(&WSHead, &EventSocket::dataArrived, this, &HttpDownload::WSHead_DataArrival);
    connect(&WSHead, &EventSocket::peerClosed, this, &HttpDownload::WSHead_Close);
    connect(&WSHead, &EventSocket::errorOccurred, this, &HttpDownload::WSHead_Error);
    wireSegment(wsHTTP, 0);
    wireSegment(wsHTTP1, 0);
    for (int i = 0; i < maxSegments; ++i)
        links_[i].watch.onStalled([this, i](TransferWatch::Verdict verdict, qint64 windowBytes) {
            segmentStalled(i, verdict, windowBytes);
        });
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
    probeReconnect_.reset();
    sinceSave_.invalidate();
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
    probeReconnect_.connected(0);
    const HttpRoute via = route();
    if (via.useProxy && via.proxyServer.trimmed().isEmpty()) {
        fail(QStringLiteral("No proxy server is set: enter one in the settings or switch the proxy off"));
        return;
    }
    host_.probeConnecting();
    WSHead.connectToHost(via.connectHost(), via.connectPort());
}

void HttpDownload::WSHead_Connect()
{
    host_.probeSent();
    WSHead.send(probeRequest(route()));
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
        fail(unreadableReplyText());
        return;
    }
    dl_.strProbeReply = probe_.header();
    dl_.strTranscript += QStringLiteral("\r\n") + QString::fromLatin1(probe_.header()) + QStringLiteral("\r\n");
    CheckHeadReply(parseHttpReply(probe_.header()));
}

void HttpDownload::WSHead_Close()
{
    WSHead.close();
    probeLost(QStringLiteral("The server closed the connection without an answer"));
}

// A proxy that cannot be reached is a setting to mend, and the status says which; a server that
// refuses or cannot be reached is told and asked again.
void HttpDownload::WSHead_Error(int, const QString& description)
{
    WSHead.close();
    const HttpRoute via = route();
    if (via.useProxy) {
        fail(QStringLiteral("The proxy server %1:%2 cannot be reached: %3")
                         .arg(via.proxyServer)
                         .arg(via.proxyPort)
                         .arg(description));
        return;
    }
    probeLost(description);
}

void HttpDownload::probeLost(const QString& status)
{
    host_.showStatus(status);
    if (!probeReconnect_.closed(0, [this] { ConnectProbe(); }))
        fail(status);
}

void HttpDownload::CheckHeadReply(const HttpReply& reply)
{
    if (reply.status == 0) {
        fail(unreadableReplyText());
        return;
    }
    const QString error = GetError(reply.status);
    if (error != QLatin1String("SUCCESS")) {
        fail(error);
        return;
    }
    switch (reply.status) {
    case 200:
    case 206: {
        if (reply.chunked) {
            fail(chunkedText());
            return;
        }
        // A partial reply names the whole size in its range; its length is only the part sent.
        qint64 size = -1;
        if (reply.status == 200 && reply.contentLength)
            size = *reply.contentLength;
        else if (reply.status == 206 && reply.contentRange)
            size = reply.contentRange->total;
        if (size < 0) {
            fail(noSizeText());
            return;
        }
        dl_.lngContentLength = size;
        dl_.validator = rangeValidator(reply);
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
        // Even "bytes=0-" cannot be served: the server will not serve this file in ranges at all.
        fail(QStringLiteral("HTTP 416 - Requested Range Not Satisfiable"));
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
        fail(QStringLiteral("Too many redirects"));
        return;
    }
    const QString url = resolveLocation(currentUrl_, location);
    if (url.isEmpty()) {
        fail(unreadableReplyText());
        return;
    }
    if (QUrl(url).scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0) {
        fail(QStringLiteral("Redirected to an address that cannot be downloaded: ") + displayUrl(url));
        return;
    }
    const ParsedUrl parsed = ParseURL(url, logins_);
    if (!parsed.valid) {
        fail(parsed.error);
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
    onPartialReplies_ = true;
    Check_Create(fSize);
}

std::optional<quint8> HttpDownload::chooseSegmentCount(qint64 fSize)
{
    if (Segment != 1 || fSize < SegmentSize1)
        return dl_.bytSegCount;
    if (!dl_.segmentedAnswer) {
        const std::optional<bool> answer = host_.askSegmented(onPartialReplies_);
        if (!answer)
            return std::nullopt;
        dl_.segmentedAnswer = answer;
    }
    if (!*dl_.segmentedAnswer)
        return quint8(0);
    return segmentCountForSize(fSize, segmentSizeSettings()).value_or(dl_.bytSegCount);
}

void HttpDownload::Check_Create(qint64 fSize)
{
    const Restored restored = dl_.intExistAction == resumeAction ? restorePlan(fSize) : Restored::NoState;
    if (restored == Restored::Plan)
        return connectPlan();
    if (restored == Restored::Failed)
        return;
    const bool startFresh = restored == Restored::Unusable;
    if (startFresh)
        dl_.intExistAction = overwriteAction;
    const std::optional<quint8> chosen = chooseSegmentCount(fSize);
    // The answer came for a download that has ended, or for a window that carries another now.
    if (!chosen)
        return;
    quint8 count = *chosen;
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
        fail(cannotOpenText(error));
        return;
    }
    // Nothing of what lay there before belongs to the plan.
    if (startFresh && !dl_.intFileNum[0]->truncate(0)) {
        fail(cannotWriteText(dl_.intFileNum[0]->errorString()));
        return;
    }
    if (dl_.intExistAction == resumeAction)
        SetSegIndecies();
    connectPlan();
}

HttpDownload::Restored HttpDownload::restorePlan(qint64 fSize)
{
    const StoredResumeState stored = loadResumeState(record_.strSaveTo);
    // No state: a file of one connection from byte 0, which resumes from its length.
    if (!stored.present)
        return Restored::NoState;
    const std::optional<ResumeState>& state = stored.state;
    const bool otherFile = state
        && (state->size != fSize
            || (!state->validator.isEmpty() && !dl_.validator.isEmpty() && state->validator != dl_.validator));
    if (!state || otherFile)
        return Restored::Unusable;
    QString error;
    dl_.bytSegCount = state->segmentCount;
    if (!openSegmentFiles(dl_, record_.strSaveTo, &error)) {
        fail(cannotOpenText(error));
        return Restored::Failed;
    }
    const qint64 length = dl_.intFileNum[0]->size();
    if (!state->coveredBy(length)) {
        dl_.bytSegCount = 0;
        return Restored::Unusable;
    }
    // Bytes past the remote end would stay behind the last segment.
    if (length > fSize)
        dl_.intFileNum[0]->truncate(fSize);
    dl_.lngSegStart = state->starts;
    dl_.lngSegPos = state->positions;
    dl_.blnSegResume.fill(true);
    dl_.segmentedAnswer = state->segmentCount != 0;
    for (int i = 0; i < segmentsInPlan(dl_.bytSegCount); ++i)
        if (!segmentComplete(dl_.lngSegStart, dl_.lngSegPos, i))
            dl_.lngSegPos[i] = rolledBackPosition(dl_.lngSegPos[i], dl_.lngSegStart[i], Rollback);
    return Restored::Plan;
}

void HttpDownload::connectPlan()
{
    if (!dl_.intFileNum[0])
        return;
    dl_.planned = true;
    // Before the first byte is written: a download of several segments is never left without
    // the plan that says where its holes are.
    checkpoint(true);
    host_.planned(segmentsInPlan(dl_.bytSegCount));
    for (int i = 0; i < segmentsInPlan(dl_.bytSegCount); ++i)
        connectSegment(i);
    completeWhenWhole();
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
        fail(cannotOpenText(error));
        return;
    }
    host_.transferResumed();
    for (int i = 0; i < segmentsInPlan(dl_.bytSegCount); ++i) {
        if (segmentComplete(dl_.lngSegStart, dl_.lngSegPos, i))
            continue;
        dl_.lngSegPos[i] = rolledBackPosition(dl_.lngSegPos[i], dl_.lngSegStart[i], Rollback);
        dl_.blnSegResume[i] = true;
        connectSegment(i);
    }
}

void HttpDownload::closeConnections()
{
    // A probe reply arriving after a stop would start the transfer again; so would a segment
    // reconnect still waiting for its delay.
    WSHead.close();
    probeReconnect_.cancel();
    for (Link& link : links_) {
        link.reconnect.cancel();
        link.watch.stop();
    }
    for (SocketArray* sockets : {&wsHTTP, &wsHTTP1})
        for (auto& socket : *sockets)
            if (socket)
                socket->close();
    checkpoint(true);
}

void HttpDownload::checkpoint(bool force)
{
    // A device or a pipe has no holes to remember.
    const auto& file = dl_.intFileNum[0];
    if (!dl_.planned || !file || !file->isRegular() || dl_.receivedBytes() >= dl_.lngContentLength)
        return;
    if (!force && sinceSave_.isValid() && sinceSave_.elapsed() < checkpointIntervalMs)
        return;
    ResumeState state;
    state.size = dl_.lngContentLength;
    state.validator = dl_.validator;
    state.segmentCount = dl_.bytSegCount;
    state.starts = dl_.lngSegStart;
    state.positions = dl_.lngSegPos;
    // The state never names bytes that a power loss could still take from the file. While bytes
    // arrive the flush runs in the background; at a plan, pause or stop it is done here, after
    // any background write, so the last state written is the newest.
    if (!force) {
        if (checkpoints_.saveInBackground(*file, record_.strSaveTo, std::move(state)))
            sinceSave_.start();
        return;
    }
    sinceSave_.start();
    checkpoints_.wait();
    file->sync();
    saveResumeState(record_.strSaveTo, state);
}

void HttpDownload::startOver()
{
    if (++dl_.startOvers > maxStartOvers) {
        fail(QStringLiteral("The file changed on the server since the download began"));
        return;
    }
    // Nothing written so far belongs to the file as it is now.
    dl_.planned = false;
    closeConnections();
    for (Link& link : links_)
        link.reset();
    checkpoints_.wait();
    removeResumeState(record_.strSaveTo);
    if (const auto& file = dl_.intFileNum[0]; file && !file->truncate(0)) {
        fail(cannotWriteText(file->errorString()));
        return;
    }
    dl_.intExistAction = overwriteAction;
    dl_.blnKeepPositions = false;
    dl_.blnSegResume.fill(false);
    dl_.lngSegStart.fill(0);
    dl_.lngSegPos.fill(0);
    host_.showStatus(QStringLiteral("The file changed on the server: downloading it again from the start"));
    ConnectProbe();
}

void HttpDownload::fail(const QString& status)
{
    closeConnections();
    host_.failed(status);
}

void HttpDownload::completeWhenWhole()
{
    // Queued, so that completion never runs inside a socket's event.
    if (dl_.planned && dl_.receivedBytes() >= dl_.lngContentLength)
        QTimer::singleShot(0, this, [this] {
            if (dl_.planned && dl_.receivedBytes() >= dl_.lngContentLength)
                host_.transferComplete();
        });
}

char* HttpDownload::readBuffer()
{
    if (buffer_.size() != EventSocket::readChunkSize)
        buffer_.resize(EventSocket::readChunkSize);
    return buffer_.data();
}

} // namespace engine
