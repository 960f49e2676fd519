#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

namespace engine {

// One complete reply of an FTP server: every line of a multi-line reply, each ended by CR LF.
struct FtpReply {
    QByteArray code;   // the three characters that begin the reply
    QByteArray text;

    // The code as a number; 0 when it is not three digits.
    int number() const;
};

// Joins the bytes of a control connection into whole replies (RFC 959 4.2): a reply ends with
// the line that begins with its code and a blank; a multi-line reply ("xyz-" first line) runs
// until that line. Chunks may split a reply anywhere or carry several replies.
class FtpReplyAssembler {
public:
    // Longest reply kept; a server that sends more without ending it is misbehaving.
    static constexpr qsizetype maxReplySize = 64 * 1024;

    // The replies that the chunk completes, in order.
    std::vector<FtpReply> feed(QByteArrayView chunk);
    // A reply grew past maxReplySize; nothing more is assembled.
    bool overflowed() const { return overflowed_; }
    void reset();

private:
    void takeLine(QByteArray line, std::vector<FtpReply>& done);

    QByteArray partialLine_;
    FtpReply current_;
    bool inMultiLine_ = false;
    bool overflowed_ = false;
};

} // namespace engine
