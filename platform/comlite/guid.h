#pragma once

// 128-bit identifiers of classes, interfaces and type libraries, written "{8-4-4-4-12}" in hex.

#include "platform/textfile/textcodec.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace comlite {

struct GUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint8_t Data4[8] = {};

    friend constexpr bool operator==(const GUID&, const GUID&) = default;
};

using IID = GUID;
using CLSID = GUID;

namespace detail {

constexpr std::optional<std::uint64_t> hexField(std::string_view text)
{
    std::uint64_t value = 0;
    for (char c : text) {
        const int digit = platform::text::hexDigitValue(c);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + std::uint64_t(digit);
    }
    return value;
}

} // namespace detail

// The identifier written as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces required, any letter case).
constexpr std::optional<GUID> parseGuid(std::string_view text)
{
    if (text.size() != 38 || text.front() != '{' || text.back() != '}' || text[9] != '-' || text[14] != '-'
        || text[19] != '-' || text[24] != '-')
        return std::nullopt;
    const auto a = detail::hexField(text.substr(1, 8));
    const auto b = detail::hexField(text.substr(10, 4));
    const auto c = detail::hexField(text.substr(15, 4));
    const auto d = detail::hexField(text.substr(20, 4));
    const auto e = detail::hexField(text.substr(25, 12));
    if (!a || !b || !c || !d || !e)
        return std::nullopt;
    GUID guid;
    guid.Data1 = std::uint32_t(*a);
    guid.Data2 = std::uint16_t(*b);
    guid.Data3 = std::uint16_t(*c);
    guid.Data4[0] = std::uint8_t(*d >> 8);
    guid.Data4[1] = std::uint8_t(*d);
    for (int i = 0; i < 6; ++i)
        guid.Data4[2 + i] = std::uint8_t(*e >> (8 * (5 - i)));
    return guid;
}

// For identifiers written in the source: a malformed text does not compile.
consteval GUID guid(std::string_view text)
{
    return parseGuid(text).value();
}

// Upper-case hex in braces, as the registry keys of classes are named.
std::string toString(const GUID& guid);

} // namespace comlite
