#pragma once

// Makes the click monitor's objects for the browser.

#include "platform/comlite/classfactory.h"
#include "platform/comlite/refcount.h"

class CBrowserHelperFactory final : public comlite::IClassFactory {
public:
    // A new factory's interface riid in *ppvObject; factory and objects count as live in usage.
    static comlite::HRESULT create(comlite::ServerUsage& usage, const comlite::IID& riid, void** ppvObject);

    comlite::HRESULT QueryInterface(const comlite::IID& riid, void** ppvObject) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    comlite::HRESULT CreateInstance(comlite::IUnknown* pUnkOuter, const comlite::IID& riid, void** ppvObject) override;
    comlite::HRESULT LockServer(bool fLock) override;

private:
    explicit CBrowserHelperFactory(comlite::ServerUsage& usage) : live_(usage) {}
    ~CBrowserHelperFactory() = default;

    comlite::RefCount references_;
    comlite::ServerObject live_;
};
