// The HTTP side of a download driven without a window: a recording host in the window's place
// and a scripted server on loopback.

#include "engine/httpdownload.h"
#include "engine/parseurl.h"
#include "shared/modsettings.h"
#include "tests/engine/httpdownloadharness.h"
#include "tests/peers/testfiles.h"
#include "tests/support/fakehttpserver.h"
#include "tests/support/wholefile.h"
#include "tests/support/testenvironment.h"

#include <QTcpServer>
#include <QTemporaryDir>

#include <memory>

namespace {

// 100,003 is odd and not a multiple of 3, so a plan of two or three segments cannot split it
// evenly.
constexpr qint64 size = 100003;
// The limit, in milliseconds, for each QTRY wait in this file.
constexpr int waitLimit = 20000;

const QByteArray& content()
{
    // Built once as a function-local static, so every reply and every comparison sees the same
    // bytes.
    static const QByteArray bytes = testFileBytes(5, 0, size);
    return bytes;
}

FakeReply correct(const FakeRequest& request)
{
    // Serves whatever range the request asks of content(). The probe's answer to this is what
    // makes the host log "asked after 206" in the segmented case.
    return FakeReply().then(fakeRangedResponse(request, content()));
}

// Records what the HTTP side reports, one line per call (written bytes are only counted).
class RecordingHost : public engine::HttpDownloadHost {
public:
    void probeConnecting() override { log << "probe connecting"; }
    void probeSent() override { log << "probe sent"; }
    void probeAnswered() override { log << "probe answered"; }
    void probeStatusUnusable(const QString& statusLine) override { log << "unusable " + statusLine; }
    void sizeKnown(qint64 bytes) override { log << "size " + QString::number(bytes); }
    std::optional<bool> askSegmented(bool partialReply) override
    {
        log << (partialReply ? "asked after 206" : "asked after 200");
        // The host's answer is the segmented field, true unless a test changes it.
        return segmented;
    }
    void planned(int segments) override { log << "planned " + QString::number(segments); }
    void transferResumed() override { log << "resumed"; }
    // Connections and writes are only counted, not logged, so the exact log order does not depend
    // on how the body was split into reads.
    void segmentConnected() override { ++connections; }
    void written(int) override { ++writes; }
    void transferComplete() override
    {
        log << "complete";
        complete = true;
    }
    void showStatus(const QString& text) override { log << "status " + text; }
    void failed(const QString& status) override
    {
        log << "failed " + status;
        failure = status;
    }
    void redirected(const QString& url) override { log << "redirected " + url; }
    void restart() override { log << "restart"; }
    void connectionFailed(int, const QString& description) override { log << "connection failed " + description; }

    // downloadsAndReportsInOrder compares this list in exact order.
    QStringList log;
    QString failure;
    bool segmented = true;
    bool complete = false;
    int connections = 0;
    int writes = 0;
};

} // namespace

class tst_HttpClient : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void downloadsAndReportsInOrder_data();
    void downloadsAndReportsInOrder();
    void wholeFileRepliesFallBackToOneConnection();
    void closedConnectionIsAskedAgain();
    void closingServerIsGivenUp();
    void bodyInPiecesArrivesWhole_data();
    void bodyInPiecesArrivesWhole();
    void statusOutsideTheTableIsReported_data();
    void statusOutsideTheTableIsReported();
    void redirectUpdatesTheRecord();
    void writeFailureFailsTheDownload();
    void resumeContinuesFromTheWritePositions();
    void proxyThatCannotBeUsedIsNamed();
    void changedFileStartsOver_data();
    void changedFileStartsOver();
    void fileChangingForEverFails();
    void endlessServersAreGivenUp_data();
    void endlessServersAreGivenUp();
    void silentOrTricklingSegmentIsAskedAgain_data();
    void silentOrTricklingSegmentIsAskedAgain();
    void probeCloseIsAskedAgain();
    void refusedProbeFailsAfterRetries();

private:
    // Points the record at url, saving into name.
    void aimAt(const QString& url, const QString& name = QStringLiteral("f.bin"));

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<DownloadRecord> record_;
    std::unique_ptr<DownloadState> dl_;
    std::unique_ptr<RecordingHost> host_;
    std::unique_ptr<engine::HttpDownload> http_;
};

