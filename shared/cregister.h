#pragma once

// The programs' access to their registry settings: text values under a root and a key path.
// Standard library only: the click monitor builds it too.

#include <cstdint>
#include <string>
#include <vector>

constexpr std::uint32_t HKEY_CURRENT_USER = 0x80000001;
constexpr std::uint32_t HKEY_LOCAL_MACHINE = 0x80000002;

// No state: create one where needed. A key path may carry one leading and one trailing "\".
// The value name "*" (and "" for reading and writing) is the key's default value. Nothing is
// raised: failures come back as the default text, False or an empty list.
class CRegister {
public:
    // With sKey empty, deletes the key itself when it has no sub-keys (never a root).
    bool REGDeleteSetting(std::uint32_t regHKEY, const std::string& sSection, const std::string& sKey = {});
    // sDefault when the key or value is missing or the value is empty.
    std::string REGGetSetting(std::uint32_t regHKEY, const std::string& sSection, const std::string& sKey,
                              const std::string& sDefault = {});
    bool REGSaveSetting(std::uint32_t regHKEY, const std::string& sSection, const std::string& sKey,
                        const std::string& sValue);
    // The sub-key names of strPath (used as given, no "\" trimmed).
    std::vector<std::string> GetAllKeys(std::uint32_t HKEY, const std::string& strPath);

private:
    static std::string TrimKeyPath(std::string path);
};
