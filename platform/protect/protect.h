#pragma once

// Stored secrets (saved passwords, profile credentials) are sealed with a per-user key.
//
// Sealed form: "\x01seal1:" followed by URL-safe base64 (no padding) of nonce + ciphertext
// (XSalsa20-Poly1305). The leading U+0001 keeps it apart from clear passwords and from the old
// scrambled form (codes shifted up by more than 1), neither of which starts with that character.
// After it come printable characters only, so INI files, "Settings.ini" and registry values
// carry it as one line.
//
// Key file: registryDir() / "protect.key", 32 random bytes, mode 0600, made by the first
// caller that needs it; processes that race to make it all end up using the same key.

#include <optional>
#include <string>
#include <string_view>

namespace platform::protect {

inline constexpr std::string_view sealedPrefix = "\x01seal1:";

// Carries the sealed prefix.
bool isSealed(std::string_view text);

// nullopt only when the key file cannot be made or read.
std::optional<std::string> seal(std::string_view clear);

// nullopt when not sealed, damaged, or sealed with another key; never the sealed bytes.
std::optional<std::string> open(std::string_view text);

// A stored secret as its reader needs it: sealed text opened, any other text taken as the older
// clear form it is. nullopt only for sealed text that cannot be opened.
std::optional<std::string> openStored(std::string_view stored);

} // namespace platform::protect
