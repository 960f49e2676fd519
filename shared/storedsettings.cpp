/*
 * Reads and writes the download manager's settings as text values under SettingsKey in
 * HKEY_LOCAL_MACHINE, using a fresh CRegister for each call.
 */
#include "shared/storedsettings.h"

#include "shared/cregister.h"

std::string storedSetting(std::string_view name, std::string_view defaultText)
{
    return CRegister().REGGetSetting(HKEY_LOCAL_MACHINE, SettingsKey, std::string(name), std::string(defaultText));
}

bool storeSetting(std::string_view name, std::string_view text)
{
    return CRegister().REGSaveSetting(HKEY_LOCAL_MACHINE, SettingsKey, std::string(name), std::string(text));
}

