/*
 * Talks to other programs over sockets in the bus folder, with one connection per request.
 * endpoints lists every entry in the folder. windowsOf asks one endpoint for its window list, and
 * setWindowText sends one text and waits for the status. exchange sends the encoded frame within
 * AnswerTimeout and reads one reply payload. Each payload is decoded and checked for the expected
 * reply type; anything else counts as no answer.
 */
#include "platform/winbus/client.h"

#include "platform/winbus/busfolder.h"
#include "platform/winbus/socketio.h"

#include <algorithm>
#include <optional>
#include <tuple>

namespace platform::winbus {
namespace {

using namespace std::chrono_literals;

// A live program answers a listing at once, also while it waits in a dialog.
constexpr auto AnswerTimeout = 2000ms;
// A live program that is busy (many callers at once, a slow handler) makes room in its listen
// queue a little later; until then a caller waits rather than going on without it.
constexpr auto ConnectTimeout = 5000ms;

std::vector<std::filesystem::path> endpoints()
{
    std::vector<std::filesystem::path> found;
    const auto folder = busFolder();
    if (!folder)
        return found;
    std::error_code error;
    // The error_code overload keeps a missing or unreadable folder from throwing; the loop then
    // sees no entries.
    for (const auto& entry : std::filesystem::directory_iterator(*folder, error))
        found.push_back(entry.path());
    return found;
}

std::optional<std::string> exchange(int fd, const Message& request, std::chrono::milliseconds replyTimeout)
{
    const auto frame = encodeFrame(request);
    // Sending is bounded by AnswerTimeout in every case; only the wait for the reply uses
    // replyTimeout.
    if (!frame || !sendAll(fd, *frame, AnswerTimeout))
        return std::nullopt;
    FrameReader reader;
    return receivePayload(fd, reader, replyTimeout);
}

std::vector<PublishedWindow> windowsOf(const std::filesystem::path& endpoint)
{
    FileDescriptor socket(-1);
    // A program that cannot be reached adds no windows.
    if (connectEndpoint(endpoint, ConnectTimeout, socket) != ConnectResult::Connected)
        return {};
    const auto payload = exchange(socket.get(), ListWindowsRequest{}, AnswerTimeout);
    const auto reply = payload ? decodePayload(*payload) : std::nullopt;
    const auto* list = reply ? std::get_if<WindowListReply>(&*reply) : nullptr;
    // A reply of any other type also counts as no windows.
    return list ? list->windows : std::vector<PublishedWindow>{};
}

} // namespace

std::vector<WindowEntry> topLevelWindows()
{
    std::vector<WindowEntry> windows;
    for (const auto& endpoint : endpoints()) {
        for (PublishedWindow& window : windowsOf(endpoint))
            windows.push_back({endpoint, std::move(window)});
    }
    // Ordered by creation time, then by endpoint and window id, so windows created at the same
    // moment still come in a fixed order.
    std::sort(windows.begin(), windows.end(), [](const WindowEntry& a, const WindowEntry& b) {
        return std::tie(a.window.created, a.endpoint, a.window.window)
            < std::tie(b.window.created, b.endpoint, b.window.window);
    });
    return windows;
}

Delivery setWindowText(const std::filesystem::path& endpoint, std::uint32_t window, std::string_view text)
{
    // Checked before connecting, so an overlong text never reaches the program.
    if (text.size() > MaxTextSize)
        return Delivery::Refused;
    FileDescriptor socket(-1);
    switch (connectEndpoint(endpoint, ConnectTimeout, socket)) {
    case ConnectResult::Connected: break;
    case ConnectResult::Refused: return Delivery::Refused;
    case ConnectResult::Stale:
    case ConnectResult::Failed: return Delivery::Failed;
    }
    // Unlike a listing, the reply wait gets -1 ms rather than AnswerTimeout, since the handler may
    // wait for a person.
    const auto payload = exchange(socket.get(), SetTextRequest{window, std::string(text)}, std::chrono::milliseconds(-1));
    const auto reply = payload ? decodePayload(*payload) : std::nullopt;
    const auto* done = reply ? std::get_if<SetTextReply>(&*reply) : nullptr;
    if (!done)
        return Delivery::Failed;
    switch (done->status) {
    case SetTextStatus::Handled: return Delivery::Handled;
    case SetTextStatus::NoSuchWindow: return Delivery::NoSuchWindow;
    case SetTextStatus::Refused: return Delivery::Refused;
    }
    // A status value outside the three handled cases counts as Failed.
    return Delivery::Failed;
}

void removeStaleEndpoints()
{
    for (const auto& endpoint : endpoints()) {
        FileDescriptor socket(-1);
        // Each endpoint is only connected to and closed again; nothing is sent and the result is
        // not used.
        connectEndpoint(endpoint, AnswerTimeout, socket);
    }
}

} // namespace platform::winbus
