// The four exports every in-process server offers its host, and the library's count of live
// objects and locks that decides whether the host may unload it.

#include "clickmonitor/classfactory.h"
#include "clickmonitor/ids.h"
#include "clickmonitor/registration.h"
#include "platform/comlite/inprocserver.h"

#include <dlfcn.h>
#include <filesystem>
#include <type_traits>

#define CLICKMONITOR_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

comlite::ServerUsage& serverUsage()
{
    static comlite::ServerUsage usage;
    return usage;
}

// The library's own file, wherever the host loaded it from.
std::filesystem::path libraryPath()
{
    Dl_info info {};
    if (dladdr(reinterpret_cast<void*>(&serverUsage), &info) == 0 || !info.dli_fname)
        return {};
    std::error_code error;
    const std::filesystem::path path = std::filesystem::weakly_canonical(std::filesystem::absolute(info.dli_fname), error);
    return error ? std::filesystem::path() : path;
}

} // namespace

CLICKMONITOR_EXPORT comlite::HRESULT DllRegisterServer()
{
    const std::filesystem::path library = libraryPath();
    return !library.empty() && registerClickMonitor(library) ? comlite::S_OK : comlite::SELFREG_E_CLASS;
}

CLICKMONITOR_EXPORT comlite::HRESULT DllUnregisterServer()
{
    return unregisterClickMonitor() ? comlite::S_OK : comlite::SELFREG_E_CLASS;
}

CLICKMONITOR_EXPORT comlite::HRESULT DllGetClassObject(const comlite::CLSID& rclsid, const comlite::IID& riid,
                                                       void** ppv)
{
    if (!ppv)
        return comlite::E_POINTER;
    *ppv = nullptr;
    if (rclsid != CLSID_CBrowserHelper)
        return comlite::CLASS_E_CLASSNOTAVAILABLE;
    return CBrowserHelperFactory::create(serverUsage(), riid, ppv);
}

CLICKMONITOR_EXPORT comlite::HRESULT DllCanUnloadNow()
{
    return serverUsage().inUse() ? comlite::S_FALSE : comlite::S_OK;
}

// The exports must keep the contract's signatures.
static_assert(std::is_same_v<decltype(DllRegisterServer), comlite::DllRegisterServerFunction>);
static_assert(std::is_same_v<decltype(DllUnregisterServer), comlite::DllUnregisterServerFunction>);
static_assert(std::is_same_v<decltype(DllGetClassObject), comlite::DllGetClassObjectFunction>);
static_assert(std::is_same_v<decltype(DllCanUnloadNow), comlite::DllCanUnloadNowFunction>);
