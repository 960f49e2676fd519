/*
 * Data-driven Qt tests for the engine's HTTP helpers. They cover the incremental header reader,
 * reply and Content-Range parsing, and status error texts. They also check the exact bytes of
 * probe and segment GET requests, Host formatting, dot-segment removal, range validators, Base64
 * and redirect resolution. Each check pairs a _data slot that adds named rows with a slot of the
 * same name that fetches the columns and compares them with the helper's result. QtTest runs the
 * _data slot first and then its partner once per row, while the route helper gives every request
 * test one fixed server, file and proxy setup.
 */
#include "engine/httpreply.h"
#include "engine/httprequest.h"
#include "tests/support/testenvironment.h"

using namespace engine;

// moc finds the slots through Q_OBJECT; headerReaderRefusesHugeHeader is the only test here
// without a row table.
class tst_HttpReply : public QObject {
    Q_OBJECT

private slots:
    void headerReaderSplitsAnywhere_data();
    void headerReaderSplitsAnywhere();
    void headerReaderRefusesHugeHeader();
    void replyFields_data();
    void replyFields();
    void contentRange_data();
    void contentRange();
    void errorTexts_data();
    void errorTexts();
    void probeRequestBytes_data();
    void probeRequestBytes();
    void segmentRequestBytes_data();
    void segmentRequestBytes();
    void hostHeader_data();
    void hostHeader();
    void dotSegments_data();
    void dotSegments();
    void validators_data();
    void validators();
    void base64_data();
    void base64();
    void redirectTargets_data();
    void redirectTargets();
};

// Every row holds the same kind of stream cut into pieces of a different size, so the cut point
// must not change the result. The header column leaves out the terminating blank line.
void tst_HttpReply::headerReaderSplitsAnywhere_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("pieceSize");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("body");

    const QByteArray header = "HTTP/1.1 206 Partial Content\r\nContent-Length: 4";
    QTest::newRow("one byte at a time") << header + "\r\n\r\nDATA" << 1 << header << QByteArray("DATA");
    QTest::newRow("merged with body") << header + "\r\n\r\nDATA" << 1000 << header << QByteArray("DATA");
    // The header is 47 bytes, so pieces of 50 bytes end right after \r\n\r. The reader must
    // therefore remember a partial terminator until the next piece brings the final \n.
    QTest::newRow("split inside blank line") << header + "\r\n\r\nDATA" << int(header.size() + 3) << header
                                             << QByteArray("DATA");
    // Bare LF line ends also close the header, and the returned header keeps its inner \n but not
    // the blank line.
    QTest::newRow("LF only") << QByteArray("HTTP/1.0 200 OK\nA: b\n\nxy") << 3 << QByteArray("HTTP/1.0 200 OK\nA: b")
                             << QByteArray("xy");
    // A body that looks like header words is never taken for a header.
    QTest::newRow("body with header words") << header + "\r\n\r\nLocation: x\r\n\r\n" << 7 << header
                                            << QByteArray("Location: x\r\n\r\n");
}

// Feeds the stream piece by piece and collects whatever feed did not consume as body. Bytes that
// arrive in the same piece as the terminator must therefore be left unconsumed.
void tst_HttpReply::headerReaderSplitsAnywhere()
{
    QFETCH(QByteArray, stream);
    QFETCH(int, pieceSize);
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, body);

    HttpHeaderReader reader;
    QByteArray rest;
    for (qsizetype at = 0; at < stream.size(); at += pieceSize) {
        const QByteArray piece = stream.mid(at, pieceSize);
        // Feeding goes on after Done, so feed must return 0 for later pieces, or body bytes would
        // be missing from rest.
        const qsizetype used = reader.feed(piece);
        rest += piece.mid(used);
    }
    QCOMPARE(reader.state(), HttpHeaderReader::State::Done);
    QCOMPARE(reader.header(), header);
    QCOMPARE(rest, body);
}

// Sends 1012-byte filler lines until the reader stops asking for more. The loop ends only when the
// state turns TooLarge, and the header kept by then must fit within maxHeaderSize.
void tst_HttpReply::headerReaderRefusesHugeHeader()
{
    HttpHeaderReader reader;
    const QByteArray line = "X-Filler: " + QByteArray(1000, 'a') + "\r\n";
    reader.feed("HTTP/1.1 200 OK\r\n");
    while (reader.state() == HttpHeaderReader::State::NeedMore)
        reader.feed(line);
    QCOMPARE(reader.state(), HttpHeaderReader::State::TooLarge);
    QVERIFY(reader.header().size() <= HttpHeaderReader::maxHeaderSize);
}

