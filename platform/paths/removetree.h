#pragma once

// Removing a folder with everything in it, as housekeeping and emptying the trash need it.
// Symbolic links are removed themselves and never followed, also when one is swapped in while
// the removal runs: every folder is opened relative to its parent without following links.
// Standard library and POSIX only.

#include <filesystem>
#include <system_error>

namespace platform {

// Removes path: a file or link, or a folder with all it holds (read-only entries too, as far as
// the folders' permissions allow). Goes on past entries it cannot remove and returns the first
// failure; std::errc::no_such_file_or_directory when path does not exist.
std::error_code removeTree(const std::filesystem::path& path);

// Removes everything folder holds and keeps the folder itself; the same rules as removeTree.
std::error_code removeFolderContents(const std::filesystem::path& folder);

// The same two for base / below, where base is taken as it is (links in it followed: it is the
// caller's own folder) and no part of the relative path below is followed when it is a link.
std::error_code removeTree(const std::filesystem::path& base, const std::filesystem::path& below);
std::error_code removeFolderContents(const std::filesystem::path& base, const std::filesystem::path& below);

} // namespace platform
