#include "shared/storedsettings.h"

#include "shared/cregister.h"

namespace {

const std::string settingsKey = "\\Software\\Quenmar\\Zq4.0\\";

} // namespace

std::string storedSetting(std::string_view name, std::string_view defaultText)
{
    return CRegister().REGGetSetting(HKEY_LOCAL_MACHINE, settingsKey, std::string(name), std::string(defaultText));
}

bool storeSetting(std::string_view name, std::string_view text)
{
    return CRegister().REGSaveSetting(HKEY_LOCAL_MACHINE, settingsKey, std::string(name), std::string(text));
}

