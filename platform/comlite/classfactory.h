#pragma once

// Creates the objects of one class and can keep its server library loaded.

#include "platform/comlite/unknown.h"

namespace comlite {

struct IClassFactory : IUnknown {
    static constexpr IID iid = guid("{B7D733D9-75AC-4D57-8C36-8E0AC7F5A997}");

    // CLASS_E_NOAGGREGATION when pUnkOuter is not null.
    virtual HRESULT CreateInstance(IUnknown* pUnkOuter, const IID& riid, void** ppvObject) = 0;
    // True takes a lock on the server library, False releases one.
    virtual HRESULT LockServer(bool fLock) = 0;

protected:
    ~IClassFactory() = default;
};

} // namespace comlite
