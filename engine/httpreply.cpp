/*
 * Reads and judges the header of an HTTP/1.x reply. HttpHeaderReader gathers the header bytes from
 * the socket until its blank line, and parseHttpReply then turns them into an HttpReply. It does
 * so through GetStatusCode, GetHeaderValue, parseContentRange and the local helpers for sizes,
 * dates and repeated values. rangeValidator picks the If-Range value from a first reply, and
 * validatorChanged compares later replies against it. GetError and resolveLocation map an error
 * status to its shown text and a redirect target to an absolute URL.
 */
#include "engine/httpreply.h"

#include "shared/language.h"

#include <QDateTime>
#include <QUrl>

#include <algorithm>
#include <limits>

namespace engine {

qsizetype HttpHeaderReader::feed(QByteArrayView chunk)
{
    // After Done or TooLarge every further chunk is refused (0 bytes taken) until reset() is
    // called.
    if (state_ != State::NeedMore)
        return 0;
    for (qsizetype i = 0; i < chunk.size(); ++i) {
        const char c = chunk[i];
        // lineLength_ counts the non-CR characters since the last LF, so an LF seen while it is 0
        // ends an empty line, whether written "\r\n" or "\n". For "HTTP/1.1 200 OK\r\n\r\nBODY"
        // the second LF sits at index 18, so 19 is returned and the body starts there.
        if (c == '\n') {
            // A line break arriving while header_ is still empty does not end the header.
            if (lineLength_ == 0 && !header_.isEmpty()) {
                // Drop the line break that ends the last header line; the blank line is not header.
                while (header_.endsWith('\r') || header_.endsWith('\n'))
                    header_.chop(1);
                state_ = State::Done;
                return i + 1;
            }
            lineLength_ = 0;
        } else if (c != '\r') {
            ++lineLength_;
        }
        // The limit is checked before appending, so header_ never exceeds maxHeaderSize and the
        // returned i is the count of bytes actually kept.
        if (header_.size() >= maxHeaderSize) {
            state_ = State::TooLarge;
            return i;
        }
        header_.append(c);
    }
    return chunk.size();
}

void HttpHeaderReader::reset()
{
    header_.clear();
    lineLength_ = 0;
    state_ = State::NeedMore;
}

namespace {

bool isDigits(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// A non-negative decimal that fits 64 bits.
std::optional<qint64> parseSize(QByteArrayView text)
{
    if (!isDigits(text))
        return std::nullopt;
    qint64 value = 0;
    for (char c : text) {
        const int digit = c - '0';
        // Rejects before overflowing: value * 10 + digit fits only if value <= (max - digit) / 10.
        // So "9223372036854775807" is accepted and "9223372036854775808" returns nullopt.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

int GetStatusCode(QByteArrayView reply)
{
    // With no blank the whole text is examined. For "HTTP/1.1 404 Not Found" rest is "404 Not
    // Found" and code is "404".
    const qsizetype blank = reply.indexOf(' ');
    const QByteArrayView rest = blank < 0 ? reply : reply.sliced(blank + 1);
    const QByteArrayView code = rest.first(std::min<qsizetype>(rest.size(), 3));
    const bool alone = rest.size() == 3 || rest[3] == ' ' || rest[3] == '\r' || rest[3] == '\n';
    return code.size() == 3 && isDigits(code) && alone ? code.toInt() : 0;
}

QByteArray GetHeaderValue(QByteArrayView headers, QByteArrayView name)
{
    if (name.endsWith(':'))
        name.chop(1);
    qsizetype lineStart = 0;
    while (lineStart < headers.size()) {
        qsizetype lineEnd = headers.indexOf('\n', lineStart);
        if (lineEnd < 0)
            lineEnd = headers.size();
        const QByteArrayView line = headers.sliced(lineStart, lineEnd - lineStart);
        const qsizetype colon = line.indexOf(':');
        // The colon must sit exactly at the name's length, so "Content-Type :" or "Content-Typex:"
        // never match. Only the first matching line is returned.
        if (colon == name.size() && line.first(colon).compare(name, Qt::CaseInsensitive) == 0)
            return line.sliced(colon + 1).trimmed().toByteArray();
        lineStart = lineEnd + 1;
    }
    return {};
}

std::optional<ContentRange> parseContentRange(QByteArrayView value)
{
    value = value.trimmed();
    if (!value.startsWith("bytes "))
        return std::nullopt;
    value = value.sliced(6).trimmed();
    const qsizetype dash = value.indexOf('-');
    const qsizetype slash = value.indexOf('/');
    // A missing slash (-1) or a slash before the dash both fail this test.
    if (dash < 0 || slash < dash)
        return std::nullopt;
    const auto first = parseSize(value.first(dash));
    const auto last = parseSize(value.sliced(dash + 1, slash - dash - 1));
    const QByteArrayView totalText = value.sliced(slash + 1);
    const auto total = totalText == "*" ? std::optional<qint64>(-1) : parseSize(totalText);
    if (!first || !last || !total || *last < *first || (*total >= 0 && *last >= *total))
        return std::nullopt;
    return ContentRange{*first, *last, *total};
}

namespace {

// Every value of the header lines called name, a list ("a, b") split into its members.
QList<QByteArray> headerValues(QByteArrayView headers, QByteArrayView name)
{
    QList<QByteArray> values;
    for (const QByteArray& line : headers.toByteArray().split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon != name.size() || QByteArrayView(line).first(colon).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // "Content-Length: 10, 10" yields two values, both "10".
        for (const QByteArray& value : line.sliced(colon + 1).split(','))
            values.append(value.trimmed());
    }
    return values;
}

// A Content-Length said more than once must say the same each time (RFC 9110 8.6); nullopt in
// ok marks a contradiction.
std::optional<qint64> contentLengthOf(QByteArrayView header, bool& ok)
{
    ok = true;
    std::optional<qint64> length;
    bool first = true;
    // Each value is compared with the one before it: "10" then "12" clears ok. An unparsable value
    // becomes nullopt, which also differs from a parsed one.
    for (const QByteArray& value : headerValues(header, "Content-Length")) {
        const std::optional<qint64> parsed = parseSize(value);
        if (!first && parsed != length)
            ok = false;
        length = parsed;
        first = false;
    }
    return length;
}

std::optional<QDateTime> httpDate(const QByteArray& text)
{
    // IMF-fixdate ("Sun, 06 Nov 1994 08:49:37 GMT"); the obsolete forms are never strong enough.
    if (!text.endsWith(" GMT"))
        return std::nullopt;
    // Swapping " GMT" for " +0000" lets Qt's RFC 2822 parser read the date as UTC.
    const QDateTime time = QDateTime::fromString(QString::fromLatin1(text.chopped(4) + " +0000"), Qt::RFC2822Date);
    return time.isValid() ? std::optional<QDateTime>(time) : std::nullopt;
}

bool isWeakTag(const QByteArray& tag)
{
    return tag.startsWith("W/");
}

} // namespace

HttpReply parseHttpReply(QByteArrayView header)
{
    HttpReply reply;
    const qsizetype lineEnd = header.indexOf('\n');
    const QByteArrayView statusLine = (lineEnd < 0 ? header : header.first(lineEnd)).trimmed();
    // Without an "HTTP/" status line every field keeps its default, status 0 included.
    if (!statusLine.startsWith("HTTP/"))
        return reply;
    reply.status = GetStatusCode(statusLine);
    reply.statusLine = QString::fromLatin1(statusLine);
    bool lengthsAgree = true;
    reply.contentLength = contentLengthOf(header, lengthsAgree);
    // Contradicting lengths make the whole reply count as unreadable.
    if (!lengthsAgree)
        reply.status = 0;
    // A Content-Range that is present but malformed leaves contentRange empty.
    if (const QByteArray range = GetHeaderValue(header, "Content-Range"); !range.isEmpty())
        reply.contentRange = parseContentRange(range);
    reply.location = QString::fromLatin1(GetHeaderValue(header, "Location"));
    reply.contentType = GetHeaderValue(header, "Content-Type").toLower();
    // A substring test on the lowercased value, so "gzip, chunked" also counts.
    reply.chunked = GetHeaderValue(header, "Transfer-Encoding").toLower().contains("chunked");
    reply.etag = GetHeaderValue(header, "ETag");
    reply.lastModified = GetHeaderValue(header, "Last-Modified");
    reply.date = GetHeaderValue(header, "Date");
    return reply;
}

QByteArray rangeValidator(const HttpReply& reply)
{
    if (!reply.etag.isEmpty() && !isWeakTag(reply.etag))
        return reply.etag;
    // A weak tag yields no validator at all, even when a Last-Modified date is present.
    if (!reply.etag.isEmpty())
        return {};
    const auto modified = httpDate(reply.lastModified);
    const auto date = httpDate(reply.date);
    // Last-Modified 08:49:36 with Date 08:49:37 passes, while both in the same second yield empty.
    if (modified && date && modified->secsTo(*date) >= 1)
        return reply.lastModified;
    return {};
}

bool validatorChanged(const QByteArray& validator, const HttpReply& reply)
{
    if (validator.isEmpty())
        return false;
    // Entity tags are quoted, so a validator starting with '"' is compared with the reply's ETag.
    // Anything else is a date and is compared with Last-Modified.
    const bool isTag = validator.startsWith('"');
    const QByteArray& now = isTag ? reply.etag : reply.lastModified;
    return !now.isEmpty() && now != validator;
}

QString GetError(int ErrNum)
{
    struct Entry {
        int status;
        const char* id;
        const char* text;
    };
    static constexpr Entry table[] = {
        {400, "13033", "HTTP 400-Bad Request"},
        {401, "13034", "HTTP 401.x-You are not authorized to view this page"},
        {403, "13035", "HTTP 403.x - Forbidden: Acess Denied"},
        {404, "13032", "HTTP 404-Object Not Found"},
        {405, "13036", "HTTP 405 - Resource Not Allowed"},
        {406, "13037", "HTTP Error 406 - Not Acceptable"},
        {407, "13038", "HTTP 407 - Proxy Authentication Required"},
        {410, "13039", "HTTP Error 410 - Permanently not available"},
        {412, "13040", "HTTP 412 - Precondition Failed"},
        {414, "13041", "HTTP 414 - Request - URI Too Long"},
        {500, "13044", "HTTP Error 500-Server Error - The server failed to fulfill an apparently valid request"},
        {501, "13042", "Error 501 - Not implemented"},
        {502, "13043", "HTTP 502 - Bad Gateway"},
    };
    // A status not listed in the table yields "SUCCESS". A listed one passes its id and default
    // English text to SetCaptionfromINI.
    for (const Entry& entry : table)
        if (entry.status == ErrNum)
            return SetCaptionfromINI(QString::fromLatin1(entry.id), QString::fromLatin1(entry.text));
    return QStringLiteral("SUCCESS");
}

QString resolveLocation(const QString& currentUrl, const QString& location)
{
    const QUrl target(location.trimmed());
    if (location.trimmed().isEmpty() || !target.isValid())
        return {};
    return QUrl(currentUrl).resolved(target).toString(QUrl::FullyEncoded);
}

} // namespace engine
