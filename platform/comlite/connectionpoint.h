/*
 * A reference-counted connection point that keeps its connected sinks under cookies and lets the
 * object that owns it call them. Advise asks the offered object for the Sink interface and stores
 * that reference, Unadvise drops it by cookie, and forEachSink works on a snapshot of the list.
 * Instances come only from create, which adopts the counter's initial reference, and they delete
 * themselves on their last Release.
 */
#pragma once

// A connection point for the outgoing interface Sink, for objects that raise events.

#include "platform/comlite/comptr.h"
#include "platform/comlite/refcount.h"
#include "platform/comlite/webbrowser.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace comlite {

template <class Sink>
class ConnectionPoint final : public IConnectionPoint {
public:
    // RefCount starts at one, so adopt takes that reference over without adding another.
    static ComPtr<ConnectionPoint> create() { return ComPtr<ConnectionPoint>::adopt(new ConnectionPoint); }

    HRESULT QueryInterface(const IID& riid, void** ppvObject) override
    {
        if (!ppvObject)
            return E_POINTER;
        // Only the IUnknown and IConnectionPoint identifiers are answered; both give the same
        // pointer.
        if (riid == IUnknown::iid || riid == IConnectionPoint::iid) {
            *ppvObject = static_cast<IConnectionPoint*>(this);
            AddRef();
            return S_OK;
        }
        *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return references_.increment(); }
    std::uint32_t Release() override
    {
        const std::uint32_t left = references_.decrement();
        // The destructor is private, so this is the only place an instance is destroyed.
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT Advise(IUnknown* pUnkSink, std::uint32_t* pdwCookie) override
    {
        if (!pUnkSink || !pdwCookie)
            return E_POINTER;
        ComPtr<Sink> sink;
        // The null check also rejects a QueryInterface that reports success but leaves the pointer
        // empty.
        if (failed(pUnkSink->QueryInterface(Sink::iid, sink.putVoid())) || !sink) {
            *pdwCookie = 0;
            return CONNECT_E_CANNOTCONNECT;
        }
        *pdwCookie = ++lastCookie_;
        sinks_.emplace_back(*pdwCookie, std::move(sink));
        return S_OK;
    }

    HRESULT Unadvise(std::uint32_t dwCookie) override
    {
        const auto found = std::find_if(sinks_.begin(), sinks_.end(),
                                        [&](const auto& entry) { return entry.first == dwCookie; });
        if (found == sinks_.end())
            return CONNECT_E_NOCONNECTION;
        sinks_.erase(found);
        return S_OK;
    }

    std::size_t connections() const { return sinks_.size(); }

    // Calls each connected sink; a sink that leaves or joins during the walk does not disturb it.
    template <class Call>
    void forEachSink(Call&& call) const
    {
        // The copies hold their own references, so a sink unadvised during the walk stays alive
        // until the walk ends.
        std::vector<ComPtr<Sink>> current;
        for (const auto& entry : sinks_)
            current.push_back(entry.second);
        for (const ComPtr<Sink>& sink : current)
            call(*sink);
    }

private:
    // A private constructor and destructor force creation through create and destruction through
    // Release.
    ConnectionPoint() = default;
    ~ConnectionPoint() = default;

    RefCount references_;
    std::uint32_t lastCookie_ = 0;
    std::vector<std::pair<std::uint32_t, ComPtr<Sink>>> sinks_;
};

} // namespace comlite
