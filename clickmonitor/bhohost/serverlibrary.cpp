/*
 * Loads an in-process server library with dlopen and resolves all four exports at load time, so
 * the stored function pointers can be called later without checks. Unloading asks DllCanUnloadNow
 * first. The destructor tries once more, so a library still in use stays mapped.
 */
#include "clickmonitor/bhohost/serverlibrary.h"

#include <dlfcn.h>

namespace {

template <class Function>
bool resolve(void* handle, const char* name, Function*& function, std::string& error)
{
    // Sets error only when the export is missing. In load's chain of ||, the first missing export
    // stops the chain and is the one reported.
    function = reinterpret_cast<Function*>(dlsym(handle, name));
    if (!function)
        error = std::string("it has no export ") + name;
    return function != nullptr;
}

} // namespace

std::unique_ptr<ServerLibrary> ServerLibrary::load(const std::filesystem::path& file, std::string& error)
{
    std::error_code missing;
    if (!std::filesystem::is_regular_file(file, missing)) {
        error = "the library " + file.string() + " is missing";
        return nullptr;
    }
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call. RTLD_LOCAL keeps
    // the library's symbols from resolving those of libraries loaded after it.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        error = "the library " + file.string() + " cannot be loaded: " + (why ? why : "unknown error");
        return nullptr;
    }
    // Owned before resolving, so a failed resolve still closes the handle through the destructor.
    // With canUnloadNow_ still null, that close happens without asking.
    std::unique_ptr<ServerLibrary> library(new ServerLibrary(file, handle));
    std::string what;
    if (!resolve(handle, "DllRegisterServer", library->register_, what)
        || !resolve(handle, "DllUnregisterServer", library->unregister_, what)
        || !resolve(handle, "DllGetClassObject", library->getClassObject_, what)
        || !resolve(handle, "DllCanUnloadNow", library->canUnloadNow_, what)) {
        error = "the library " + file.string() + " is not an in-process server: " + what;
        return nullptr;
    }
    return library;
}

ServerLibrary::~ServerLibrary()
{
    // A library whose objects still live stays loaded: unloading it would pull their code away.
    unloadIfUnused();
}

bool ServerLibrary::unloadIfUnused()
{
    // After an unload the handle is null, so a later call, such as the destructor's after close,
    // just reports success.
    if (!handle_)
        return true;
    // Any answer but S_OK keeps the library loaded.
    if (canUnloadNow_ && canUnloadNow_() != comlite::S_OK)
        return false;
    dlclose(handle_);
    handle_ = nullptr;
    return true;
}
