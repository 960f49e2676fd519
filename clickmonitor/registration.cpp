/*
 * Writes and removes the click monitor's registration under the machine-wide registry root.
 * Registration writes a fixed table of values built from the library path, and any failed write
 * undoes everything through unregistration. Unregistration deletes three key trees, for the class,
 * the program identifier and the type library, and then prunes ancestors left empty.
 */
#include "clickmonitor/registration.h"

#include "clickmonitor/ids.h"
#include "platform/comlite/inprocserver.h"
#include "platform/registry/registry.h"

#include <string>
#include <vector>

namespace {

struct Entry {
    std::string key;
    std::string name;  // "" is the key's default value
    std::string text;
};

std::string classesKey(const std::string& below)
{
    return std::string(comlite::ClassesKey) + "\\" + below;
}

std::string typeLibraryKey()
{
    return classesKey("TypeLib\\" + comlite::toString(LIBID_Yalt_IE_BHO));
}

// The keys that hold everything registered; removing them removes the registration.
std::vector<std::string> registeredKeys()
{
    return {comlite::classKey(CLSID_CBrowserHelper), classesKey(ProgramId), typeLibraryKey()};
}

std::vector<Entry> entries(const std::filesystem::path& library)
{
    const std::string clsid = comlite::toString(CLSID_CBrowserHelper);
    const std::string classKey = comlite::classKey(CLSID_CBrowserHelper);
    const std::string versionKey = typeLibraryKey() + "\\" + TypeLibraryVersion;
    return {
        {classKey, "", ProgramId},
        {comlite::inprocServerKey(CLSID_CBrowserHelper), "", library.string()},
        {comlite::inprocServerKey(CLSID_CBrowserHelper), "ThreadingModel", "Apartment"},
        {classKey + "\\ProgID", "", ProgramId},
        {classKey + "\\VersionIndependentProgID", "", ProgramId},
        {classKey + "\\TypeLib", "", comlite::toString(LIBID_Yalt_IE_BHO)},
        {classKey + "\\Version", "", TypeLibraryVersion},
        {classesKey(ProgramId), "", ProgramId},
        {classesKey(ProgramId) + "\\CLSID", "", clsid},
        {versionKey, "", TypeLibraryName},
        {versionKey + "\\0\\linux", "", library.string()},
        {versionKey + "\\FLAGS", "", "0"},
        {versionKey + "\\HELPDIR", "", library.parent_path().string()},
    };
}

bool deleteKeyTree(platform::Registry& registry, const std::string& key)
{
    // A key already gone counts as deleted, so unregistering twice, or after a partial
    // registration, still succeeds.
    if (!registry.keyExists(key))
        return true;
    // Subkeys are removed before their parent, depth first; the first failure stops the walk and
    // leaves the rest in place.
    for (const std::string& sub : registry.subKeys(key)) {
        if (!deleteKeyTree(registry, key + "\\" + sub))
            return false;
    }
    return registry.deleteKey(key);
}

// Keys registration made on the way, such as the classes key of a fresh registry, go again
// once they are empty; "Software" itself stays.
bool pruneEmptyParents(platform::Registry& registry, std::string key)
{
    // Each pass cuts off the last path part, and a key with no backslash left is never deleted:
    // from A\B\C\D it checks A\B\C, then A\B, and stops at A.
    for (auto cut = key.rfind('\\'); cut != std::string::npos; cut = key.rfind('\\')) {
        key.erase(cut);
        if (key.find('\\') == std::string::npos)
            break;
        // A missing ancestor is skipped rather than ending the pruning.
        if (!registry.keyExists(key))
            continue;
        // The first ancestor still holding subkeys or values ends the pruning, because every key
        // above it contains it and is not empty either.
        if (!registry.subKeys(key).empty() || !registry.valueNames(key).empty())
            break;
        if (!registry.deleteKey(key))
            return false;
    }
    return true;
}

} // namespace

bool registerClickMonitor(const std::filesystem::path& library)
{
    platform::Registry registry(platform::RegistryRoot::LocalMachine);
    for (const Entry& entry : entries(library)) {
        // A failed write rolls back by unregistering, so values already written go too; whether
        // that cleanup worked is not reported.
        if (!registry.setValue(entry.key, entry.name, entry.text)) {
            unregisterClickMonitor();
            return false;
        }
    }
    return true;
}

bool unregisterClickMonitor()
{
    platform::Registry registry(platform::RegistryRoot::LocalMachine);
    bool removed = true;
    for (const std::string& key : registeredKeys())
        removed = deleteKeyTree(registry, key) && pruneEmptyParents(registry, key) && removed;
    return removed;
}
