#pragma once

// An in-process server library loaded the way a browser loads one, with its four exports.

#include "platform/comlite/inprocserver.h"

#include <filesystem>
#include <memory>
#include <string>

class ServerLibrary {
public:
    // nullptr with the reason in error when the file cannot be loaded or lacks one of the exports.
    static std::unique_ptr<ServerLibrary> load(const std::filesystem::path& file, std::string& error);
    ServerLibrary(const ServerLibrary&) = delete;
    ServerLibrary& operator=(const ServerLibrary&) = delete;
    // Unloads the library unless its objects or locks still live.
    ~ServerLibrary();

    const std::filesystem::path& file() const { return file_; }

    comlite::HRESULT registerServer() const { return register_(); }
    comlite::HRESULT unregisterServer() const { return unregister_(); }
    comlite::HRESULT getClassObject(const comlite::CLSID& clsid, const comlite::IID& iid, void** ppv) const
    {
        return getClassObject_(clsid, iid, ppv);
    }
    comlite::HRESULT canUnloadNow() const { return canUnloadNow_(); }

    // Unloads the library when it says nothing of it is in use; false (and still loaded) otherwise.
    bool unloadIfUnused();

private:
    ServerLibrary(std::filesystem::path file, void* handle) : file_(std::move(file)), handle_(handle) {}

    std::filesystem::path file_;
    void* handle_;
    comlite::DllRegisterServerFunction* register_ = nullptr;
    comlite::DllUnregisterServerFunction* unregister_ = nullptr;
    comlite::DllGetClassObjectFunction* getClassObject_ = nullptr;
    comlite::DllCanUnloadNowFunction* canUnloadNow_ = nullptr;
};
