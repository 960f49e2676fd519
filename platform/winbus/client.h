#pragma once

// The calling side of the window bus: find the titled windows of this user's programs and set
// the text of one, waiting until its program has handled it. Standard library only.

#include "platform/winbus/frames.h"

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace platform::winbus {

struct WindowEntry {
    std::filesystem::path endpoint;  // the socket of the window's program
    PublishedWindow window;
};

// The published top-level windows of this user's programs, oldest first. Sockets of programs
// that are gone are removed on the way; a program that does not answer within a short time
// (a stopped process) or belongs to another user is left out.
std::vector<WindowEntry> topLevelWindows();

enum class Delivery {
    Handled,       // the program's handler has finished
    NoSuchWindow,  // the program no longer has that window
    Refused,       // a text the window cannot take whole, or a program of another user
    Failed,        // no connection, or the program went away before it answered
};

// Sets the text of window (a published window or its first child) and returns once the
// program's handler for it has finished, however long that takes: the handler may wait for a
// person. Texts longer than MaxTextSize bytes are refused without being sent.
Delivery setWindowText(const std::filesystem::path& endpoint, std::uint32_t window, std::string_view text);

// Removes the sockets of programs that are gone.
void removeStaleEndpoints();

} // namespace platform::winbus
