#pragma once

// Blocking-with-deadline I/O on the Unix sockets of the window bus.

#include "platform/textfile/filedescriptor.h"
#include "platform/winbus/frames.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform::winbus {

// How a connection attempt ended.
enum class ConnectResult { Connected, Stale, Refused, Failed };

// Connects to the socket file, waiting up to timeout while the program's listen queue is full (it
// lives but is slow to accept); Stale when no program listens there any more (the file is then
// removed), Refused when the file or the listening program belongs to another user.
ConnectResult connectEndpoint(const std::filesystem::path& endpoint, std::chrono::milliseconds timeout,
                              FileDescriptor& socket);

// The uid of the program at the other end, nullopt when it cannot be told.
std::optional<unsigned> peerUid(int fd);
bool peerIsThisUser(int fd);

// Sends every byte (never raising SIGPIPE); false on an error or when the deadline passes.
bool sendAll(int fd, std::string_view bytes, std::chrono::milliseconds timeout);

// Waits for one whole payload; nullopt when the peer closes, errs, breaks the framing or the
// timeout passes. A negative timeout waits as long as the peer lives.
std::optional<std::string> receivePayload(int fd, FrameReader& reader, std::chrono::milliseconds timeout);

} // namespace platform::winbus
