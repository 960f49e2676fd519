#pragma once

// Replies of an FTP server's control connection, assembled from whatever chunks the
// connection delivers. Standard library only.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ftpengine {

// One complete reply: every line, without line ends.
struct FtpReply {
    int code = 0;                     // 0 when the reply does not begin with three digits
    std::vector<std::string> lines;

    // The text after the code of the first line ("227 Entering ..." gives "Entering ...").
    std::string_view firstText() const;
    // All lines joined with "\n"; what the parsers of 150, 227, 229 and 257 read.
    std::string text() const;
    bool positivePreliminary() const { return code >= 100 && code < 200; }
    bool positiveCompletion() const { return code >= 200 && code < 300; }
    bool positiveIntermediate() const { return code >= 300 && code < 400; }
};

// Joins the bytes of a control connection into whole replies (RFC 959 4.2): a reply ends with
// the line that begins with its code and a blank; a multi-line reply ("xyz-" first line) runs
// until that line. Chunks may split a reply anywhere or carry several replies; lines may end
// with CR LF or a bare LF.
class FtpReplyAssembler {
public:
    // Longest reply kept; a server that sends more without ending it is misbehaving.
    static constexpr std::size_t maxReplySize = 64 * 1024;
    // Why a connection whose reply overflowed cannot go on.
    static constexpr std::string_view overflowText = "The server sent a reply line that never ends.";

    // Appends the replies that the chunk completes to done, in order.
    void feed(std::string_view chunk, std::vector<FtpReply>& done);
    // A reply (or one line of it) grew past maxReplySize; nothing more is assembled.
    bool overflowed() const { return overflowed_; }
    // Bytes of a reply received but not yet complete.
    bool hasPartial() const { return !partialLine_.empty() || !current_.lines.empty(); }
    void reset();

private:
    void takeLine(std::string_view line, std::vector<FtpReply>& done);

    std::string partialLine_;
    FtpReply current_;
    std::size_t currentSize_ = 0;
    std::string openingCode_;
    bool overflowed_ = false;
};

} // namespace platform::ftpengine
