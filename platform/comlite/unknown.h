#pragma once

// The root interface: every object hands out its interfaces by identifier and lives while
// references to it are held. Objects delete themselves on their last Release, so interfaces
// are never deleted through.

#include "platform/comlite/guid.h"
#include "platform/comlite/hresult.h"

#include <cstdint>

namespace comlite {

struct IUnknown {
    static constexpr IID iid = guid("{54177530-BD7D-4E33-A804-EF087BF0D95D}");

    // S_OK with an added reference in *ppvObject, or E_NOINTERFACE with null; E_POINTER for a null out-pointer.
    virtual HRESULT QueryInterface(const IID& riid, void** ppvObject) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

} // namespace comlite
