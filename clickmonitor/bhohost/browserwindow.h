#pragma once

// One simulated browser window with every registered helper object loaded into it, in the order
// a browser goes through: load the library, make the object through its class factory and give
// it the window as its site; on closing take the site back, release the object, ask the library
// whether it may go and unload it.

#include "clickmonitor/bhohost/serverlibrary.h"
#include "clickmonitor/bhohost/simulatedbrowser.h"
#include "platform/comlite/objectwithsite.h"

#include <memory>
#include <string>
#include <vector>

class BrowserWindow {
public:
    // nullptr with the reason in error when a helper object is missing or broken. With none
    // switched on the window hosts nothing and navigates every URL.
    static std::unique_ptr<BrowserWindow> open(std::string& error);
    BrowserWindow(const BrowserWindow&) = delete;
    BrowserWindow& operator=(const BrowserWindow&) = delete;
    ~BrowserWindow();

    bool hostsNothing() const { return helpers_.empty(); }
    // True when a helper object cancelled the navigation.
    bool navigate(const std::string& url);
    // Lets go of the helper objects and unloads their libraries; false with the reason in error
    // when a library says it is still in use (it is then left loaded).
    bool close(std::string& error);

private:
    struct Helper {
        std::unique_ptr<ServerLibrary> library;
        comlite::ComPtr<comlite::IObjectWithSite> object;
    };

    BrowserWindow() : browser_(SimulatedBrowser::create()) {}

    comlite::ComPtr<SimulatedBrowser> browser_;
    std::vector<Helper> helpers_;
};
