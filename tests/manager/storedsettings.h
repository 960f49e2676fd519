#pragma once

// Reading and writing the download manager's stored settings in tests.

#include "platform/registry/registry.h"
#include "shared/storedsettings.h"

#include <QtTest>

#include <string>
#include <string_view>

namespace {

[[maybe_unused]] void store(const std::string& name, const std::string& text)
{
    QVERIFY(storeSetting(name, text));
}

[[maybe_unused]] std::string stored(const std::string& name)
{
    return storedSetting(name, "<missing>");
}

// The registry names the key without the backslashes around it that CRegister takes.
[[maybe_unused]] bool settingsKeyExists()
{
    const std::string_view key = std::string_view(SettingsKey).substr(1, std::string_view(SettingsKey).size() - 2);
    return platform::Registry(platform::RegistryRoot::LocalMachine).keyExists(std::string(key));
}

} // namespace
