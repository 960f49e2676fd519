#pragma once

// File-name masks with * and ?, matched the way the system's file dialogs match them: letter
// case is ignored and ? stands for one character (not one byte) of a UTF-8 name.

#include <string_view>

namespace platform::ftpengine {

// An empty mask, "*" and "*.*" match every name, also one without a dot.
bool matchesMask(std::string_view name, std::string_view mask);

} // namespace platform::ftpengine
