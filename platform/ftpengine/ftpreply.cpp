/*
 * Turns control-connection bytes into FtpReply values. feed splits each chunk at LF, drops a
 * trailing CR and hands every line to takeLine, which groups lines into replies by their opening
 * code and pushes each finished reply to the caller's vector. The partial line, the reply being
 * built and its byte count persist between feed calls, so a chunk may end anywhere. Once
 * overflowed, nothing more is assembled until reset.
 */
#include "platform/ftpengine/ftpreply.h"

#include <utility>

namespace platform::ftpengine {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool startsWithCode(std::string_view line)
{
    return line.size() >= 3 && isDigit(line[0]) && isDigit(line[1]) && isDigit(line[2]);
}

} // namespace

std::string_view FtpReply::firstText() const
{
    if (lines.empty())
        return {};
    std::string_view first = lines.front();
    // A line of four characters or fewer gives empty text, so both "220" and "220 " yield "".
    return first.size() > 4 ? first.substr(4) : std::string_view();
}

std::string FtpReply::text() const
{
    std::string joined;
    for (const std::string& line : lines) {
        if (!joined.empty())
            joined += '\n';
        joined += line;
    }
    return joined;
}

void FtpReplyAssembler::feed(std::string_view chunk, std::vector<FtpReply>& done)
{
    while (!overflowed_ && !chunk.empty()) {
        const std::size_t newline = chunk.find('\n');
        if (newline == std::string_view::npos) {
            partialLine_.append(chunk);
            break;
        }
        partialLine_.append(chunk.substr(0, newline));
        chunk.remove_prefix(newline + 1);
        // exchange moves the finished line out and leaves partialLine_ empty for the next one.
        std::string line = std::exchange(partialLine_, {});
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        takeLine(line, done);
    }
    // Checked again after the loop, so a line that never ends counts against the limit together
    // with the lines already held. For example, 60 KiB of held lines plus 5 KiB of an unended line
    // overflows.
    if (partialLine_.size() + currentSize_ > maxReplySize)
        overflowed_ = true;
    if (overflowed_) {
        partialLine_.clear();
        current_ = {};
        currentSize_ = 0;
    }
}

void FtpReplyAssembler::takeLine(std::string_view line, std::vector<FtpReply>& done)
{
    // Two bytes per line stand for the stripped CR LF, so the count follows the bytes on the wire.
    currentSize_ += line.size() + 2;
    if (currentSize_ > maxReplySize) {
        overflowed_ = true;
        return;
    }
    current_.lines.emplace_back(line);
    if (current_.lines.size() == 1) {
        // Kept as text, so a closing line must repeat these exact three characters.
        openingCode_ = std::string(line.substr(0, 3));
        current_.code = startsWithCode(line) ? std::stoi(openingCode_) : 0;
        // "xyz-" opens a multi-line reply; anything else is a whole reply in one line.
        if (current_.code != 0 && line.size() > 3 && line[3] == '-')
            return;
    } else {
        // Only "xyz " (or "xyz" alone) with the opening code ends it; other lines may start with digits.
        const bool closes = line.substr(0, 3) == openingCode_ && (line.size() == 3 || line[3] == ' ');
        if (!closes)
            return;
    }
    // A complete reply resets the count, so the limit applies to each reply, not to each feed
    // call.
    currentSize_ = 0;
    done.push_back(std::exchange(current_, {}));
}

void FtpReplyAssembler::reset()
{
    partialLine_.clear();
    current_ = {};
    currentSize_ = 0;
    openingCode_.clear();
    overflowed_ = false;
}

} // namespace platform::ftpengine
