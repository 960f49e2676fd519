#pragma once

// Reading and writing the download manager's stored settings in tests.

#include "shared/storedsettings.h"

#include <QtTest>

#include <string>

namespace {

[[maybe_unused]] void store(const std::string& name, const std::string& text)
{
    QVERIFY(storeSetting(name, text));
}

[[maybe_unused]] std::string stored(const std::string& name)
{
    return storedSetting(name, "<missing>");
}

} // namespace
