#pragma once

// Reading and writing the download manager's stored settings in tests.

#include "shared/cregister.h"

#include <QtTest>

#include <string>

namespace {

const std::string zq = "\\Software\\Quenmar\\Zq4.0\\";

[[maybe_unused]] void store(const std::string& name, const std::string& text)
{
    QVERIFY(CRegister().REGSaveSetting(HKEY_LOCAL_MACHINE, zq, name, text));
}

[[maybe_unused]] std::string stored(const std::string& name)
{
    return CRegister().REGGetSetting(HKEY_LOCAL_MACHINE, zq, name, "<missing>");
}

} // namespace