void tst_HttpClient::init()
{
    useTestDownloadSettings();
    dir_ = std::make_unique<QTemporaryDir>();
    record_ = std::make_unique<DownloadRecord>();
    dl_ = std::make_unique<DownloadState>();
    host_ = std::make_unique<RecordingHost>();
    // The download keeps using the record, the state and the host, so they must outlive it. This
    // is why cleanup resets http_ first.
    http_ = std::make_unique<engine::HttpDownload>(*record_, *dl_, *host_);
}

void tst_HttpClient::cleanup()
{
    http_.reset();
    // Proxy use is a global setting, so it is switched off again after every test.
    UseProxy = false;
}

void tst_HttpClient::aimAt(const QString& url, const QString& name)
{
    record_->strURL = url;
    record_->strSaveTo = dir_->filePath(name);
    // The parsed URL is stored alongside the text. redirectUpdatesTheRecord checks that a redirect
    // rewrites its port and file name.
    record_->setParsedUrl(ParseURL(url, {}));
}

void tst_HttpClient::downloadsAndReportsInOrder_data()
{
    QTest::addColumn<int>("segments");
    QTest::newRow("one connection") << 0;
    QTest::newRow("three segments") << 3;
}

void tst_HttpClient::downloadsAndReportsInOrder()
{
    QFETCH(int, segments);
    // A count of 0 means a single connection, which the host sees as "planned 1" with no
    // segmentation question.
    engine::useSegmentCount(segments);
    FakeHttpServer server(correct);
    aimAt(server.url("f.bin"));
    http_->start({});
    QTRY_VERIFY_WITH_TIMEOUT(host_->complete, waitLimit);

    QCOMPARE(readWholeFile(record_->strSaveTo), content());
    QStringList expected{"probe connecting", "probe sent", "probe answered", "size 100003"};
    // The host is asked about segments only when segments are used; with 0 segments no question
    // appears.
    if (segments)
        expected << "asked after 206";
    expected << QStringLiteral("planned %1").arg(segments ? segments : 1) << "complete";
    QCOMPARE(host_->log, expected);
    QCOMPARE(host_->connections, segments ? segments : 1);
    QVERIFY(host_->writes >= host_->connections);
    QVERIFY(http_->onPartialReplies());
    QCOMPARE(dl_->receivedBytes(), size);
    // One probe plus one request per connection: 2 requests for a single connection, 4 for three
    // segments.
    QCOMPARE(server.requests.size(), 1 + (segments ? segments : 1));
}

void tst_HttpClient::wholeFileRepliesFallBackToOneConnection()
{
    engine::useSegmentCount(3);
    // The probe gets a range reply, but every segment request gets the whole file with 200. The
    // download first plans 3 segments, then falls back to a single connection with segment count
    // 0.
    FakeHttpServer server([](const FakeRequest& request) {
        if (request.number == 0)
            return correct(request);
        return FakeReply().then(fakeResponse("200 OK", {"Content-Length: " + QByteArray::number(size)}, content()));
    });
    aimAt(server.url("f.bin"));
    http_->start({});
    QTRY_VERIFY_WITH_TIMEOUT(host_->complete, waitLimit);
    QCOMPARE(readWholeFile(record_->strSaveTo), content());
    QVERIFY(host_->log.contains("planned 3"));
    QCOMPARE(host_->log.filter("planned").last(), QStringLiteral("planned 1"));
    QCOMPARE(dl_->bytSegCount, quint8(0));
}

void tst_HttpClient::closedConnectionIsAskedAgain()
{
    // The segment request gets a third of its bytes and a hang-up; after the pause the rest comes.
    FakeHttpServer server([](const FakeRequest& request) {
        if (request.number == 1)
            return FakeReply().then(fakeRangedResponse(request, content()).left(200 + size / 3));
        return correct(request);
    });
    aimAt(server.url("f.bin"));
    http_->start({});
    // A reconnect is scheduled for connection 0 before the missing rest is fetched.
    QTRY_VERIFY_WITH_TIMEOUT(http_->reconnectPending(0), waitLimit);
    QTRY_VERIFY_WITH_TIMEOUT(host_->complete, waitLimit);
    QCOMPARE(readWholeFile(record_->strSaveTo), content());
    // Three requests: the probe, the cut request, and one more that starts past offset 0 to fetch
    // the rest.
    QCOMPARE(server.requests.size(), 3);
    QVERIFY(server.requests[2].rangeFirst > 0);
}

