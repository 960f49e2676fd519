#pragma once

// Where the window sockets of this user's programs live: a folder of platform::runtimeDir(),
// private to the user. Anything found there is trusted only when it belongs to the user.

#include <filesystem>
#include <optional>

namespace platform::winbus {

// runtimeDir()/winbus, created with mode 0700; nullopt when it or runtimeDir() is not a folder
// of this user that only the user can enter.
std::optional<std::filesystem::path> busFolder();

// A real folder (no link) of this user with no access for group or others.
bool isPrivateFolder(const std::filesystem::path& folder);

// A socket file (no link) of this user.
bool isOwnSocket(const std::filesystem::path& file);

} // namespace platform::winbus
