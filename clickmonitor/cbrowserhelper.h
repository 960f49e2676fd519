#pragma once

// The click monitor's object: one per browser window. Through the site the browser hands it,
// it sinks the window's navigation events and takes monitored download links away from the
// browser, handing them to the download manager.

#include "clickmonitor/cbrowserhelperinterface.h"
#include "platform/comlite/comptr.h"
#include "platform/comlite/objectwithsite.h"
#include "platform/comlite/refcount.h"
#include "platform/comlite/webbrowser.h"

#include <cstdint>
#include <string>

class CBrowserHelper final : public _CBrowserHelper,
                             public comlite::IObjectWithSite,
                             public comlite::DWebBrowserEvents2 {
public:
    // A new object's interface riid in *ppvObject; the object counts as live in usage.
    static comlite::HRESULT create(comlite::ServerUsage& usage, const comlite::IID& riid, void** ppvObject);

    comlite::HRESULT QueryInterface(const comlite::IID& riid, void** ppvObject) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;

    // _CBrowserHelper
    std::int32_t FindWin(const std::string& Text) override;
    std::string GetFileName(const std::string& URL) override;
    bool IsValidExt(const std::string& ext) override;
    bool IsServerPermitted(const std::string& URL) override;
    std::string GetServerName(const std::string& URL) override;
    bool IsExtPermitted(const std::string& URL) override;

    // IObjectWithSite
    comlite::HRESULT SetSite(comlite::IUnknown* pUnkSite) override;
    comlite::HRESULT GetSite(const comlite::IID& riid, void** ppvSite) override;

    // DWebBrowserEvents2
    void BeforeNavigate2(comlite::IUnknown* pDisp, const char* URL, std::int32_t Flags, const char* TargetFrameName,
                         const void* PostData, std::size_t PostDataSize, const char* Headers, bool* Cancel) override;

private:
    explicit CBrowserHelper(comlite::ServerUsage& usage);
    ~CBrowserHelper();

    // Connects to the browser window of site, or leaves nothing connected and says why.
    comlite::HRESULT connectBrowser(comlite::IUnknown& site);
    // Ends the event connection and lets go of the browser window.
    void disconnectBrowser();
    bool isMonitoredDownload(const std::string& URL);

    comlite::RefCount references_;
    comlite::ServerObject live_;
    comlite::ComPtr<comlite::IUnknown> site_;
    comlite::ComPtr<comlite::IWebBrowser2> moBrowser;
    comlite::ComPtr<comlite::IConnectionPoint> navigationEvents_;
    std::uint32_t eventsCookie_ = 0;
    // True while click capture is switched off; read when a site is set.
    bool captureOff_ = false;
};
