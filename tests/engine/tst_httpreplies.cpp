// Downloads from a scripted server: replies that are split, merged, wrong, refused, redirected,
// silent, stalled or dropped; and what completion leaves behind.

#include "engine/httpdownload.h"
#include "platform/ui/scriptedprompts.h"
#include "platform/ui/skinlabel.h"
#include "tests/support/downloadtesthelpers.h"
#include "tests/support/fakehttpserver.h"
#include "tests/engine/httpdownloadharness.h"
#include "tests/peers/testfiles.h"
#include "tests/support/testenvironment.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

using platform::ui::Answer;
using platform::ui::ScriptedPrompts;

// A QtTest case run against a scripted server: each private slot is one test function, each slot
// ending in _data fills the rows that QtTest feeds to the test of the same name, and every test
// builds its own server script, starts a download through the harness and then checks the window,
// the front-end row, the written file and the requests the server received.
class tst_HttpReplies : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this before every test function and every data row, so each one starts with a
    // harness of its own.
    void init();
    void cleanup();

    // Supplies one row per reply style; the test reads its kind and segment count with QFETCH.
    void oddButValidReplies_data();
    void oddButValidReplies();
    void refusedReplies_data();
    void refusedReplies();
    void closingServerGivenUp();
    void errorStatuses_data();
    void errorStatuses();
    void redirectChainFollowed();
    void redirectLoopStopped();
    void redirectToHttpsRefused();
    void statusOutsideTheTableIsRetried();
    void statusOutsideTheTableFailsWhenRetriesRunOut();
    void silentPeerRetried();
    void retriesRunOut();
    void pauseDuringProbe();
    void stallPausesAndResumes();
    void stallCheckKeepsItsOwnSample();
    void emptyFileCompletes();
    void completionCountsAndAnnounces();
    void completionClosesWindow();
    void completionRestoresAMinimisedWindow();
    void endingCancelsPendingReconnect_data();
    void endingCancelsPendingReconnect();
    void windowTakenDuringCompletionMessage();
    void completionDuringStopQuestion();
    void noTimerOutlivesTheDownload_data();
    void noTimerOutlivesTheDownload();

private:
    // Created in init() and released in cleanup(), so no window or front-end row from one test is
    // seen by the next.
    std::unique_ptr<HttpDownloadHarness> h_;
};

