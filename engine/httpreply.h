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
    int status = 0;   // 0: no readable status line
    QString statusLine;   // as the server wrote it, for a status the download has no text of its own for
    std::optional<qint64> contentLength;
    std::optional<ContentRange> contentRange;
    QString location;
    QByteArray contentType;
    bool chunked = false;
};

HttpReply parseHttpReply(QByteArrayView header);

// The status number of a status line: the three characters after its first blank, 0 when they
// are not digits.
int GetStatusCode(QByteArrayView reply);
// The text shown for an error status, or "SUCCESS" for every status that is not an error.
QString GetError(int ErrNum);
// The value of the header line called name (with or without its colon), matched case-insensitively
// at the start of a line and trimmed; "" when there is none.
QByteArray GetHeaderValue(QByteArrayView headers, QByteArrayView name);
// "bytes FIRST-LAST/TOTAL"; nullopt for anything else.
std::optional<ContentRange> parseContentRange(QByteArrayView value);

// location resolved against the URL it came from; empty when it is not a URL.
QString resolveLocation(const QString& currentUrl, const QString& location);

} // namespace engine