void tst_HttpReply::replyFields_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("length");   // -1: none
    QTest::addColumn<QString>("location");
    QTest::addColumn<bool>("chunked");

    // Field names match in any case, and Location is returned as the raw relative text.
    QTest::newRow("lower-case names") << QByteArray("HTTP/1.1 200 OK\r\ncontent-length: 1234\r\nlocation: /x")
                                      << 200 << qint64(1234) << "/x" << false;
    QTest::newRow("no blank after colon") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length:1234")
                                          << 200 << qint64(1234) << "" << false;
    // 4294967313 is 2^32 + 17, so a 32-bit parse would wrap. Trailing blanks after the number are
    // tolerated.
    QTest::newRow("beyond 4 GiB") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 4294967313  ")
                                  << 200 << qint64(4294967313) << "" << false;
    // A field name counts only at the start of a line, so the text after X-Note: gives no length.
    QTest::newRow("name inside another value") << QByteArray("HTTP/1.1 200 OK\r\nX-Note: Content-Length: 5")
                                               << 200 << qint64(-1) << "" << false;
    QTest::newRow("not a number") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 12a") << 200 << qint64(-1) << ""
                                  << false;
    // Twenty nines exceed the qint64 range, so the length is dropped instead of wrapped.
    QTest::newRow("overflow") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999") << 200
                              << qint64(-1) << "" << false;
    // Chunked is found as the last item of a comma list and in mixed case.
    QTest::newRow("chunked") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, Chunked") << 200 << qint64(-1)
                             << "" << true;
    // A status that is not exactly three digits gives 0, yet other fields are still parsed, as the
    // four-digit row keeps its length of 5.
    QTest::newRow("status without number") << QByteArray("HTTP/1.1 abc OK") << 0 << qint64(-1) << "" << false;
    QTest::newRow("four-digit status") << QByteArray("HTTP/1.1 2000 OK\r\nContent-Length: 5") << 0 << qint64(5) << ""
                                       << false;
    // A status line with no reason phrase and no header lines still yields 206.
    QTest::newRow("status alone") << QByteArray("HTTP/1.1 206") << 206 << qint64(-1) << "" << false;
    // Conflicting lengths, whether in two fields or in one comma list, set status to 0 while
    // contentLength holds the later value (6, then 7).
    QTest::newRow("two lengths that differ") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6")
                                             << 0 << qint64(6) << "" << false;
    QTest::newRow("a list that differs") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5, 7") << 0 << qint64(7)
                                         << "" << false;
    // Repeated lengths that agree are accepted even when the name case differs.
    QTest::newRow("the same length twice") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\ncontent-length: 5")
                                           << 200 << qint64(5) << "" << false;
    // A non-HTTP banner gives status 0 and no fields.
    QTest::newRow("not HTTP") << QByteArray("SSH-2.0-OpenSSH") << 0 << qint64(-1) << "" << false;
}

void tst_HttpReply::replyFields()
{
    QFETCH(QByteArray, header);
    QFETCH(int, status);
    QFETCH(qint64, length);
    QFETCH(QString, location);
    QFETCH(bool, chunked);

    const HttpReply reply = parseHttpReply(header);
    QCOMPARE(reply.status, status);
    // value_or(-1) folds an absent length into the table's -1.
    QCOMPARE(reply.contentLength.value_or(-1), length);
    QCOMPARE(reply.location, location);
    QCOMPARE(reply.chunked, chunked);
}

// total is -1 when the server sends * for an unknown size. Invalid rows carry zeros that are never
// read.
void tst_HttpReply::contentRange_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("last");
    QTest::addColumn<qint64>("total");

    QTest::newRow("plain") << QByteArray("bytes 0-9/10") << true << qint64(0) << qint64(9) << qint64(10);
    QTest::newRow("64-bit") << QByteArray("bytes 4294967296-4294967312/4294967313") << true << qint64(4294967296)
                            << qint64(4294967312) << qint64(4294967313);
    QTest::newRow("unknown total") << QByteArray("bytes 5-9/*") << true << qint64(5) << qint64(9) << qint64(-1);
    // last is an inclusive index, so a range is rejected when last < first or last reaches the
    // total: for total 10 the highest valid last is 9.
    QTest::newRow("last before first") << QByteArray("bytes 9-5/10") << false << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("past the total") << QByteArray("bytes 0-10/10") << false << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("unsatisfied") << QByteArray("bytes */10") << false << qint64(0) << qint64(0) << qint64(0);
}

