/*
 * Implements the helper object a browser loads. It counts its own references and answers for its
 * own interface, IObjectWithSite and DWebBrowserEvents2. SetSite first drops any earlier
 * connection. It then takes the site's IWebBrowser2, finds its connection point for navigation
 * events and advises itself there, keeping the cookie for Unadvise. A null site only disconnects.
 * The destructor disconnects as well. Each successful connection also reads the stored
 * click-capture setting into captureOff_.
 */
#include "clickmonitor/cbrowserhelper.h"

#include "clickmonitor/monitorsettings.h"

#include <new>

using comlite::E_NOINTERFACE;
using comlite::E_OUTOFMEMORY;
using comlite::E_POINTER;
using comlite::HRESULT;
using comlite::IID;
using comlite::S_OK;

HRESULT CBrowserHelper::create(comlite::ServerUsage& usage, const IID& riid, void** ppvObject)
{
    if (!ppvObject)
        return E_POINTER;
    *ppvObject = nullptr;
    // nothrow turns an allocation failure into E_OUTOFMEMORY instead of an exception.
    auto* object = new (std::nothrow) CBrowserHelper(usage);
    if (!object)
        return E_OUTOFMEMORY;
    const HRESULT result = object->QueryInterface(riid, ppvObject);
    object->Release();
    return result;
}

CBrowserHelper::CBrowserHelper(comlite::ServerUsage& usage) : live_(usage) {}

CBrowserHelper::~CBrowserHelper()
{
    disconnectBrowser();
}

HRESULT CBrowserHelper::QueryInterface(const IID& riid, void** ppvObject)
{
    if (!ppvObject)
        return E_POINTER;
    // IUnknown is answered with the _CBrowserHelper base, so every IUnknown request yields the
    // same pointer.
    if (riid == comlite::IUnknown::iid || riid == _CBrowserHelper::iid)
        *ppvObject = static_cast<_CBrowserHelper*>(this);
    else if (riid == comlite::IObjectWithSite::iid)
        *ppvObject = static_cast<comlite::IObjectWithSite*>(this);
    else if (riid == comlite::DWebBrowserEvents2::iid)
        *ppvObject = static_cast<comlite::DWebBrowserEvents2*>(this);
    else {
        *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

std::uint32_t CBrowserHelper::AddRef()
{
    return references_.increment();
}

std::uint32_t CBrowserHelper::Release()
{
    const std::uint32_t left = references_.decrement();
    if (left == 0)
        delete this;
    return left;
}

HRESULT CBrowserHelper::SetSite(comlite::IUnknown* pUnkSite)
{
    disconnectBrowser();
    // The site is kept before connecting so GetSite can return it. A failed connection drops it
    // again, and GetSite then answers E_FAIL.
    site_ = comlite::ComPtr<comlite::IUnknown>::share(pUnkSite);
    // A null site is the browser taking the site back; the disconnect above has already happened.
    if (!pUnkSite)
        return S_OK;
    if (const HRESULT result = connectBrowser(*pUnkSite); comlite::failed(result)) {
        site_.reset();
        return result;
    }
    // The setting is read again on each new site, so a changed setting takes effect in the next
    // window without reloading the library.
    captureOff_ = isCaptureSwitchedOff(storedClickCapture());
    return S_OK;
}

HRESULT CBrowserHelper::GetSite(const IID& riid, void** ppvSite)
{
    if (!ppvSite)
        return E_POINTER;
    if (!site_) {
        *ppvSite = nullptr;
        return comlite::E_FAIL;
    }
    // Forwards to the site's QueryInterface, so the caller gets whatever interface the site itself
    // provides.
    return site_->QueryInterface(riid, ppvSite);
}

HRESULT CBrowserHelper::connectBrowser(comlite::IUnknown& site)
{
    comlite::ComPtr<comlite::IWebBrowser2> browser;
    // The site must be a browser; any site without IWebBrowser2 is refused with E_NOINTERFACE.
    if (comlite::failed(site.QueryInterface(comlite::IWebBrowser2::iid, browser.putVoid())) || !browser)
        return E_NOINTERFACE;
    const auto container = browser.as<comlite::IConnectionPointContainer>();
    if (!container)
        return E_NOINTERFACE;
    comlite::ComPtr<comlite::IConnectionPoint> events;
    HRESULT result = container->FindConnectionPoint(comlite::DWebBrowserEvents2::iid, events.put());
    if (comlite::failed(result) || !events)
        return comlite::failed(result) ? result : comlite::E_FAIL;
    std::uint32_t cookie = 0;
    result = events->Advise(static_cast<comlite::DWebBrowserEvents2*>(this), &cookie);
    if (comlite::failed(result))
        return result;
    // The members are set only after Advise succeeds, so a failed connection leaves nothing behind
    // to Unadvise.
    moBrowser = std::move(browser);
    navigationEvents_ = std::move(events);
    eventsCookie_ = cookie;
    return S_OK;
}

void CBrowserHelper::disconnectBrowser()
{
    // Unadvises with the stored cookie, then clears both. A second call, as in SetSite followed by
    // the destructor, then does nothing.
    if (navigationEvents_)
        navigationEvents_->Unadvise(eventsCookie_);
    navigationEvents_.reset();
    eventsCookie_ = 0;
    moBrowser.reset();
}
