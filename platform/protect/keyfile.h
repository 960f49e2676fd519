#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <sodium.h>

namespace platform::protect {

// A secretbox key that is wiped when it goes out of scope.
class Key {
public:
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    Key(Key&& other) noexcept : bytes_(other.bytes_) { sodium_memzero(other.bytes_.data(), other.bytes_.size()); }
    Key& operator=(Key&&) = delete;
    ~Key() { sodium_memzero(bytes_.data(), bytes_.size()); }

    unsigned char* data() { return bytes_.data(); }
    const unsigned char* data() const { return bytes_.data(); }
    static constexpr std::size_t size() { return crypto_secretbox_KEYBYTES; }

private:
    std::array<unsigned char, crypto_secretbox_KEYBYTES> bytes_ {};
};

std::filesystem::path keyFilePath();

// The key in the key file; nullopt when it is missing, not ours, or not a key.
std::optional<Key> readKey(const std::filesystem::path& file);

// The key in the key file, making the file first when there is none.
std::optional<Key> readOrCreateKey(const std::filesystem::path& file);

} // namespace platform::protect