// The early return skips the QTEST lines for invalid rows, where range holds no value to
// dereference.
void tst_HttpReply::contentRange()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, valid);
    const auto range = parseContentRange(value);
    QCOMPARE(range.has_value(), valid);
    if (!valid)
        return;
    QTEST(range->first, "first");
    QTEST(range->last, "last");
    QTEST(range->total, "total");
}

// Expected texts are compared byte for byte, and their spacing and punctuation differ from status
// to status, so each must match GetError exactly.
void tst_HttpReply::errorTexts_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");

    QTest::newRow("400") << 400 << "HTTP 400-Bad Request";
    QTest::newRow("401") << 401 << "HTTP 401.x-You are not authorized to view this page";
    QTest::newRow("403") << 403 << "HTTP 403.x - Forbidden: Acess Denied";
    QTest::newRow("404") << 404 << "HTTP 404-Object Not Found";
    QTest::newRow("405") << 405 << "HTTP 405 - Resource Not Allowed";
    QTest::newRow("406") << 406 << "HTTP Error 406 - Not Acceptable";
    QTest::newRow("407") << 407 << "HTTP 407 - Proxy Authentication Required";
    QTest::newRow("410") << 410 << "HTTP Error 410 - Permanently not available";
    QTest::newRow("412") << 412 << "HTTP 412 - Precondition Failed";
    QTest::newRow("414") << 414 << "HTTP 414 - Request - URI Too Long";
    QTest::newRow("500") << 500
                         << "HTTP Error 500-Server Error - The server failed to fulfill an apparently valid request";
    QTest::newRow("501") << 501 << "Error 501 - Not implemented";
    QTest::newRow("502") << 502 << "HTTP 502 - Bad Gateway";
    // 503 maps to SUCCESS just like 206, so it has no error text of its own.
    QTest::newRow("503 is no error text") << 503 << "SUCCESS";
    QTest::newRow("206") << 206 << "SUCCESS";
}

void tst_HttpReply::errorTexts()
{
    QFETCH(int, status);
    QTEST(GetError(status), "text");
}

namespace {

// Builds one fixed route in which only the use of the proxy, the proxy login and whether the
// password is sent vary. The file name holds a space, which must appear as %20 in the request
// line.
HttpRoute route(bool proxy, bool login, bool usePass)
{
    HttpRoute r;
    r.server = QStringLiteral("files.test");
    r.port = 8080;
    r.file = QStringLiteral("dir/a file.zip");
    r.useProxy = proxy;
    r.proxyServer = QStringLiteral("127.0.0.1");
    r.proxyPort = 3128;
    r.proxyLogin = login;
    r.proxyUser = QStringLiteral("ann");
    r.proxyPassword = QStringLiteral("secret");
    r.sendProxyPassword = usePass;
    return r;
}

} // namespace

void tst_HttpReply::probeRequestBytes_data()
{
    QTest::addColumn<bool>("proxy");
    QTest::addColumn<QByteArray>("expected");

    // "bytes=0-" is a valid range that still makes a ranging server answer 206 with the size.
    QTest::newRow("direct") << false
                            << QByteArray("GET /dir/a%20file.zip HTTP/1.1\r\nHost: files.test:8080\r\nRange: bytes=0-\r\n"
                                          "User-Agent: Zq\r\nReferer: files.test\r\nAccept: *.*, */*\r\n\r\n");
    // Through a proxy the request line carries the absolute URL while Host still names the origin
    // server. Proxy-Authorization comes after Accept, just before the blank line.
    QTest::newRow("through proxy")
        << true
        << QByteArray("GET http://files.test:8080/dir/a%20file.zip HTTP/1.1\r\nHost: files.test:8080\r\n"
                      "Range: bytes=0-\r\nUser-Agent: Zq\r\nReferer: files.test\r\nAccept: *.*, */*\r\n"
                      "Proxy-Authorization: Basic YW5uOnNlY3JldA==\r\n\r\n");
}

