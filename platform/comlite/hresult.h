/*
 * Result codes are signed 32-bit values. The failure codes have their top bit set, so casting them
 * from hex makes them negative, and succeeded and failed only need to test the sign.
 */
#pragma once

// Result codes of the component contract: success when not negative.

#include <cstdint>

namespace comlite {

using HRESULT = std::int32_t;

inline constexpr HRESULT S_OK = 0;
// S_FALSE counts as success: succeeded is true for it and for any other value from 0 up.
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002);
inline constexpr HRESULT E_POINTER = HRESULT(0x80004003);
inline constexpr HRESULT E_FAIL = HRESULT(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = HRESULT(0x8000FFFF);
inline constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000E);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = HRESULT(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = HRESULT(0x80040111);
inline constexpr HRESULT SELFREG_E_CLASS = HRESULT(0x80040201);
inline constexpr HRESULT CONNECT_E_NOCONNECTION = HRESULT(0x80040200);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = HRESULT(0x80040202);

constexpr bool succeeded(HRESULT hr)
{
    return hr >= 0;
}

constexpr bool failed(HRESULT hr)
{
    return hr < 0;
}

} // namespace comlite
