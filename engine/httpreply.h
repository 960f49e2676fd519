#pragma once

// Reading and judging the reply header of an HTTP/1.x server.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace engine {

// Collects the bytes of one reply header up to its blank line, however the server splits or
// merges them with the body; what follows the blank line is body and is left to the caller.
class HttpHeaderReader {
public:
    static constexpr qsizetype maxHeaderSize = 64 * 1024;
    enum class State { NeedMore, Done, TooLarge };

    // Takes bytes from the front of chunk; returns how many belong to the header.
    qsizetype feed(QByteArrayView chunk);
    State state() const { return state_; }
    // The header without its blank line; complete once state() is Done.
    const QByteArray& header() const { return header_; }
    void reset();

private:
    QByteArray header_;
    qsizetype lineLength_ = 0;   // characters since the last LF, CR not counted
    State state_ = State::NeedMore;
};

struct ContentRange {
    qint64 first = 0;
    qint64 last = 0;
    qint64 total = -1;   // -1 for "*"
};

// What the engine looks at in a reply header.
struct HttpReply {
    // 0: the reply cannot be read (no readable status line, or lengths that contradict each other)
    int status = 0;
    QString statusLine;   // as the server wrote it, for a status the download has no text of its own for
    std::optional<qint64> contentLength;
    std::optional<ContentRange> contentRange;
    QString location;
    QByteArray contentType;
    bool chunked = false;
    QByteArray etag;
    QByteArray lastModified;
    QByteArray date;
};

HttpReply parseHttpReply(QByteArrayView header);

// The status number of a status line: the three digits after its first blank, 0 when they are
// not three digits standing alone ("2000" is no status).
int GetStatusCode(QByteArrayView reply);
// The text shown for an error status, or "SUCCESS" for every status that is not an error.
QString GetError(int ErrNum);
// The value of the header line called name (with or without its colon), matched case-insensitively
// at the start of a line and trimmed; "" when there is none.
QByteArray GetHeaderValue(QByteArrayView headers, QByteArrayView name);
// "bytes FIRST-LAST/TOTAL"; nullopt for anything else.
std::optional<ContentRange> parseContentRange(QByteArrayView value);

// What a ranged request names in If-Range so that the server sends the rest only of the same
// file: a strong entity tag, else a Last-Modified date that the reply's own Date shows to be
// strong (at least a second older); empty when the reply carries neither.
QByteArray rangeValidator(const HttpReply& reply);
// The reply shows a file other than the one validator was taken from: its entity tag or date
// (whichever validator is) differs. A reply without one shows nothing.
bool validatorChanged(const QByteArray& validator, const HttpReply& reply);

// location resolved against the URL it came from; empty when it is not a URL.
QString resolveLocation(const QString& currentUrl, const QString& location);

} // namespace engine