void tst_HttpClient::closingServerIsGivenUp()
{
    FakeHttpServer server([](const FakeRequest& request) {
        if (request.number == 0)
            return correct(request);
        // Each request after the probe gets a 206 header claiming the whole file but no body
        // before the close, so no connection ever makes progress.
        return FakeReply().then(fakeResponse("206 Partial Content",
            {"Content-Range: bytes 0-" + QByteArray::number(size - 1) + '/' + QByteArray::number(size)}));
    });
    aimAt(server.url("f.bin"));
    Retries = 2;
    http_->start({});
    QTRY_COMPARE_WITH_TIMEOUT(host_->failure, QStringLiteral("The server keeps closing the connection"), waitLimit);
    // The probe, the first request and one more for each retry.
    QCOMPARE(server.requests.size(), 1 + 1 + Retries);
    // After giving up, nothing is left waiting to reconnect.
    QVERIFY(!http_->reconnectPending(0));
    QVERIFY(!host_->complete);
}

void tst_HttpClient::bodyInPiecesArrivesWhole_data()
{
    QTest::addColumn<int>("segments");
    QTest::addColumn<bool>("closeMidBody");
    QTest::newRow("one connection") << 0 << false;
    QTest::newRow("three segments") << 3 << false;
    QTest::newRow("one connection, closed two thirds in") << 0 << true;
    QTest::newRow("three segments, first closed two thirds in") << 3 << true;
}

// Bodies go from the kernel straight into the file: a socket that runs dry between pieces must
// wake the download again, and a close halfway is seen however it arrives.
void tst_HttpClient::bodyInPiecesArrivesWhole()
{
    QFETCH(int, segments);
    QFETCH(bool, closeMidBody);
    engine::useSegmentCount(segments);
    const QByteArray big = testFileBytes(7, 0, 3 * 1024 * 1024 + 5);
    FakeHttpServer server([&](const FakeRequest& request) {
        // The same ranged response is sent in three parts, the second and third each after a 150
        // ms delay, so the socket runs dry between them.
        const QByteArray whole = fakeRangedResponse(request, big);
        if (request.number == 0)
            return FakeReply().then(whole);
        const qsizetype third = whole.size() / 3;
        FakeReply reply;
        reply.then(whole.left(third)).then(whole.mid(third, third), 150);
        // With closeMidBody, only request 1 stops after two thirds, and the connection then
        // closes.
        if (closeMidBody && request.number == 1)
            return reply;
        return reply.then(whole.mid(2 * third), 150);
    });
    aimAt(server.url("big.bin"));
    http_->start({});
    QTRY_VERIFY_WITH_TIMEOUT(host_->complete, waitLimit);
    QVERIFY(readWholeFile(record_->strSaveTo) == big);
    QCOMPARE(dl_->receivedBytes(), qint64(big.size()));
    // For example, three segments with the close give 1 + 3 + 1 = 5 requests: the probe, one per
    // segment, and one re-request of the cut segment.
    QCOMPARE(server.requests.size(), 1 + (segments ? segments : 1) + (closeMidBody ? 1 : 0));
}

void tst_HttpClient::statusOutsideTheTableIsReported_data()
{
    QTest::addColumn<QByteArray>("status");
    for (const char* status : {"408 Request Timeout", "429 Too Many Requests", "503 Service Unavailable",
             "304 Not Modified"})
        QTest::newRow(status) << QByteArray(status);
}

void tst_HttpClient::statusOutsideTheTableIsReported()
{
    QFETCH(QByteArray, status);
    FakeHttpServer server([&](const FakeRequest&) { return FakeReply().then(fakeResponse(status, {})); });
    aimAt(server.url("f.bin"));
    http_->start({});
    // The status is reported through probeStatusUnusable with the full HTTP/1.1 status line, not
    // as a failure. The probe socket ends up closed.
    QTRY_COMPARE_WITH_TIMEOUT(host_->log.last(), "unusable HTTP/1.1 " + QString::fromLatin1(status), waitLimit);
    QVERIFY(host_->failure.isEmpty());
    QCOMPARE(http_->WSHead.state(), platform::net::SocketState::Closed);
}

