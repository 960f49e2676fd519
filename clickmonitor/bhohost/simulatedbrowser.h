#pragma once

// A browser window as its helper objects see it: the site they are given, with the connection
// point of its navigation events.

#include "platform/comlite/comptr.h"
#include "platform/comlite/connectionpoint.h"
#include "platform/comlite/refcount.h"
#include "platform/comlite/webbrowser.h"

#include <string>

class SimulatedBrowser final : public comlite::IWebBrowser2, public comlite::IConnectionPointContainer {
public:
    static comlite::ComPtr<SimulatedBrowser> create();

    comlite::HRESULT QueryInterface(const comlite::IID& riid, void** ppvObject) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    comlite::HRESULT FindConnectionPoint(const comlite::IID& riid, comlite::IConnectionPoint** ppCP) override;

    // Raises BeforeNavigate2 in every connected sink; true when one of them cancelled.
    bool navigate(const std::string& url);
    std::size_t connectedSinks() const { return navigationEvents_->connections(); }

private:
    SimulatedBrowser();
    ~SimulatedBrowser() = default;

    comlite::RefCount references_;
    comlite::ComPtr<comlite::ConnectionPoint<comlite::DWebBrowserEvents2>> navigationEvents_;
};
