/*
 * Acts as the browser that helper objects see. It counts its own references and answers
 * QueryInterface for IWebBrowser2 and IConnectionPointContainer. FindConnectionPoint hands out its
 * single connection point for DWebBrowserEvents2, and navigate raises BeforeNavigate2 in every
 * sink advised there, all sharing one cancel flag.
 */
#include "clickmonitor/bhohost/simulatedbrowser.h"

using comlite::HRESULT;
using comlite::IID;

comlite::ComPtr<SimulatedBrowser> SimulatedBrowser::create()
{
    return comlite::ComPtr<SimulatedBrowser>::adopt(new SimulatedBrowser);
}

SimulatedBrowser::SimulatedBrowser() : navigationEvents_(comlite::ConnectionPoint<comlite::DWebBrowserEvents2>::create())
{
}

HRESULT SimulatedBrowser::QueryInterface(const IID& riid, void** ppvObject)
{
    if (!ppvObject)
        return comlite::E_POINTER;
    // IUnknown is answered with the IWebBrowser2 base, so every IUnknown request yields the same
    // pointer.
    if (riid == comlite::IUnknown::iid || riid == comlite::IWebBrowser2::iid)
        *ppvObject = static_cast<comlite::IWebBrowser2*>(this);
    else if (riid == comlite::IConnectionPointContainer::iid)
        *ppvObject = static_cast<comlite::IConnectionPointContainer*>(this);
    else {
        *ppvObject = nullptr;
        return comlite::E_NOINTERFACE;
    }
    // Each successful answer carries a reference the caller must Release.
    AddRef();
    return comlite::S_OK;
}

std::uint32_t SimulatedBrowser::AddRef()
{
    return references_.increment();
}

std::uint32_t SimulatedBrowser::Release()
{
    const std::uint32_t left = references_.decrement();
    // The object is deleted when its last reference goes; left is a local, so nothing of the
    // object is read afterwards.
    if (left == 0)
        delete this;
    return left;
}

HRESULT SimulatedBrowser::FindConnectionPoint(const IID& riid, comlite::IConnectionPoint** ppCP)
{
    if (!ppCP)
        return comlite::E_POINTER;
    *ppCP = nullptr;
    if (riid != comlite::DWebBrowserEvents2::iid)
        return comlite::CONNECT_E_NOCONNECTION;
    // The connection point gets a reference for the caller, who releases it when done.
    navigationEvents_->AddRef();
    *ppCP = navigationEvents_.get();
    return comlite::S_OK;
}

bool SimulatedBrowser::navigate(const std::string& url)
{
    bool cancel = false;
    // Every sink gets the same cancel flag and sees what the sinks before it left there. The
    // result is the flag as it stands after the last sink.
    navigationEvents_->forEachSink([&](comlite::DWebBrowserEvents2& sink) {
        sink.BeforeNavigate2(static_cast<comlite::IWebBrowser2*>(this), url.c_str(), 0, "", nullptr, 0, "", &cancel);
    });
    return cancel;
}