void tst_HttpClient::redirectUpdatesTheRecord()
{
    FakeHttpServer origin(correct);
    FakeHttpServer redirector([&](const FakeRequest&) {
        // Every request to the redirector gets a 302 pointing at the origin's file.
        return FakeReply().then(fakeResponse("302 Found", {"Location: " + origin.url("f.bin").toUtf8()}));
    });
    aimAt(redirector.url("start"));
    http_->start({});
    QTRY_VERIFY_WITH_TIMEOUT(host_->complete, waitLimit);
    QVERIFY(host_->log.contains("redirected " + origin.url("f.bin")));
    // The record is rewritten from the Location header: the origin's port and the file name
    // "f.bin", with one redirect counted.
    QCOMPARE(record_->intPort, int(origin.port()));
    QCOMPARE(record_->strFile, QStringLiteral("f.bin"));
    QCOMPARE(dl_->intRedirects, qint16(1));
    QCOMPARE(readWholeFile(record_->strSaveTo), content());
}

void tst_HttpClient::writeFailureFailsTheDownload()
{
    // A full disk: the write fails, nothing is counted and the download fails with the reason.
    FakeHttpServer server(correct);
    aimAt(server.url("f.bin"));
    // Writes to /dev/full fail with "no space left on device", which stands in for a full disk.
    record_->strSaveTo = QStringLiteral("/dev/full");
    http_->start({});
    QTRY_VERIFY_WITH_TIMEOUT(!host_->failure.isEmpty(), waitLimit);
    QVERIFY2(host_->failure.startsWith("Cannot write to the file: "), qPrintable(host_->failure));
    QCOMPARE(dl_->receivedBytes(), qint64(0));
    // Written is never called, so a failed write is never counted as progress.
    QCOMPARE(host_->writes, 0);
    QVERIFY(!host_->complete);
}

