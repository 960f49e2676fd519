/*
 * Makes the click monitor's helper objects for the browser: create builds a factory and hands out
 * the asked interface, CreateInstance builds helper objects, and LockServer holds the library
 * loaded. The factory and every object it makes share the ServerUsage given at creation, so the
 * host can tell when none of them is in use.
 */
#include "clickmonitor/classfactory.h"

#include "clickmonitor/cbrowserhelper.h"

#include <new>

using comlite::HRESULT;
using comlite::IID;

HRESULT CBrowserHelperFactory::create(comlite::ServerUsage& usage, const IID& riid, void** ppvObject)
{
    if (!ppvObject)
        return comlite::E_POINTER;
    *ppvObject = nullptr;
    auto* factory = new (std::nothrow) CBrowserHelperFactory(usage);
    if (!factory)
        return comlite::E_OUTOFMEMORY;
    const HRESULT result = factory->QueryInterface(riid, ppvObject);
    factory->Release();
    return result;
}

HRESULT CBrowserHelperFactory::QueryInterface(const IID& riid, void** ppvObject)
{
    if (!ppvObject)
        return comlite::E_POINTER;
    // Only IUnknown and IClassFactory are served, and both resolve to the same IClassFactory
    // pointer.
    if (riid != comlite::IUnknown::iid && riid != comlite::IClassFactory::iid) {
        *ppvObject = nullptr;
        return comlite::E_NOINTERFACE;
    }
    *ppvObject = static_cast<comlite::IClassFactory*>(this);
    AddRef();
    return comlite::S_OK;
}

std::uint32_t CBrowserHelperFactory::AddRef()
{
    return references_.increment();
}

std::uint32_t CBrowserHelperFactory::Release()
{
    const std::uint32_t left = references_.decrement();
    if (left == 0)
        delete this;
    return left;
}

HRESULT CBrowserHelperFactory::CreateInstance(comlite::IUnknown* pUnkOuter, const IID& riid, void** ppvObject)
{
    if (!ppvObject)
        return comlite::E_POINTER;
    *ppvObject = nullptr;
    // Aggregation is refused: a non-null outer object gets CLASS_E_NOAGGREGATION and no object is
    // made.
    if (pUnkOuter)
        return comlite::CLASS_E_NOAGGREGATION;
    return CBrowserHelper::create(live_.usage(), riid, ppvObject);
}

HRESULT CBrowserHelperFactory::LockServer(bool fLock)
{
    // Locks are kept in the shared usage, which DllCanUnloadNow reads.
    if (fLock)
        live_.usage().lock();
    else
        live_.usage().unlock();
    return comlite::S_OK;
}