// Login and password are always on here, so the direct row shows that no Proxy-Authorization is
// sent without a proxy.
void tst_HttpReply::probeRequestBytes()
{
    QFETCH(bool, proxy);
    QTEST(probeRequest(route(proxy, true, true)), "expected");
}

// The range 3333333-6666665 is inclusive, so the segment spans 3333333 bytes. Unlike the probe,
// Accept is written with two spaces, and the bytes must match exactly.
void tst_HttpReply::segmentRequestBytes_data()
{
    QTest::addColumn<bool>("proxy");
    QTest::addColumn<bool>("login");
    QTest::addColumn<bool>("usePass");
    QTest::addColumn<QByteArray>("validator");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray direct = "GET /dir/a%20file.zip HTTP/1.1\r\nHost: files.test:8080\r\n"
                              "Range: bytes=3333333-6666665\r\nUser-Agent: Yalt Segment 1\r\nAccept:  */*\r\n";
    const QByteArray proxied = "GET http://files.test:8080/dir/a%20file.zip HTTP/1.1\r\nHost: files.test:8080\r\n"
                               "Range: bytes=3333333-6666665\r\nUser-Agent: Yalt Segment 1\r\nAccept:  */*\r\n";
    QTest::newRow("direct") << false << true << true << QByteArray() << direct + "\r\n";
    // Without login no Proxy-Authorization is sent, even though usePass is true.
    QTest::newRow("proxy without login") << true << false << true << QByteArray() << proxied + "\r\n";
    QTest::newRow("proxy with password") << true << true << true << QByteArray()
                                         << proxied + "Proxy-Authorization: Basic YW5uOnNlY3JldA==\r\n\r\n";
    // With login but without the password, a shorter credential is still sent, built from the user
    // alone.
    QTest::newRow("proxy, user only") << true << true << false << QByteArray()
                                      << proxied + "Proxy-Authorization: Basic YW5uOg==\r\n\r\n";
    // A validator adds If-Range right after Range, copied with its quotes.
    QTest::newRow("with a validator")
        << false << false << false << QByteArray("\"v1\"")
        << QByteArray("GET /dir/a%20file.zip HTTP/1.1\r\nHost: files.test:8080\r\nRange: bytes=3333333-6666665\r\n"
                      "If-Range: \"v1\"\r\nUser-Agent: Yalt Segment 1\r\nAccept:  */*\r\n\r\n");
}

void tst_HttpReply::segmentRequestBytes()
{
    QFETCH(bool, proxy);
    QFETCH(bool, login);
    QFETCH(bool, usePass);
    QFETCH(QByteArray, validator);
    // The final 1 is the segment number that appears in the expected User-Agent.
    QTEST(segmentRequest(route(proxy, login, usePass), 3333333, 6666665, 1, validator), "expected");
}

void tst_HttpReply::hostHeader_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("host");
    // Port 80 is left out of Host and any other port is appended. IPv6 literals are bracketed so
    // the colon before the port stays unambiguous.
    QTest::newRow("default port left out") << "files.test" << 80 << QByteArray("files.test");
    QTest::newRow("other port named") << "files.test" << 8080 << QByteArray("files.test:8080");
    QTest::newRow("IPv6 in brackets") << "::1" << 80 << QByteArray("[::1]");
    QTest::newRow("IPv6 with a port") << "::1" << 8080 << QByteArray("[::1]:8080");
}

void tst_HttpReply::hostHeader()
{
    QFETCH(QString, server);
    QFETCH(int, port);
    QTEST(hostAndPort(server, quint16(port)), "host");
}

