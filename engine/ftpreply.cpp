/*
 * Turns raw control-connection bytes into whole FTP replies. feed keeps an unfinished line in
 * partialLine_ from one chunk to the next and passes each complete line to takeLine. takeLine adds
 * the line to current_ and emits the reply once a single-line reply or the closing line of a
 * multi-line reply arrives. Once a reply would pass maxReplySize, overflowed_ stops all further
 * assembly until reset clears every piece of state.
 */
#include "engine/ftpreply.h"

#include <utility>

namespace engine {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool startsWithCode(const QByteArray& line)
{
    return line.size() >= 3 && isDigit(line[0]) && isDigit(line[1]) && isDigit(line[2]);
}

// The line without its CR LF (or bare LF).
QByteArray withoutLineEnd(const QByteArray& line)
{
    qsizetype end = line.size();
    if (end > 0 && line[end - 1] == '\n')
        --end;
    if (end > 0 && line[end - 1] == '\r')
        --end;
    return line.left(end);
}

} // namespace

int FtpReply::number() const
{
    if (!startsWithCode(code))
        return 0;
    // For example "226" gives 2*100 + 2*10 + 6 = 226.
    return (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
}

std::vector<FtpReply> FtpReplyAssembler::feed(QByteArrayView chunk)
{
    std::vector<FtpReply> done;
    // After an overflow every chunk is dropped, and nothing more is returned until reset.
    if (overflowed_)
        return done;
    qsizetype from = 0;
    while (from < chunk.size()) {
        const qsizetype newline = chunk.indexOf('\n', from);
        if (newline < 0) {
            partialLine_.append(chunk.sliced(from));
            break;
        }
        partialLine_.append(chunk.sliced(from, newline + 1 - from));
        from = newline + 1;
        takeLine(std::exchange(partialLine_, {}), done);
    }
    // The unfinished line counts too, so a server that never sends LF still hits the limit.
    if (partialLine_.size() + current_.text.size() > maxReplySize) {
        overflowed_ = true;
        partialLine_.clear();
        current_ = {};
    }
    return done;
}

void FtpReplyAssembler::takeLine(QByteArray line, std::vector<FtpReply>& done)
{
    const QByteArray bare = withoutLineEnd(line);
    // The 2 covers the CR LF that replaces whatever line end the server sent.
    if (current_.text.size() + bare.size() + 2 > maxReplySize) {
        overflowed_ = true;
        return;
    }
    current_.text.append(bare).append("\r\n");
    if (!inMultiLine_) {
        // The code is taken even when the line does not start with digits, and number() then gives
        // 0.
        current_.code = bare.left(3);
        // "xyz-" opens a multi-line reply; anything else is a whole reply in one line.
        if (startsWithCode(bare) && bare.size() > 3 && bare[3] == '-') {
            inMultiLine_ = true;
            return;
        }
    } else {
        // Only "xyz " (or "xyz" alone) with the opening code ends it; other lines may start with digits.
        const bool closes = bare.startsWith(current_.code) && (bare.size() == 3 || bare[3] == ' ');
        if (!closes)
            return;
    }
    inMultiLine_ = false;
    // std::exchange hands over the finished reply and leaves current_ empty for the next one.
    done.push_back(std::exchange(current_, {}));
}

void FtpReplyAssembler::reset()
{
    partialLine_.clear();
    current_ = {};
    inMultiLine_ = false;
    overflowed_ = false;
}

} // namespace engine
