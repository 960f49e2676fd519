#pragma once

// The temporary files our atomic saves and downloads write beside their targets, and the
// removal of those that a killed writer left behind. Standard library and POSIX only.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// A temporary that no writer holds is stale once it has not changed for this long.
inline constexpr std::chrono::minutes staleTemporaryAge{15};

// Removes the stale temporaries of folder, then creates a new temporary file beside file, open
// for writing and locked for as long as it stays open, and sets temporary to its path; -1 on
// failure. The name is random, and O_EXCL makes sure no other writer holds the same one.
int createTemporaryBeside(const std::filesystem::path& file, std::filesystem::perms perms,
                          std::filesystem::path& temporary);

// ".<start of the file name>.<16 hexadecimal digits>.quenmar-tmp": hidden, and a shape that
// only our temporaries have.
std::string temporaryName(std::string_view fileName, std::uint64_t random);
bool isTemporaryName(std::string_view name);

// Removes the temporaries of folder that we own, that no writer holds (a writer keeps its
// temporary locked) and that have not changed for unchangedFor. Nothing else is touched;
// failures are ignored.
void removeStaleTemporaries(const std::filesystem::path& folder,
                            std::chrono::seconds unchangedFor = staleTemporaryAge);

} // namespace platform
