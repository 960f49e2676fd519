#pragma once

// The in-process server contract: the four exports a server library offers its host, and where
// an installed class and the browser's helper objects are found in the registry (root
// HKEY_LOCAL_MACHINE, key paths without a leading "\").

#include "platform/comlite/guid.h"
#include "platform/comlite/hresult.h"

#include <string>

namespace comlite {

using DllRegisterServerFunction = HRESULT();
using DllUnregisterServerFunction = HRESULT();
using DllGetClassObjectFunction = HRESULT(const CLSID& rclsid, const IID& riid, void** ppv);
using DllCanUnloadNowFunction = HRESULT();

inline constexpr const char* ClassesKey = "Software\\Classes";

// Software\Classes\CLSID\{...}: default value the class's description.
inline std::string classKey(const CLSID& clsid)
{
    return std::string(ClassesKey) + "\\CLSID\\" + toString(clsid);
}

// Its sub-key: default value the library's full path, value "ThreadingModel".
inline std::string inprocServerKey(const CLSID& clsid)
{
    return classKey(clsid) + "\\InprocServer32";
}

// One sub-key per helper object, named by its class identifier in braces.
inline constexpr const char* BrowserHelperObjectsKey
    = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects";

} // namespace comlite
