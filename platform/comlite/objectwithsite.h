#pragma once

// An object that its host hands a site: the host's own object, through which it reaches the host.

#include "platform/comlite/unknown.h"

namespace comlite {

struct IObjectWithSite : IUnknown {
    static constexpr IID iid = guid("{5ABB4C9F-748C-4D03-9D65-2A9B4E45377C}");

    // pUnkSite null: the host lets go of the object.
    virtual HRESULT SetSite(IUnknown* pUnkSite) = 0;
    // The site's interface riid; E_FAIL and null without a site, E_POINTER for a null out-pointer.
    virtual HRESULT GetSite(const IID& riid, void** ppvSite) = 0;

protected:
    ~IObjectWithSite() = default;
};

} // namespace comlite