namespace {

// Odd, so no segment count used here divides it evenly: with 3 segments each share is 100002 bytes
// and one byte is left over.
constexpr qint64 size = 300007;
// Milliseconds, passed to every QTRY_*_WITH_TIMEOUT wait in these tests.
constexpr int waitLimit = 20000;

const QByteArray& content()
{
    // A function-local static is built once, on the first call, and every later call returns the
    // same bytes, so the server's replies and the expected hash always agree.
    static const QByteArray bytes = testFileBytes(3, 0, size);
    return bytes;
}

// Hex SHA-256 of an in-memory buffer; the tests compare it with sha256OfFile() of the downloaded
// file.
QByteArray sha(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// A correct server for content.
FakeReply correct(const FakeRequest& request)
{
    // Answers whatever range the request asks for from content(), so the probe and every segment
    // get a well-formed reply.
    return FakeReply().then(fakeRangedResponse(request, content()));
}

// Builds only the head of a 206 reply; callers append the body. Example: header206(5, 10) gives
// "Content-Range: bytes 5-10/300007" and "Content-Length: 6".
QByteArray header206(qint64 first, qint64 last, bool lowerCase = false)
{
    const QByteArray range = "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/'
        + QByteArray::number(size);
    const QByteArray length = QByteArray::number(last - first + 1);
    // The lower-case form also drops the blank after "content-length:", so header matching must
    // ignore both case and spacing.
    return lowerCase ? fakeResponse("206 Partial Content", {"content-range: " + range, "content-length:" + length})
                     : fakeResponse("206 Partial Content", {"Content-Range: " + range, "Content-Length: " + length});
}

// A negative rangeLast is taken as running to the end of the file; for a request of "bytes=0-"
// this gives 300006.
qint64 lastOf(const FakeRequest& request)
{
    return request.rangeLast < 0 ? size - 1 : request.rangeLast;
}

// Clamps a negative rangeFirst to 0, so a request without a usable start is served from the file's
// first byte.
qint64 firstOf(const FakeRequest& request)
{
    return std::max<qint64>(request.rangeFirst, 0);
}

// Each value is one unusual but correct way of serving the same file; all of them must still end
// in a file identical to content().
enum class Odd { OneByteHeaders, MergedHeaderAndBody, LowerCaseHeaders, WholeFileToRanges, MoreThanAsked, DropInEverySegment };

// The kind is captured by value because the returned script is stored by the server and called
// long after oddScript has returned.
FakeHttpServer::Script oddScript(Odd kind)
{
    return [kind](const FakeRequest& request) {
        // The probe is answered correctly, apart from the header style under test.
        const qint64 first = firstOf(request);
        const qint64 last = lastOf(request);
        // The exact slice asked for; for the probe this is the whole file.
        const QByteArray body = content().mid(first, last - first + 1);
        switch (kind) {
        case Odd::OneByteHeaders:
            // Only the head is split into single-byte writes, so the reader has to assemble a head
            // that arrives across many reads.
            return FakeReply::byteByByte(header206(first, last)).then(body);
        case Odd::MergedHeaderAndBody:
            // Head and body go out in one write, so the first body bytes arrive in the same read
            // as the head.
            return FakeReply().then(header206(first, last) + body);
        case Odd::LowerCaseHeaders:
            return FakeReply().then(header206(first, last, true)).then(body);
        case Odd::WholeFileToRanges:
            // Every request, segments included, gets the whole file with 200; the checks on
            // received bytes and file size then show that no byte was counted or written twice.
            return FakeReply().then(fakeResponse("200 OK", {"Content-Length: " + QByteArray::number(size)}, content()));
        case Odd::MoreThanAsked:
            // Everything from the first byte asked to the end of the file.
            return FakeReply().then(header206(first, last) + content().mid(first));
        case Odd::DropInEverySegment:
            // The first request for each range gets a third of it, then the server hangs up.
            if (request.number >= 1 && request.number <= 3 && request.head.contains("Yalt Segment"))
                return FakeReply().then(header206(first, last) + body.left(body.size() / 3));
            // Requests 1 to 3 are the first try of each of the three segments (the probe is number
            // 0); a retry, or anything else, gets a full reply. Example: a 100002-byte segment
            // first gets 33334 bytes and a hang-up.
            return FakeReply().then(header206(first, last)).then(body);
        }
        // Reached only for a value outside the enumeration; the switch returns for every named
        // one.
        return FakeReply();
    };
}

// Answers every message box through handler, which may let events run first as the modal box's
// own event loop would.
class PromptHandler : public ScriptedPrompts {
public:
    // The handler decides every answer and may run the event loop before returning, as a real
    // modal box would.
    explicit PromptHandler(std::function<Answer(const QString& text)> handler)
        : handler_(std::move(handler))
    {
    }

private:
    // Only the message text is passed on; whatever the handler returns is what the code that
    // raised the box receives.
    Answer onMessageBox(Asked asked) override { return handler_(asked.text); }
    std::function<Answer(const QString&)> handler_;
};

} // namespace

void tst_HttpReplies::init()
{
    h_ = std::make_unique<HttpDownloadHarness>();
}

// Destroying the harness here also tears down its window before the next test builds a new one.
void tst_HttpReplies::cleanup()
{
    h_.reset();
}

void tst_HttpReplies::oddButValidReplies_data()
{
    QTest::addColumn<Odd>("kind");
    QTest::addColumn<int>("segments");
    QTest::newRow("header one byte per write") << Odd::OneByteHeaders << 3;
    QTest::newRow("header and body in one write") << Odd::MergedHeaderAndBody << 3;
    QTest::newRow("lower-case names, no blank after colon") << Odd::LowerCaseHeaders << 2;
    QTest::newRow("200 to ranged requests") << Odd::WholeFileToRanges << 3;
    QTest::newRow("more bytes than asked") << Odd::MoreThanAsked << 4;
    // Three segments, so the drop script's requests 1 to 3 are exactly the first try of each
    // segment.
    QTest::newRow("drop in every segment") << Odd::DropInEverySegment << 3;
}

void tst_HttpReplies::oddButValidReplies()
{
    QFETCH(Odd, kind);
    QFETCH(int, segments);
    FakeHttpServer server(oddScript(kind));
    HttpDownloadHarness::useSegments(segments);
    ScriptedPrompts prompts;
    // Queues Yes for the question a segmented plan raises, so the segment count set above is
    // actually used.
    prompts.answer(Answer::Yes);
    frmDownload& window = h_->start(server.url("f.bin"), h_->path("f.bin"));
    QTRY_VERIFY_WITH_TIMEOUT(h_->completed(), waitLimit);
    QCOMPARE(sha256OfFile(h_->path("f.bin")), sha(content()));
    // The size comes from the probe's reply and must be the full file whatever style the reply
    // used.
    QCOMPARE(window.dl.lngContentLength, size);
    // No segment wrote past its end.
    QCOMPARE(window.intRecievedBytes, size);
    // A file longer than size would mean a segment wrote past its own end.
    QCOMPARE(QFile(h_->path("f.bin")).size(), size);
    if (kind == Odd::DropInEverySegment) {
        // Every segment asked again from where it stopped, and no finished range twice.
        QCOMPARE(server.requests.size(), 1 + 2 * segments);
        // Segment starts are multiples of the share (0, 100002 and 200004 for three segments);
        // each retry starts inside its segment, after the part already received, so none is a
        // multiple. With 3 segments the count is 1 probe + 3 cut tries + 3 retries = 7.
        for (const FakeRequest& request : server.requests.mid(1 + segments))
            QVERIFY(request.rangeFirst % (size / segments) != 0);
    }
}

// Each row pairs the reply given to the first segment request with the status text that reply must
// produce.
void tst_HttpReplies::refusedReplies_data()
{
    QTest::addColumn<QByteArray>("segmentReply");
    QTest::addColumn<QString>("status");
    // Well-formed, but for bytes 5-10 while the segment asked for a range starting at 0.
    QTest::newRow("wrong Content-Range") << header206(5, 10) + "xxxxxx"
                                         << "The server sent another range than the one asked for";
    // A chunked body must be refused outright, not stored with its chunk-size lines mixed into the
    // file.
    QTest::newRow("chunked") << fakeResponse("206 Partial Content",
        {"Content-Range: bytes 0-9/300007", "Transfer-Encoding: chunked"}, "a\r\n0123456789\r\n0\r\n\r\n")
                             << "The server sent the file in chunked transfer coding, which is not supported";
    QTest::newRow("404 to a segment") << fakeResponse("404 Not Found", {"Content-Length: 0"})
                                      << "HTTP 404-Object Not Found";
}

void tst_HttpReplies::refusedReplies()
{
    QFETCH(QByteArray, segmentReply);
    QFETCH(QString, status);
    FakeHttpServer server([&](const FakeRequest& request) {
        // The probe gets only a 206 head for the whole file, which gives the size; every later
        // request gets the row's reply.
        if (request.number == 0)
            return FakeReply().then(header206(0, size - 1)).staySilent();
        return FakeReply().then(segmentReply).staySilent();
    });
    frmDownload& window = h_->start(server.url("f.bin"), h_->path("f.bin"));
    QTRY_COMPARE_WITH_TIMEOUT(window.lblStatus->text(), status, waitLimit);
    QCOMPARE(h_->row().cell(engine::Column::Status), status);
    QCOMPARE(window.phase(), engine::DownloadPhase::Failed);
    // Both the counter and the file stay at zero, so none of a refused body reaches disk.
    QCOMPARE(window.GetReceivedBytes(), qint64(0));   // nothing of a refused reply is written
    QCOMPARE(QFile(h_->path("f.bin")).size(), qint64(0));
    QTest::qWait(300);
    // The probe plus one segment request: a refused reply ends the download without a retry.
    QCOMPARE(server.requests.size(), 2);   // and it is not asked again by itself
}

void tst_HttpReplies::closingServerGivenUp()
{
    // Every segment request gets a header and a hang-up: asked again after a pause each time,
    // and given up after `Retries` more closes that brought nothing.
    FakeHttpServer server([](const FakeRequest& request) {
        if (request.number == 0)
            return correct(request);
        // A head for the whole file and no body: each connection closes having brought no bytes,
        // which is what counts toward giving up.
        return FakeReply().then(header206(0, size - 1));
    });
    // Four more tries after the first: 1 probe + 5 segment requests, as checked below.
    Retries = 4;
    frmDownload& window = h_->start(server.url("f.bin"), h_->path("f.bin"));
    QElapsedTimer clock;
    clock.start();
    QTRY_COMPARE_WITH_TIMEOUT(window.lblStatus->text(), QStringLiteral("The server keeps closing the connection"),
        waitLimit);
    QCOMPARE(server.requests.size(), 1 + 5);
    // Five tries have four gaps between them; at about a second each, the whole run takes at least
    // 3.5 seconds.
    QVERIFY(clock.elapsed() >= 3500);   // four pauses of about a second between the five tries
    QCOMPARE(h_->row().cell(engine::Column::Status), window.lblStatus->text());
}

// statusLine and sizeHeader shape the probe's reply, and text is the status both the label and the
// row must show.
void tst_HttpReplies::errorStatuses_data()
{
    QTest::addColumn<QByteArray>("statusLine");
    QTest::addColumn<QByteArray>("sizeHeader");
    QTest::addColumn<QString>("text");
    const QString noSize = QStringLiteral("The server did not report the file size");
    // An empty statusLine in a row makes the server send a line that is not HTTP at all.
    QTest::newRow("404") << QByteArray("404 Not Found") << QByteArray() << "HTTP 404-Object Not Found";
    QTest::newRow("407") << QByteArray("407 Proxy Authentication Required") << QByteArray()
                         << "HTTP 407 - Proxy Authentication Required";
    QTest::newRow("500") << QByteArray("500 Internal Server Error") << QByteArray()
                         << "HTTP Error 500-Server Error - The server failed to fulfill an apparently valid request";
    QTest::newRow("200 without size") << QByteArray("200 OK") << QByteArray() << noSize;
    // The length of a partial reply is only the part sent, never the file's size.
    QTest::newRow("206 without range") << QByteArray("206 Partial Content") << QByteArray("Content-Length: 6")
                                       << noSize;
    // A total of "*" gives no size, just as a missing Content-Range does.
    QTest::newRow("206 with unknown total") << QByteArray("206 Partial Content")
                                            << QByteArray("Content-Range: bytes 0-5/*\r\nContent-Length: 6") << noSize;
    QTest::newRow("not HTTP") << QByteArray() << QByteArray() << "The server's reply could not be read";
}

void tst_HttpReplies::errorStatuses()
{
    QFETCH(QByteArray, statusLine);
    QFETCH(QByteArray, sizeHeader);
    QFETCH(QString, text);
    // Content-Type is always sent, so the missing size, not a missing header list, decides the
    // rows that expect noSize.
    QList<QByteArray> headers{"Content-Type: text/html"};
    if (!sizeHeader.isEmpty())
        headers << sizeHeader;
    FakeHttpServer server([&](const FakeRequest&) {
        // Every request gets the same reply, so any request after the probe would also fail the
        // same way.
        return FakeReply()
            .then(statusLine.isEmpty() ? QByteArray("garbage\r\n\r\n") : fakeResponse(statusLine, headers, "<html>"))
            .staySilent();
    });
    frmDownload& window = h_->start(server.url("f.bin"), h_->path("f.bin"));
    QTRY_COMPARE_WITH_TIMEOUT(window.lblStatus->text(), text, waitLimit);
    QCOMPARE(h_->row().cell(engine::Column::Status), text);
    QCOMPARE(h_->row().cell(engine::Column::Percent), QStringLiteral("0 %"));
    // Failed: not running, so its row can be downloaded again; Stop only closes the window.
    QCOMPARE(window.phase(), engine::DownloadPhase::Failed);
    QVERIFY(!window.isDownloadRunning());
    QVERIFY(!window.cmdPause->isEnabled());
    QVERIFY(window.cmdStop->isEnabled());
    QCOMPARE(window.cmdStop->text(), window.strCapClose);
    // No countdown is left running that could restart a failed download.
    QVERIFY(!window.tmrTimeOut.isActive());
    QCOMPARE(window.http().WSHead.state(), platform::net::SocketState::Closed);
    QVERIFY(!h_->completed());
}

void tst_HttpReplies::redirectChainFollowed()
{
    FakeHttpServer origin(correct);
    FakeHttpServer redirector([&](const FakeRequest& request) {
        // A relative Location resolved against /a/start gives /a/next, which the checks below
        // require.
        if (request.target == "/a/start")
            return FakeReply().then(fakeResponse("302 Found", {"Location: next"}));   // relative
        if (request.target == "/a/next")
            return FakeReply().then(fakeResponse("301 Moved", {"Location: /b/last"}));
        // The last hop is absolute and points at another server, so the download ends on the
        // origin's host and port.
        return FakeReply().then(fakeResponse("307 Temporary", {"Location: " + origin.url("f.bin").toUtf8()}));
    });
    frmDownload& window = h_->start(redirector.url("a/start"), h_->path("f.bin"));
    QTRY_VERIFY_WITH_TIMEOUT(h_->completed(), waitLimit);
    QCOMPARE(sha256OfFile(h_->path("f.bin")), sha(content()));
    // Start, next and last; the file itself is then fetched from origin.
    QCOMPARE(redirector.requests.size(), 3);
    QCOMPARE(redirector.requests[1].target, QByteArray("/a/next"));
    QCOMPARE(redirector.requests[2].target, QByteArray("/b/last"));
    // The address box and the stored host and port follow the final Location, not the first URL.
    QCOMPARE(window.txtURL->text(), origin.url("f.bin"));
    QCOMPARE(window.strServer, QStringLiteral("127.0.0.1"));
    QCOMPARE(window.intPort, int(origin.port()));
}

void tst_HttpReplies::redirectLoopStopped()
{
    FakeHttpServer server([](const FakeRequest&) {
        // Every request, the follow-ups included, is redirected back to /loop.
        return FakeReply().then(fakeResponse("302 Found", {"Location: /loop"}));
    });
    frmDownload& window = h_->start(server.url("loop"), h_->path("f.bin"));
    QTRY_COMPARE_WITH_TIMEOUT(window.lblStatus->text(), QStringLiteral("Too many redirects"), waitLimit);
    // The first request plus ten followed redirects; the eleventh Location is not followed and the
    // status reads "Too many redirects".
    QCOMPARE(server.requests.size(), 11);
    QTest::qWait(300);
    // Nothing asks again once the loop is stopped.
    QCOMPARE(server.requests.size(), 11);
}

void tst_HttpReplies::redirectToHttpsRefused()
{
    FakeHttpServer server([](const FakeRequest&) {
        return FakeReply().then(fakeResponse("301 Moved", {"Location: https://127.0.0.1/f.bin"}));
    });
    frmDownload& window = h_->start(server.url("f.bin"), h_->path("f.bin"));
    QTRY_VERIFY_WITH_TIMEOUT(window.lblStatus->text().startsWith("Redirected to an address that cannot be downloaded"),
        waitLimit);
    // The refused target is shown at the end of the status text.
    QVERIFY(window.lblStatus->text().endsWith("https://127.0.0.1/f.bin"));
}

void tst_HttpReplies::statusOutsideTheTableIsRetried()
{
    // A busy server: shown as it answered, and asked again as after a failed connection.
    FakeHttpServer server([](const FakeRequest& request) {
        if (request.number == 0)
            return FakeReply().then(fakeResponse("503 Service Unavailable", {"Retry-After: 1"}));
        return correct(request);
    });
    // A one-second countdown with three retries allowed, so the retry comes quickly.
    Timeout = 1;
    Retry = true;
    Retries = 3;
    frmDownload& window = h_->start(server.url("f.bin"), h_->path("f.bin"));
    QTRY_COMPARE_WITH_TIMEOUT(window.lblStatus->text(), QStringLiteral("HTTP/1.1 503 Service Unavailable"), waitLimit);
    QCOMPARE(h_->row().cell(engine::Column::Status), QStringLiteral("HTTP/1.1 503 Service Unavailable"));
    // The status stays as the server gave it while the countdown toward the retry runs.
    QVERIFY(window.tmrTimeOut.isActive());
    QTRY_VERIFY_WITH_TIMEOUT(h_->completed(), waitLimit);
    // The 503 cost exactly one retry.
    QCOMPARE(window.dl.intRetryCount, qint16(1));
    QCOMPARE(sha256OfFile(h_->path("f.bin")), sha(content()));
}

void tst_HttpReplies::statusOutsideTheTableFailsWhenRetriesRunOut()
{
    // Every request gets 429, so retrying never helps.
    FakeHttpServer server([](const FakeRequest&) { return FakeReply().then(fakeResponse("429 Too Many Requests", {})); });
    Timeout = 1;
    Retry = true;
    Retries = 1;
    frmDownload& window = h_->start(server.url("f.bin"), h_->path("f.bin"));
    QTRY_COMPARE_WITH_TIMEOUT(window.phase(), engine::DownloadPhase::Failed, waitLimit);
    QCOMPARE(window.lblStatus->text(), QStringLiteral("HTTP/1.1 429 Too Many Requests"));
    QCOMPARE(h_->row().cell(engine::Column::Status), QStringLiteral("HTTP/1.1 429 Too Many Requests"));
    // With Retries = 1 the original request and two restarts reach the server, the same count that
    // retriesRunOut shows for silence.
    QCOMPARE(server.requests.size(), 3);
    QVERIFY(!window.tmrTimeOut.isActive());
    QVERIFY(!window.isDownloadRunning());
}

void tst_HttpReplies::silentPeerRetried()
{
    // The first probe gets no answer; the countdown runs out and the retry is served.
    FakeHttpServer server([](const FakeRequest& request) {
        // The first probe hangs with no answer; the next is served in full.
        if (request.number == 0)
            return FakeReply().staySilent();
        return correct(request);
    });
    Timeout = 2;
    Retry = true;
    Retries = 3;
    frmDownload& window = h_->start(server.url("f.bin"), h_->path("f.bin"));
    // With Timeout = 2 the label shows one second left after the first tick, which shows the
    // countdown is running.
    QTRY_COMPARE_WITH_TIMEOUT(window.lblTimer->text(), QStringLiteral("Timeout: 1 sec."), waitLimit);
    QTRY_VERIFY_WITH_TIMEOUT(h_->completed(), waitLimit);
    QCOMPARE(window.dl.intRetryCount, qint16(1));
    QCOMPARE(sha256OfFile(h_->path("f.bin")), sha(content()));
}

void tst_HttpReplies::retriesRunOut()
{
    // No request ever gets an answer, so only the retry limit ends the download.
    FakeHttpServer server([](const FakeRequest&) { return FakeReply().staySilent(); });
    Timeout = 1;
    Retry = true;
    Retries = 1;
    frmDownload& window = h_->start(server.url("f.bin"), h_->path("f.bin"));
    // Retries + 1 restarts, then the countdown stops.
    QTRY_VERIFY_WITH_TIMEOUT(!window.tmrTimeOut.isActive(), waitLimit);
    // Retries + 1: with Retries = 1 the count ends at 2, and the server saw three requests.
    QCOMPARE(window.dl.intRetryCount, qint16(2));
    QCOMPARE(server.requests.size(), 3);
    QCOMPARE(window.lblStatus->text(), QStringLiteral("Connection has timed out."));
    QCOMPARE(h_->row().cell(engine::Column::Status), QStringLiteral("Connection has timed out."));
    QCOMPARE(window.lblTimer->text(), QStringLiteral("Timeout: 0 sec."));
    // The label counts seconds down: one tick a second.
    QCOMPARE(window.tmrTimeOut.interval(), 1000);
    QCOMPARE(window.phase(), engine::DownloadPhase::Failed);
    QVERIFY(!window.isDownloadRunning());
}

void tst_HttpReplies::pauseDuringProbe()
{
    FakeHttpServer server([](const FakeRequest& request) {
        if (request.number == 0)
            return FakeReply().staySilent();
        return correct(request);
    });
    frmDownload& window = h_->start(server.url("f.bin"), h_->path("f.bin"));
    // Waits until the probe has reached the server, so the pause lands while its answer is still
    // awaited.
    QTRY_COMPARE_WITH_TIMEOUT(server.requests.size(), 1, waitLimit);
    window.cmdPause->click();
    // A pause during the probe must stop the countdown and close the head socket, or the countdown
    // would retry a paused download.
    QVERIFY(!window.tmrTimeOut.isActive());
    QCOMPARE(window.http().WSHead.state(), platform::net::SocketState::Closed);
    // The second click resumes; the new probe is request 1 and is served correctly.
    window.cmdPause->click();
    QTRY_VERIFY_WITH_TIMEOUT(h_->completed(), waitLimit);
    QCOMPARE(sha256OfFile(h_->path("f.bin")), sha(content()));
}

void tst_HttpReplies::stallPausesAndResumes()
{
    // The first segment request gets half its bytes and then nothing; later ones are served.
    int segmentRequests = 0;
    FakeHttpServer server([&](const FakeRequest& request) {
        if (request.head.contains("Yalt Segment") && segmentRequests++ == 0)
            return FakeReply().then(header206(0, size - 1) + content().left(size / 2)).staySilent();
        return correct(request);
    });
    // A stall check every second, so the silent segment is paused and resumed within the wait
    // limit.
    StopResume = true;
    TimeResume = 1;
    frmDownload& window = h_->start(server.url("f.bin"), h_->path("f.bin"));
    QTRY_COMPARE_WITH_TIMEOUT(h_->row().cell(engine::Column::Status), QStringLiteral("Paused/Stopped"), waitLimit);
    // Exactly the 150003 bytes sent before the silence were taken in.
    QCOMPARE(window.GetReceivedBytes(), size / 2);
    QTRY_VERIFY_WITH_TIMEOUT(h_->completed(), waitLimit);
    QCOMPARE(sha256OfFile(h_->path("f.bin")), sha(content()));
    // The resumed request starts 4096 bytes before what was received: 150003 - 4096 = 145907.
    QCOMPARE(server.requests.last().rangeFirst, size / 2 - 4096);
}

void tst_HttpReplies::stallCheckKeepsItsOwnSample()
{
    // A healthy download whose rate tick and stall check come in the same pass is not paused.
    FakeHttpServer server([](const FakeRequest& request) {
        if (request.number == 0)
            return correct(request);
        const QByteArray reply = fakeRangedResponse(request, content());
        // The segment reply is sent in 16 KiB pieces, each after a delay of 30; for the whole file
        // that is 19 pieces.
        FakeReply steady;
        for (qsizetype at = 0; at < reply.size(); at += 16 * 1024)
            steady.then(reply.mid(at, 16 * 1024), 30);
        return steady;
    });
    StopResume = true;
    // The timer never fires within the test, so the check runs only when called below.
    TimeResume = 300;   // the check is run by hand
    frmDownload& window = h_->start(server.url("f.bin"), h_->path("f.bin"));
    QTRY_VERIFY_WITH_TIMEOUT(window.GetReceivedBytes() > 0, waitLimit);
    // The rate tick runs first and the stall check right after, in the same pass; the stall check
    // must still see the bytes that arrived since its own last sample.
    window.tmrUpdate2_Timer();
    window.tmrReconnect_Timer();
    QVERIFY(!window.isPaused());
    QTRY_VERIFY_WITH_TIMEOUT(h_->completed(), waitLimit);
    QCOMPARE(sha256OfFile(h_->path("f.bin")), sha(content()));
}

void tst_HttpReplies::emptyFileCompletes()
{
    FakeHttpServer server([](const FakeRequest&) {
        // Content-Length 0 on the probe: the size is known and is zero.
        return FakeReply().then(fakeResponse("200 OK", {"Content-Length: 0"}));
    });
    frmDownload& window = h_->start(server.url("empty.txt"), h_->path("empty.txt"));
    QTRY_VERIFY_WITH_TIMEOUT(h_->completed(), waitLimit);
    QVERIFY(QFile::exists(h_->path("empty.txt")));
    QCOMPARE(QFile(h_->path("empty.txt")).size(), qint64(0));
    // With zero bytes to fetch, no segment request follows the probe.
    QCOMPARE(server.requests.size(), 1);   // nothing left to ask for after the probe
    QCOMPARE(window.lblPer->text(), QStringLiteral("0%"));
}

void tst_HttpReplies::completionCountsAndAnnounces()
{
    FakeHttpServer server(correct);
    Downloads = 7;
    // Starting totals, so the final registry values show what the two runs added.
    AllBytes = 1000;
    // Turns on the "Download Successful." box that each run answers with Ok.
    HttpDownloadHarness::setRegistry("PromptDone", "1");
    for (int run = 0; run < 2; ++run) {
        // Emptied each run, so after the loop completed[0] is the second run's row, as the
        // save-path check confirms.
        h_->front.completed.clear();
        ScriptedPrompts prompts;
        prompts.answer(Answer::Ok);
        frmDownload& window = h_->start(server.url("f.bin"), h_->path(QStringLiteral("f%1.bin").arg(run)));
        QTRY_VERIFY_WITH_TIMEOUT(h_->completed(), waitLimit);
        QCOMPARE(prompts.asked().size(), std::size_t(1));
        QCOMPARE(prompts.asked()[0].text, QStringLiteral("Download Successful."));
        QCOMPARE(prompts.asked()[0].icon, platform::ui::Icon::Information);
        // Further ticks do not count it again.
        window.tmrUpdate_Timer();
        QVERIFY(window.isVisible());
        QCOMPARE(window.cmdStop->text(), window.strCapClose);
        QVERIFY(window.cmdOpen->isVisible() && window.cmdGotoDir->isVisible());
        QVERIFY(!window.cmdPause->isEnabled());
    }
    QCOMPARE(HttpDownloadHarness::registry("Downloads"), std::string("9"));
    // 1000 + 2 × 300007 = 601014: each run adds the file's size exactly once.
    QCOMPARE(HttpDownloadHarness::registry("AllBytes"), std::to_string(1000 + 2 * size));
    QCOMPARE(h_->front.queue.size(), std::size_t(0));
    const FakeRow& done = *h_->front.completed[0];
    QCOMPARE(done.icon, 4);
    QCOMPARE(done.cell(engine::Column::SavePath), h_->path("f1.bin"));
    QCOMPARE(done.cell(engine::Column::Status), QStringLiteral("Download Success"));
}

void tst_HttpReplies::completionClosesWindow()
{
    FakeHttpServer server(correct);
    // With this set, completion closes the window and shows no box, so the empty script is never
    // used.
    HttpDownloadHarness::setRegistry("CloseDownloadWindowWhenDone", "1");
    ScriptedPrompts prompts;   // no prompt expected
    frmDownload& window = h_->start(server.url("f.bin"), h_->path("f.bin"));
    QTRY_VERIFY_WITH_TIMEOUT(h_->completed(), waitLimit);
    QVERIFY(!window.isLoaded());
    QVERIFY(!window.isVisible());
    // The download is still counted although the window closed itself.
    QCOMPARE(HttpDownloadHarness::registry("Downloads"), std::string("1"));
}

void tst_HttpReplies::completionRestoresAMinimisedWindow()
{
    // The second half of the file comes late; meanwhile the window is hidden, which without a
    // notification area minimises it.
    FakeHttpServer server([](const FakeRequest& request) {
        if (request.number == 0)
            return correct(request);
        const QByteArray reply = fakeRangedResponse(request, content());
        // The first half goes at once and the second after a delay of 500, leaving time to hide
        // the window mid-transfer.
        return FakeReply().then(reply.left(reply.size() / 2)).then(reply.mid(reply.size() / 2), 500);
    });
    frmDownload& window = h_->start(server.url("f.bin"), h_->path("f.bin"));
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY_WITH_TIMEOUT(window.GetReceivedBytes() > 0, waitLimit);
    window.cmdHide->click();
    // Hide keeps the window in the notification area when there is one, and minimises it
    // otherwise.
    QVERIFY(platform::ui::trayAvailable() ? window.isHidden() : window.isMinimized());
    QTRY_VERIFY_WITH_TIMEOUT(h_->completed(), waitLimit);
    // Completion brings the window back and removes the tray icon.
    QVERIFY(window.isVisible());
    QVERIFY(!window.isMinimized());
    QVERIFY(!window.Tray1.IsVisible());
}

void tst_HttpReplies::endingCancelsPendingReconnect_data()
{
    QTest::addColumn<bool>("closeWindow");
    QTest::newRow("stop") << false;
    QTest::newRow("window closed") << true;
}

void tst_HttpReplies::endingCancelsPendingReconnect()
{
    // Each segment request gets 1000 bytes and a hang-up; the download ends while the window
    // waits to ask again, and nothing may ask again after that.
    QFETCH(bool, closeWindow);
    FakeHttpServer server([](const FakeRequest& request) {
        if (request.number == 0)
            return correct(request);
        // Each segment request gets its head and only its first 1000 bytes, then a hang-up, so the
        // window keeps scheduling a new try.
        return FakeReply().then(header206(firstOf(request), lastOf(request)) + content().mid(firstOf(request), 1000));
    });
    frmDownload& window = h_->start(server.url("f.bin"), h_->path("f.bin"));
    // Waits until a new try for segment 0 is scheduled but not yet made.
    QTRY_VERIFY_WITH_TIMEOUT(window.http().reconnectPending(0), waitLimit);
    // The count before the ending; any request after this would come from the cancelled try.
    const auto asked = server.requests.size();
    if (closeWindow)
        window.Unload();
    else
        window.cmdStop->click();
    QCOMPARE(window.lblStatus->text(), QStringLiteral("Transfer Stopped"));
    // Longer than the roughly one-second pause between tries, so a try that survived the ending
    // would have shown up by now.
    QTest::qWait(1500);
    QCOMPARE(server.requests.size(), asked);
    QCOMPARE(window.lblStatus->text(), QStringLiteral("Transfer Stopped"));
    QCOMPARE(window.phase(), closeWindow ? engine::DownloadPhase::Closed : engine::DownloadPhase::Stopped);
}

void tst_HttpReplies::windowTakenDuringCompletionMessage()
{
    // While "Download Successful." is open the finished window is free, and a new download may
    // take it; closing the finished download's window afterwards would end the new one.
    FakeHttpServer server(correct);
    // Serves the second download, which is still running when the test checks the window.
    SilentServer next;
    HttpDownloadHarness::setRegistry("PromptDone", "1");
    HttpDownloadHarness::setRegistry("CloseDownloadWindowWhenDone", "1");
    frmDownload* window = nullptr;
    bool freeDuringMessage = false;
    // Runs while the box is open: records whether the window is free, then starts a new download
    // in that same window.
    PromptHandler prompts([&](const QString&) {
        freeDuringMessage = !window->isDownloadRunning();
        h_->start(next.url("http", "next.bin"), h_->path("next.bin"));
        return Answer::Ok;
    });
    window = &h_->start(server.url("f.bin"), h_->path("f.bin"));
    QTRY_VERIFY_WITH_TIMEOUT(h_->completed(), waitLimit);
    QVERIFY(freeDuringMessage);
    // Close-when-done must not close the window, since it now carries the new download.
    QVERIFY(window->isLoaded());
    QVERIFY(window->isVisible());
    QVERIFY(window->isDownloadRunning());
    // The window's URL is now the new download's.
    QCOMPARE(window->strURL, next.url("http", "next.bin"));
}

void tst_HttpReplies::completionDuringStopQuestion()
{
    // Two segments, the second half of each sent a little later; the download completes while
    // the stop question is open, and a Yes given then must not turn it into a stopped one.
    HttpDownloadHarness::useSegments(2);
    FakeHttpServer server([](const FakeRequest& request) {
        if (request.number == 0)
            return correct(request);
        const qint64 first = firstOf(request);
        const QByteArray body = content().mid(first, lastOf(request) - first + 1);
        // Each segment sends its head and first half at once and the rest after a delay of 300, so
        // the stop question can still be open when both halves arrive.
        return FakeReply()
            .then(header206(first, lastOf(request)) + body.left(body.size() / 2))
            .then(body.mid(body.size() / 2), 300);
    });
    // Holds the stop question open while running events until the download completes, then answers
    // Yes; No is given only if completion never comes within the limit.
    PromptHandler prompts([this](const QString& text) {
        if (text.startsWith(QLatin1String("you will not be able to resume"))
            && !QTest::qWaitFor([this] { return h_->completed(); }, waitLimit))
            return Answer::No;
        return Answer::Yes;
    });
    frmDownload& window = h_->start(server.url("f.bin"), h_->path("f.bin"));
    QTRY_VERIFY_WITH_TIMEOUT(window.GetReceivedBytes() > 0, waitLimit);
    // Returns only after the handler has answered, so the download has completed by then.
    window.cmdStop->click();
    // The Yes came after completion and must leave it completed, not stopped.
    QVERIFY(h_->completed());
    QCOMPARE(window.lblStatus->text(), QStringLiteral("Transfer Completed..."));
    QCOMPARE(window.cmdStop->text(), window.strCapClose);
    QCOMPARE(h_->front.completed.front()->cell(engine::Column::Status), QStringLiteral("Download Success"));
    QCOMPARE(sha256OfFile(h_->path("f.bin")), sha(content()));
}

void tst_HttpReplies::noTimerOutlivesTheDownload_data()
{
    QTest::addColumn<bool>("complete");
    QTest::newRow("completed") << true;
    QTest::newRow("window closed while running") << false;
}

void tst_HttpReplies::noTimerOutlivesTheDownload()
{
    QFETCH(bool, complete);
    // The body comes late (or never), so the stall timer is seen running first.
    FakeHttpServer server([complete](const FakeRequest& request) {
        if (request.number == 0)
            return correct(request);
        // Completing run: the head at once and the full body after a delay of 300; the other run
        // gets 1000 bytes and then silence.
        if (complete)
            return FakeReply().then(header206(0, size - 1)).then(content(), 300);
        return FakeReply().then(header206(0, size - 1) + content().left(1000)).staySilent();
    });
    // Starts the stall timer with the transfer, so it can be seen running first.
    StopResume = true;
    frmDownload& window = h_->start(server.url("f.bin"), h_->path("f.bin"));
    // The stall timer must be running before the ending, or its stopping afterwards would prove
    // nothing.
    QTRY_VERIFY_WITH_TIMEOUT(window.tmrReconnect.Enabled(), waitLimit);
    if (complete) {
        QTRY_VERIFY_WITH_TIMEOUT(h_->completed(), waitLimit);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(window.GetReceivedBytes() > 0, waitLimit);
        // Closing the window while bytes are still expected is the other way a download ends.
        window.Unload();
    }
    // All four timers are off whichever way the download ended.
    QVERIFY(!window.tmrUpdate.isActive());
    QVERIFY(!window.tmrUpdate2.isActive());
    QVERIFY(!window.tmrTimeOut.isActive());
    QVERIFY(!window.tmrReconnect.Enabled());
}

QUENMAR_TEST_MAIN(tst_HttpReplies)
#include "tst_httpreplies.moc"
