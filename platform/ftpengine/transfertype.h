#pragma once

// The transfer type a file goes with when it is chosen by the file's extension.

#include <string>
#include <string_view>
#include <vector>

namespace platform::ftpengine {

// ASCII when the extension of the path's file name (after its last dot), in lower case, is one
// of asciiExtensions exactly; binary otherwise, also for a name without an extension.
int transferTypeByExtension(std::string_view path, const std::vector<std::string>& asciiExtensions);

} // namespace platform::ftpengine
