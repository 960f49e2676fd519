#pragma once

// Reading a file whole, replacing it so that a reader sees either the old or the new file,
// never a part of one, and appending to it. Standard library and POSIX only.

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
// flushes the folder. The file then has mode 0600, also when the one it replaces was open to
// others. On failure file is left as it was.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);

// Appends bytes to file, which is created when missing, and leaves it with mode 0600 where it
// is ours to change. The error of the failing step, or none.
std::error_code appendToFile(const std::filesystem::path& file, std::string_view bytes);

} // namespace platform
