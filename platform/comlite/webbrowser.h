#pragma once

// The browser as its helper objects see it: the browser window, the connection points through
// which it raises its events, and the navigation events a helper sinks.

#include "platform/comlite/unknown.h"

#include <cstddef>
#include <cstdint>

namespace comlite {

// A browser window. Its site is this object; its events come through its connection points.
struct IWebBrowser2 : IUnknown {
    static constexpr IID iid = guid("{914BF700-3115-4841-B1CB-8061DEC5E9D3}");

protected:
    ~IWebBrowser2() = default;
};

// The navigation events of a browser window, raised on the window's thread.
struct DWebBrowserEvents2 : IUnknown {
    static constexpr IID iid = guid("{06795526-93A3-4FA8-867A-92107535E705}");

    // Before the browser fetches URL (UTF-8). Setting *Cancel to true keeps the browser from
    // navigating. pDisp is the frame or window that navigates; PostData is empty for a GET.
    virtual void BeforeNavigate2(IUnknown* pDisp, const char* URL, std::int32_t Flags, const char* TargetFrameName,
                                 const void* PostData, std::size_t PostDataSize, const char* Headers,
                                 bool* Cancel) = 0;

protected:
    ~DWebBrowserEvents2() = default;
};

// One outgoing interface of an object: sinks connect with Advise and leave with Unadvise.
struct IConnectionPoint : IUnknown {
    static constexpr IID iid = guid("{78D02DB9-42C2-42B5-9FAA-82BCB1E59CB7}");

    // The point asks pUnkSink for its outgoing interface (CONNECT_E_CANNOTCONNECT without it)
    // and keeps a reference until Unadvise(*pdwCookie).
    virtual HRESULT Advise(IUnknown* pUnkSink, std::uint32_t* pdwCookie) = 0;
    // CONNECT_E_NOCONNECTION for a cookie that is not connected.
    virtual HRESULT Unadvise(std::uint32_t dwCookie) = 0;

protected:
    ~IConnectionPoint() = default;
};

struct IConnectionPointContainer : IUnknown {
    static constexpr IID iid = guid("{3BCE572B-8942-418D-9954-79DA678BA4B8}");

    // The connection point of the outgoing interface riid; CONNECT_E_NOCONNECTION when there is none.
    virtual HRESULT FindConnectionPoint(const IID& riid, IConnectionPoint** ppCP) = 0;

protected:
    ~IConnectionPointContainer() = default;
};

} // namespace comlite