void tst_HttpReply::dotSegments_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("resolved");
    // RFC 3986 5.4.1 and 5.2.4.
    QTest::newRow("plain") << "/a/b/c.zip" << "/a/b/c.zip";
    QTest::newRow("parent") << "/a/b/../c.zip" << "/a/c.zip";
    QTest::newRow("current") << "/a/./b/./c" << "/a/b/c";
    // Parent segments above the root are dropped, so the path never climbs past /.
    QTest::newRow("above the root") << "/../../etc/passwd" << "/etc/passwd";
    // A trailing . or .. leaves a trailing slash, so the result still names a directory.
    QTest::newRow("trailing parent") << "/a/b/.." << "/a/";
    QTest::newRow("trailing current") << "/a/b/." << "/a/b/";
    // /a/b/c/./../../g loses . first, then the first .. removes c and the second removes b,
    // leaving /a/g.
    QTest::newRow("example of the RFC") << "/a/b/c/./../../g" << "/a/g";
    // Only whole segments of . or .. are removed, not names that merely contain dots.
    QTest::newRow("dots inside names stay") << "/a/..b/c../.d" << "/a/..b/c../.d";
    // Only the path before ? is rewritten, and the query keeps its ../ as plain text.
    QTest::newRow("query untouched") << "/a/../b?x=../y" << "/b?x=../y";
}

void tst_HttpReply::dotSegments()
{
    QFETCH(QString, path);
    QTEST(withoutDotSegments(path), "resolved");
}

void tst_HttpReply::validators_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("validator");
    const QByteArray status = "HTTP/1.1 206 Partial Content\r\n";
    // A strong ETag is preferred over Last-Modified.
    QTest::newRow("strong tag") << status + "ETag: \"abc\"\r\nLast-Modified: Sun, 06 Nov 1994 08:49:37 GMT"
                                << QByteArray("\"abc\"");
    // A weak W/ tag gives no validator at all, even with a usable date, because If-Range accepts
    // only strong validators.
    QTest::newRow("weak tag: nothing") << status + "ETag: W/\"abc\"\r\nLast-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\n"
                                                   "Date: Mon, 07 Nov 1994 08:49:37 GMT"
                                       << QByteArray();
    // Last-Modified is used only when Date is strictly later, here by one second. An equal or
    // missing Date gives nothing.
    QTest::newRow("date older than the reply")
        << status + "Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\nDate: Sun, 06 Nov 1994 08:49:38 GMT"
        << QByteArray("Sun, 06 Nov 1994 08:49:37 GMT");
    QTest::newRow("date as new as the reply")
        << status + "Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\nDate: Sun, 06 Nov 1994 08:49:37 GMT"
        << QByteArray();
    QTest::newRow("date without Date") << status + "Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT" << QByteArray();
    QTest::newRow("none") << status + "Content-Length: 5" << QByteArray();
}

void tst_HttpReply::validators()
{
    QFETCH(QByteArray, header);
    // The header goes through parseHttpReply first, so these rows also depend on it reading ETag,
    // Last-Modified and Date.
    QTEST(rangeValidator(parseHttpReply(header)), "validator");
}

void tst_HttpReply::base64_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("empty") << "" << "";
    // One and two input bytes give == and = padding, while three bytes fill four characters
    // exactly.
    QTest::newRow("one") << "a" << "YQ==";
    QTest::newRow("two") << "ab" << "YWI=";
    QTest::newRow("three") << "abc" << "YWJj";
    // The expected value has one = of padding, which means two input bytes, so the two characters
    // are encoded one byte each and not as their three UTF-8 bytes.
    QTest::newRow("single-byte form") << QString::fromUtf8("\xc3\xa9:") << "6To=";
}

void tst_HttpReply::base64()
{
    QFETCH(QString, text);
    QTEST(Encode2Base64(text), "encoded");
}

void tst_HttpReply::redirectTargets_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("resolved");
    // Absolute targets are kept unchanged, port included.
    QTest::newRow("absolute") << "http://other.test:81/b.zip" << "http://other.test:81/b.zip";
    QTest::newRow("root-relative") << "/x/b.zip" << "http://host.test:8080/x/b.zip";
    // A bare name replaces the last path segment of the base.
    QTest::newRow("relative") << "b.zip" << "http://host.test:8080/dir/b.zip";
    QTest::newRow("https") << "https://host.test/b.zip" << "https://host.test/b.zip";
    // An empty location yields an empty string, not the base.
    QTest::newRow("empty") << "" << "";
}

void tst_HttpReply::redirectTargets()
{
    QFETCH(QString, location);
    QTEST(resolveLocation(QStringLiteral("http://host.test:8080/dir/a.zip"), location), "resolved");
}

// The class is declared in this .cpp, so its moc output is included at the end for the Q_OBJECT
// code to compile.
QUENMAR_TEST_MAIN(tst_HttpReply)
#include "tst_httpreply.moc"
