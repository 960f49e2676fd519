#pragma once

// Reading a file whole and replacing it so that a reader sees either the old or the new
// file, never a part of one. Standard library and POSIX only.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

// The whole file, or nullopt with the reason in error (std::errc::no_such_file_or_directory
// when it does not exist).
std::optional<std::string> readFile(const std::filesystem::path& file, std::error_code& error);

// Writes bytes to a temporary file beside file, flushes it to disk, renames it over file and
// flushes the folder. An existing file keeps its permissions; a new one gets newFilePerms
// (less the umask). On failure file is left as it was.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                         std::filesystem::perms newFilePerms = std::filesystem::perms::owner_read
                             | std::filesystem::perms::owner_write | std::filesystem::perms::group_read
                             | std::filesystem::perms::group_write | std::filesystem::perms::others_read
                             | std::filesystem::perms::others_write);

} // namespace platform
