/*
 * Lists the helper object classes under the Browser Helper Objects key of the local machine root.
 * Each sub-key name must parse as a GUID, and the value under that class's in-process server key
 * names its library. The first bad entry stops the listing with the reason in error, so a caller
 * never receives a partial list.
 */
#include "clickmonitor/bhohost/helperobjects.h"

#include "platform/comlite/inprocserver.h"
#include "platform/registry/registry.h"

std::optional<std::vector<HelperObjectClass>> registeredHelperObjects(std::string& error)
{
    const platform::Registry registry(platform::RegistryRoot::LocalMachine);
    const std::string key = comlite::BrowserHelperObjectsKey;
    std::vector<HelperObjectClass> classes;
    for (const std::string& name : registry.subKeys(key)) {
        const auto clsid = comlite::parseGuid(name);
        if (!clsid) {
            error = "the helper object key \"" + name + "\" is not a class identifier";
            return std::nullopt;
        }
        // Reads the value with the empty name. A missing value and an empty one both count as an
        // unregistered class.
        const auto library = registry.value(comlite::inprocServerKey(*clsid), "");
        if (!library || library->empty()) {
            error = "the helper object class " + name + " is not registered (no library under HKEY_LOCAL_MACHINE\\"
                + comlite::inprocServerKey(*clsid) + ")";
            return std::nullopt;
        }
        classes.push_back({*clsid, *library});
    }
    return classes;
}
