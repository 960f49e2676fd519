#pragma once

// What the programs say to each other about their windows. A frame is a 4-byte big-endian
// payload length followed by the payload; the payload's first byte names the message.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform::winbus {

inline constexpr std::size_t MaxPayloadSize = 64 * 1024;
// Longer texts are not sent: a text box would cut them.
inline constexpr std::size_t MaxTextSize = 32767;
// What a window list carries at most; longer titles are cut, further windows left out.
inline constexpr std::size_t MaxTitleSize = 1024;
inline constexpr std::size_t MaxWindows = 32;

struct PublishedWindow {
    std::uint32_t window = 0;
    std::uint64_t created = 0;  // creationStamp() when published; orders windows of all programs
    std::string title;          // UTF-8
    std::uint32_t firstChild = 0;  // 0: none

    friend bool operator==(const PublishedWindow&, const PublishedWindow&) = default;
};

struct ListWindowsRequest {
    friend bool operator==(const ListWindowsRequest&, const ListWindowsRequest&) = default;
};

struct WindowListReply {
    std::vector<PublishedWindow> windows;
    friend bool operator==(const WindowListReply&, const WindowListReply&) = default;
};

// Sets the text of a window; answered once the receiver's handler has finished.
struct SetTextRequest {
    std::uint32_t window = 0;
    std::string text;  // UTF-8
    friend bool operator==(const SetTextRequest&, const SetTextRequest&) = default;
};

enum class SetTextStatus : std::uint8_t {
    Handled = 0,
    NoSuchWindow = 1,
    Refused = 2,  // a text the window cannot take whole
};

struct SetTextReply {
    SetTextStatus status = SetTextStatus::Handled;
    friend bool operator==(const SetTextReply&, const SetTextReply&) = default;
};

using Message = std::variant<ListWindowsRequest, WindowListReply, SetTextRequest, SetTextReply>;

// A stamp from the system-wide monotonic clock, so windows of all programs sort by creation.
std::uint64_t creationStamp();

// The whole frame; nullopt when the payload would exceed MaxPayloadSize (a long text).
std::optional<std::string> encodeFrame(const Message& message);
// nullopt for a payload that is not exactly one well-formed message.
std::optional<Message> decodePayload(std::string_view payload);

// Cuts a byte stream into payloads.
class FrameReader {
public:
    void append(std::string_view bytes);
    // The next whole payload, nullopt while it has not all arrived or once the stream is broken.
    std::optional<std::string> next();
    // A frame announced more than MaxPayloadSize: nothing after it can be trusted.
    bool broken() const { return broken_; }

private:
    std::string buffer_;
    bool broken_ = false;
};

} // namespace platform::winbus