void tst_HttpClient::resumeContinuesFromTheWritePositions()
{
    // Each segment gets half of its range before the pause; the resume asks each again from its
    // write position less the rollback, and the file comes out whole.
    engine::useSegmentCount(2);
    int segmentRequests = 0;
    FakeHttpServer server([&](const FakeRequest& request) {
        // The probe and any request after the first two segment requests are served whole. The
        // first two get their header plus the first half of their body, rounded up, and then go
        // silent.
        if (request.number == 0 || ++segmentRequests > 2)
            return correct(request);
        const QByteArray reply = fakeRangedResponse(request, content());
        const qint64 body = request.rangeLast - request.rangeFirst + 1;
        return FakeReply().then(reply.left(reply.size() - body / 2)).staySilent();
    });
    aimAt(server.url("f.bin"));
    http_->start({});
    // Waits until about half of the file has arrived; the −2 gives some leeway.
    QTRY_VERIFY_WITH_TIMEOUT(dl_->receivedBytes() >= size / 2 - 2, waitLimit);
    http_->closeConnections();
    // The write positions are copied after the connections close and before the resume changes
    // them.
    const engine::SegmentPositions paused = dl_->lngSegPos;

    http_->resume();
    QCOMPARE(host_->log.filter("resumed").size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(host_->complete, waitLimit);
    QCOMPARE(readWholeFile(record_->strSaveTo), content());
    // Five requests in all: the probe, the two cut segment requests, and the two resumed ones.
    QCOMPARE(server.requests.size(), 5);
    for (int i = 0; i < 2; ++i)
        QCOMPARE(server.requests[3 + i].rangeFirst, paused[i] - 1 - Rollback);
}

void tst_HttpClient::proxyThatCannotBeUsedIsNamed()
{
    // A port that was just free and is now closed, so a connection to it is refused.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    FakeHttpServer server(correct);
    aimAt(server.url("f.bin"));

    UseProxy = true;
    ProxyServer = QStringLiteral("127.0.0.1");
    ProxyPort = port;
    http_->start({});
    QTRY_VERIFY_WITH_TIMEOUT(!host_->failure.isEmpty(), waitLimit);
    QVERIFY2(host_->failure.startsWith(QStringLiteral("The proxy server 127.0.0.1:%1 cannot be reached: ").arg(port)),
        qPrintable(host_->failure));

    host_->failure.clear();
    // A name of only spaces counts as no proxy. The failure comes straight from start() without
    // waiting, and no request reaches the server.
    ProxyServer = QStringLiteral("  ");
    http_->start({});
    QCOMPARE(host_->failure, QStringLiteral("No proxy server is set: enter one in the settings or switch the proxy off"));
    QVERIFY(server.requests.isEmpty());
}

namespace {

// The same number of bytes as content(), other bytes: a file replaced on the server.
const QByteArray& otherContent()
{
    static const QByteArray bytes = testFileBytes(6, 0, size);
    return bytes;
}

// Inserts the header line right after the CRLF that ends the last existing header, before the
// blank line. So "…\r\nA: b\r\n\r\nbody" becomes "…\r\nA: b\r\nETag: x\r\n\r\nbody".
QByteArray withHeader(QByteArray response, const QByteArray& header)
{
    const qsizetype end = response.indexOf("\r\n\r\n");
    return response.insert(end + 2, header + "\r\n");
}

QByteArray ifRangeOf(const FakeRequest& request)
{
    // The header name is matched without regard to case; mid(9) skips the 9 characters of
    // "if-range:", and trimmed() removes the spaces and the \r.
    for (const QByteArray& line : request.head.split('\n'))
        if (line.toLower().startsWith("if-range:"))
            return line.mid(9).trimmed();
    return {};
}

} // namespace

void tst_HttpClient::changedFileStartsOver_data()
{
    QTest::addColumn<bool>("honoursIfRange");
    QTest::addColumn<int>("segments");
    // A server that honours If-Range answers the old tag with the whole new file.
    QTest::newRow("200 to If-Range, one connection") << true << 0;
    QTest::newRow("200 to If-Range, three segments") << true << 3;
    // One that ignores it sends ranges of the new file under the new tag.
    QTest::newRow("new tag in a 206") << false << 3;
}

void tst_HttpClient::changedFileStartsOver()
{
    // The probe sees version "a"; from the first segment request on the server has "b".
    QFETCH(bool, honoursIfRange);
    QFETCH(int, segments);
    engine::useSegmentCount(segments);
    QList<QByteArray> ifRanges;
    FakeHttpServer server([&](const FakeRequest& request) {
        if (request.number == 0)
            return FakeReply().then(withHeader(fakeRangedResponse(request, content()), "ETag: \"a\""));
        ifRanges << ifRangeOf(request);
        // A request is stale when it carries an If-Range tag other than the current "b"; a request
        // with no If-Range is never stale.
        const bool stale = !ifRangeOf(request).isEmpty() && ifRangeOf(request) != "\"b\"";
        // A server that honours If-Range answers a stale tag with the whole new file and 200.
        // Otherwise it serves the asked range of the new file, labelled with the new tag.
        const QByteArray reply = honoursIfRange && stale
            ? fakeResponse("200 OK", {"Content-Length: " + QByteArray::number(size)}, otherContent())
            : fakeRangedResponse(request, otherContent());
        return FakeReply().then(withHeader(reply, "ETag: \"b\""));
    });
    aimAt(server.url("f.bin"));
    http_->start({});
    QTRY_VERIFY2_WITH_TIMEOUT(host_->complete, qPrintable(host_->log.join('\n')), waitLimit);
    QVERIFY(readWholeFile(record_->strSaveTo) == otherContent());
    QVERIFY(host_->log.contains("status The file changed on the server: downloading it again from the start"));
    // Both tags must appear: the old "a" from before the new start, and "b" after it.
    QVERIFY(ifRanges.contains("\"a\""));
    QVERIFY(ifRanges.contains("\"b\""));
    QVERIFY(host_->failure.isEmpty());
}

void tst_HttpClient::fileChangingForEverFails()
{
    // Every request meets another version: a few new starts (each a probe and two segments), then
    // a status that says why.
    engine::useSegmentCount(2);
    FakeHttpServer server([&](const FakeRequest& request) {
        // The tag changes with every request number, so each reply looks like a different version
        // of the file.
        const QByteArray tag = "ETag: \"v" + QByteArray::number(request.number) + '"';
        return FakeReply().then(withHeader(fakeRangedResponse(request, content()), tag));
    });
    aimAt(server.url("f.bin"));
    http_->start({});
    QTRY_COMPARE_WITH_TIMEOUT(host_->failure, QStringLiteral("The file changed on the server since the download began"),
        waitLimit);
    QVERIFY(!host_->complete);
    // Each new start costs at most a probe and two segment requests, and there are at most 1 +
    // maxStartOvers starts.
    QVERIFY2(server.requests.size() <= (1 + 2) * (1 + engine::HttpDownload::maxStartOvers),
        qPrintable(QString::number(server.requests.size())));
}

void tst_HttpClient::endlessServersAreGivenUp_data()
{
    QTest::addColumn<QByteArray>("kind");
    // Range ignored, and a Content-Length larger than what is sent.
    QTest::newRow("200 that falls short") << QByteArray("short 200");
    // Ranges served, each ending a little before its end.
    QTest::newRow("206 that falls short") << QByteArray("short 206");
}

void tst_HttpClient::endlessServersAreGivenUp()
{
    QFETCH(QByteArray, kind);
    Retries = 2;
    FakeHttpServer server([&](const FakeRequest& request) {
        if (kind == "short 200")
            return FakeReply().then(fakeResponse("200 OK", {"Content-Length: " + QByteArray::number(size + 1000)},
                content()));
        const QByteArray reply = fakeRangedResponse(request, content());
        // The probe gets its full reply; every segment reply is cut 10 bytes short of its end.
        return FakeReply().then(request.number == 0 ? reply : reply.left(reply.size() - 10));
    });
    aimAt(server.url("f.bin"));
    http_->start({});
    QTRY_VERIFY_WITH_TIMEOUT(!host_->failure.isEmpty(), waitLimit);
    QVERIFY(!host_->complete);
    // With Retries = 2 the bound is 2 + 2 × 3 = 8 requests.
    QVERIFY2(server.requests.size() <= 2 + 2 * (Retries + 1), qPrintable(QString::number(server.requests.size())));
    QVERIFY(!http_->reconnectPending(0));
}

void tst_HttpClient::silentOrTricklingSegmentIsAskedAgain_data()
{
    QTest::addColumn<bool>("trickle");
    QTest::newRow("silent after its header") << false;
    QTest::newRow("a byte every 100 ms") << true;
}

void tst_HttpClient::silentOrTricklingSegmentIsAskedAgain()
{
    // The first segment request stops (or trickles) after its header; the read time-out closes
    // it and the request again at its position is served.
    QFETCH(bool, trickle);
    Timeout = 1;
    Retries = 2;
    FakeHttpServer server([&](const FakeRequest& request) {
        if (request.number != 1)
            return correct(request);
        const QByteArray reply = fakeRangedResponse(request, content());
        // The header plus the first 1,000 body bytes are sent, and then nothing more.
        const qsizetype header = reply.indexOf("\r\n\r\n") + 4 + 1000;
        FakeReply slow;
        slow.then(reply.left(header));
        if (trickle)
            for (int i = 0; i < 40; ++i)
                slow.then(reply.mid(header + i, 1), 100);
        // staySilent keeps the connection open but sends nothing further.
        return slow.staySilent();
    });
    aimAt(server.url("f.bin"));
    http_->start({});
    QTRY_VERIFY2_WITH_TIMEOUT(host_->complete, qPrintable(host_->log.join('\n')), waitLimit);
    QCOMPARE(readWholeFile(record_->strSaveTo), content());
    // Three requests: the probe, the stalled segment, and the repeat from its write position.
    QCOMPARE(server.requests.size(), 3);
    QVERIFY(server.requests[2].rangeFirst > 0);
}

void tst_HttpClient::probeCloseIsAskedAgain()
{
    // The probe's connection closes without an answer: said at once, and asked again.
    FakeHttpServer server([](const FakeRequest& request) {
        if (request.number == 0)
            return FakeReply();
        return correct(request);
    });
    aimAt(server.url("f.bin"));
    Retries = 1;
    http_->start({});
    QTRY_VERIFY_WITH_TIMEOUT(host_->complete, waitLimit);
    QVERIFY(host_->log.contains("status The server closed the connection without an answer"));
    QCOMPARE(readWholeFile(record_->strSaveTo), content());
}

void tst_HttpClient::refusedProbeFailsAfterRetries()
{
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    Retries = 2;
    aimAt(QStringLiteral("http://127.0.0.1:%1/f.bin").arg(port));
    http_->start({});
    // The first status shows up while retries are still going on, before the failure.
    QTRY_VERIFY_WITH_TIMEOUT(host_->log.filter("status ").size() == 1, waitLimit);
    QTRY_VERIFY_WITH_TIMEOUT(!host_->failure.isEmpty(), waitLimit);
    // The first try and one for each retry, each said at once.
    QCOMPARE(host_->log.filter("probe connecting").size(), 1 + Retries);
    QCOMPARE(host_->log.filter("status ").size(), 1 + Retries);
}

QUENMAR_TEST_MAIN(tst_HttpClient)
#include "tst_httpclient.moc"
