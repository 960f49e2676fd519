/*
 * Maps the two supported root constants onto the platform registry and turns each call into one
 * key or value operation, after trimming one leading and one trailing backslash from the key path.
 * Any other root gives false, the default text or an empty list, with nothing touched.
 */
#include "shared/cregister.h"

#include "platform/registry/registry.h"

#include <optional>
#include <string_view>

namespace {

std::optional<platform::Registry> openRoot(std::uint32_t root)
{
    switch (root) {
    case HKEY_LOCAL_MACHINE: return platform::Registry(platform::RegistryRoot::LocalMachine);
    case HKEY_CURRENT_USER: return platform::Registry(platform::RegistryRoot::CurrentUser);
    default: return std::nullopt;
    }
}

std::string_view valueName(const std::string& sKey)
{
    // "*" becomes an empty name and "" passes unchanged, so both reach the registry as the same
    // empty name.
    return sKey == "*" ? std::string_view() : std::string_view(sKey);
}

} // namespace

std::string CRegister::TrimKeyPath(std::string path)
{
    // Only one separator goes at each end: a path starting with two backslashes keeps one of them.
    if (path.starts_with('\\'))
        path.erase(0, 1);
    if (path.ends_with('\\'))
        path.pop_back();
    return path;
}

bool CRegister::REGDeleteSetting(std::uint32_t regHKEY, const std::string& sSection, const std::string& sKey)
{
    std::optional<platform::Registry> registry = openRoot(regHKEY);
    if (!registry)
        return false;
    const std::string section = TrimKeyPath(sSection);
    // An empty or "\"-only path would name the root itself: the registry refuses to delete it.
    return sKey.empty() ? registry->deleteKey(section) : registry->deleteValue(section, valueName(sKey));
}

std::string CRegister::REGGetSetting(std::uint32_t regHKEY, const std::string& sSection, const std::string& sKey,
                                     const std::string& sDefault)
{
    const std::optional<platform::Registry> registry = openRoot(regHKEY);
    // An unknown root, a missing key and a missing value all fall through to sDefault.
    std::optional<std::string> text = registry ? registry->value(TrimKeyPath(sSection), valueName(sKey)) : std::nullopt;
    if (!text || text->empty())
        return sDefault;
    // A text stored with a terminator is returned without it.
    if (text->ends_with('\0'))
        text->pop_back();
    return *text;
}

bool CRegister::REGSaveSetting(std::uint32_t regHKEY, const std::string& sSection, const std::string& sKey,
                               const std::string& sValue)
{
    std::optional<platform::Registry> registry = openRoot(regHKEY);
    // An unknown root returns false before any write is tried.
    return registry && registry->setValue(TrimKeyPath(sSection), valueName(sKey), sValue);
}

std::vector<std::string> CRegister::GetAllKeys(std::uint32_t HKEY, const std::string& strPath)
{
    const std::optional<platform::Registry> registry = openRoot(HKEY);
    return registry ? registry->subKeys(strPath) : std::vector<std::string>();
}
