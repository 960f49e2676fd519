/*
 * Seals and opens stored secrets with libsodium's secretbox, using the per-user key file. A sealed
 * box is a random nonce followed by the MAC and ciphertext, written as base64 after the sealed
 * prefix. open undoes each step and requires the box to be at least header-sized before
 * decrypting. sodium_init runs once, on the first seal or open.
 */
#include "platform/protect/protect.h"

#include "platform/protect/keyfile.h"

#include <sodium.h>
#include <vector>

namespace platform::protect {
namespace {

constexpr int base64Variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
constexpr std::size_t headerSize = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::string toBase64(const std::vector<unsigned char>& bytes)
{
    // ENCODED_LEN counts the terminating NUL, so 3 bytes give 5: 4 characters plus the NUL.
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), base64Variant), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), base64Variant);
    text.resize(text.size() - 1); // the encoder's terminating NUL
    return text;
}

std::optional<std::vector<unsigned char>> fromBase64(std::string_view text)
{
    // This is an upper bound on the decoded size: 6 characters give 6*3/4+1 = 5, and they decode
    // to at most 4 bytes.
    std::vector<unsigned char> bytes(text.size() * 3 / 4 + 1);
    std::size_t length = 0;
    const char* end = nullptr;
    // If the decoder stops before the end, the text is refused instead of losing its trailing
    // characters.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
            base64Variant)
            != 0
        || end != text.data() + text.size())
        return std::nullopt;
    bytes.resize(length);
    return bytes;
}

} // namespace

bool isSealed(std::string_view text)
{
    return text.starts_with(sealedPrefix);
}

std::optional<std::string> seal(std::string_view clear)
{
    if (!sodiumReady())
        return std::nullopt;
    const auto key = readOrCreateKey(keyFilePath());
    if (!key)
        return std::nullopt;

    std::vector<unsigned char> box(headerSize + clear.size());
    unsigned char* nonce = box.data();
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(clear.data()),
        clear.size(), nonce, key->data());
    return std::string(sealedPrefix) + toBase64(box);
}

std::optional<std::string> open(std::string_view text)
{
    if (!isSealed(text) || !sodiumReady())
        return std::nullopt;
    const auto box = fromBase64(text.substr(sealedPrefix.size()));
    if (!box || box->size() < headerSize)
        return std::nullopt;
    // Opening never makes a key: without the file nothing sealed here can be opened anyway.
    const auto key = readKey(keyFilePath());
    if (!key)
        return std::nullopt;

    const unsigned char* nonce = box->data();
    std::string clear(box->size() - headerSize, '\0');
    // The MAC and ciphertext follow the nonce; a wrong key or any changed byte fails verification,
    // and no clear text is returned.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(clear.data()), nonce + crypto_secretbox_NONCEBYTES,
            box->size() - crypto_secretbox_NONCEBYTES, nonce, key->data())
        != 0)
        return std::nullopt;
    return clear;
}

std::optional<std::string> openStored(std::string_view stored)
{
    if (!isSealed(stored))
        return std::string(stored);
    return open(stored);
}

} // namespace platform::protect
