/*
 * Turns the bus messages into length-prefixed frames and back. Writer appends big-endian numbers
 * and texts with a 4-byte length to a growing string. Reader takes the same shapes from a view and
 * reports input that is too short as nullopt instead of reading past it. The write overloads and
 * readMessage mirror each other field by field, so a change to one layout must be made in both.
 * encodeFrame reserves the 4-byte length, writes the message and then fills the length in;
 * FrameReader gathers stream bytes and hands out whole payloads, which decodePayload turns back
 * into a Message.
 */
#include "platform/winbus/frames.h"

#include <algorithm>
#include <chrono>

namespace platform::winbus {
namespace {

// Requests have the high bit clear and replies have it set; any byte not listed here makes
// readMessage fail.
enum class Kind : std::uint8_t { ListWindows = 1, SetText = 2, WindowList = 0x81, SetTextDone = 0x82 };

class Writer {
public:
    void byte(std::uint8_t value) { bytes_.push_back(char(value)); }
    void number(std::uint64_t value, int size)
    {
        // Most significant byte first: number(0x01020304, 4) appends 01 02 03 04, and bits above
        // size bytes are dropped.
        for (int shift = 8 * (size - 1); shift >= 0; shift -= 8)
            byte(std::uint8_t(value >> shift));
    }
    void text(std::string_view value)
    {
        // A text is its byte count as 4 bytes, then the bytes: "ab" becomes 00 00 00 02 'a' 'b'.
        number(value.size(), 4);
        bytes_.append(value);
    }
    std::string& bytes() { return bytes_; }

private:
    std::string bytes_;
};

class Reader {
public:
    explicit Reader(std::string_view bytes) : rest_(bytes) {}
    std::optional<std::uint64_t> number(int size)
    {
        // Input that is too short fails without consuming anything, so rest_ is unchanged after a
        // nullopt.
        if (rest_.size() < std::size_t(size))
            return std::nullopt;
        std::uint64_t value = 0;
        for (int i = 0; i < size; ++i)
            value = value << 8 | std::uint8_t(rest_[i]);
        rest_.remove_prefix(size);
        return value;
    }
    std::optional<std::string> text()
    {
        const auto size = number(4);
        // A length larger than what is left is rejected, so a corrupt count cannot read past the
        // payload.
        if (!size || *size > rest_.size())
            return std::nullopt;
        std::string value(rest_.substr(0, *size));
        rest_.remove_prefix(*size);
        return value;
    }
    bool atEnd() const { return rest_.empty(); }

private:
    std::string_view rest_;
};

// Cut at a character boundary, so a cut title is still UTF-8.
std::string_view cutTitle(std::string_view title)
{
    if (title.size() <= MaxTitleSize)
        return title;
    std::size_t end = MaxTitleSize;
    // Backs off over UTF-8 continuation bytes (10xxxxxx) at the cut. If a three-byte character
    // starts at 1022, bytes 1023 and 1024 are continuations and the title is cut to 1022 bytes.
    while (end > 0 && (std::uint8_t(title[end]) & 0xC0) == 0x80)
        --end;
    return title.substr(0, end);
}

void write(Writer& out, const ListWindowsRequest&)
{
    out.byte(std::uint8_t(Kind::ListWindows));
}

void write(Writer& out, const WindowListReply& reply)
{
    out.byte(std::uint8_t(Kind::WindowList));
    // At most MaxWindows entries are sent, and titles are at most MaxTitleSize bytes, so a list is
    // at most 1 + 4 + 32 × 1044 = 33413 bytes, under MaxPayloadSize.
    const std::size_t count = std::min(reply.windows.size(), MaxWindows);
    out.number(count, 4);
    for (std::size_t i = 0; i < count; ++i) {
        const PublishedWindow& window = reply.windows[i];
        out.number(window.window, 4);
        out.number(window.created, 8);
        out.text(cutTitle(window.title));
        out.number(window.firstChild, 4);
    }
}

void write(Writer& out, const SetTextRequest& request)
{
    out.byte(std::uint8_t(Kind::SetText));
    out.number(request.window, 4);
    out.text(request.text);
}

void write(Writer& out, const SetTextReply& reply)
{
    out.byte(std::uint8_t(Kind::SetTextDone));
    out.byte(std::uint8_t(reply.status));
}

std::optional<Message> readWindowList(Reader& in)
{
    const auto count = in.number(4);
    // A count above MaxWindows is refused before any window is read, which bounds the list.
    if (!count || *count > MaxWindows)
        return std::nullopt;
    WindowListReply reply;
    for (std::uint64_t i = 0; i < *count; ++i) {
        PublishedWindow window;
        const auto id = in.number(4);
        const auto created = in.number(8);
        auto title = in.text();
        const auto child = in.number(4);
        // All four fields are read before any is checked; one missing field fails the whole list.
        if (!id || !created || !title || !child)
            return std::nullopt;
        window.window = std::uint32_t(*id);
        window.created = *created;
        window.title = std::move(*title);
        window.firstChild = std::uint32_t(*child);
        reply.windows.push_back(std::move(window));
    }
    return reply;
}

std::optional<Message> readMessage(Reader& in)
{
    const auto kind = in.number(1);
    if (!kind)
        return std::nullopt;
    switch (Kind(*kind)) {
    case Kind::ListWindows: return ListWindowsRequest{};
    case Kind::WindowList: return readWindowList(in);
    case Kind::SetText: {
        const auto window = in.number(4);
        auto text = in.text();
        if (!window || !text)
            return std::nullopt;
        return SetTextRequest{std::uint32_t(*window), std::move(*text)};
    }
    case Kind::SetTextDone: {
        const auto status = in.number(1);
        // Only statuses 0 to 2 (Handled, NoSuchWindow, Refused) are accepted.
        if (!status || *status > std::uint8_t(SetTextStatus::Refused))
            return std::nullopt;
        return SetTextReply{SetTextStatus(*status)};
    }
    }
    // Reached for a kind byte that names no message.
    return std::nullopt;
}

} // namespace

std::uint64_t creationStamp()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Nanoseconds of steady_clock since its epoch, as an unsigned 64-bit value.
    return std::uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

std::optional<std::string> encodeFrame(const Message& message)
{
    Writer out;
    out.number(0, 4);  // the length, filled in below
    std::visit([&](const auto& m) { write(out, m); }, message);
    std::string& frame = out.bytes();
    // The payload length leaves out the 4-byte prefix.
    const std::size_t payload = frame.size() - 4;
    if (payload > MaxPayloadSize)
        return std::nullopt;
    for (int i = 0; i < 4; ++i)
        frame[i] = char(std::uint8_t(payload >> (8 * (3 - i))));
    return std::move(frame);
}

std::optional<Message> decodePayload(std::string_view payload)
{
    Reader in(payload);
    auto message = readMessage(in);
    // Bytes left over after a complete message make the payload invalid.
    if (!message || !in.atEnd())
        return std::nullopt;
    return message;
}

void FrameReader::append(std::string_view bytes)
{
    // Once the stream is broken, new bytes are dropped, so next keeps returning nullopt.
    if (!broken_)
        buffer_.append(bytes);
}

std::optional<std::string> FrameReader::next()
{
    if (broken_ || buffer_.size() < 4)
        return std::nullopt;
    std::size_t size = 0;
    for (int i = 0; i < 4; ++i)
        size = size << 8 | std::uint8_t(buffer_[i]);
    // Marks the stream broken and frees the buffer, so no later call returns a payload.
    if (size > MaxPayloadSize) {
        broken_ = true;
        buffer_.clear();
        return std::nullopt;
    }
    // Waits for the whole payload; the header stays in buffer_ and is parsed again on the next
    // call.
    if (buffer_.size() < 4 + size)
        return std::nullopt;
    std::string payload = buffer_.substr(4, size);
    // Removes exactly this frame and leaves the start of any following frame in place.
    buffer_.erase(0, 4 + size);
    return payload;
}

} // namespace platform::winbus
