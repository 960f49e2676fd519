/*
 * Opens a browser window by going through every registered helper object class in turn: load its
 * library, get its class factory, create an object as IObjectWithSite and call SetSite with the
 * simulated browser. The first failure drops the whole window, with error naming the class or
 * library and the HRESULT. close undoes this in reverse, and the destructor calls close, so a
 * window dropped without close still releases its helpers.
 */
#include "clickmonitor/bhohost/browserwindow.h"

#include "clickmonitor/bhohost/helperobjects.h"
#include "platform/comlite/classfactory.h"

#include <cstdio>

namespace {

std::string hex(comlite::HRESULT result)
{
    char text[16];
    // %08X pads to eight hex digits, so a result of 5 prints as 0x00000005.
    std::snprintf(text, sizeof text, "0x%08X", unsigned(result));
    return text;
}

} // namespace

std::unique_ptr<BrowserWindow> BrowserWindow::open(std::string& error)
{
    const auto classes = registeredHelperObjects(error);
    if (!classes)
        return nullptr;
    // The window exists before any helper is made, because each helper gets its browser as its
    // site.
    std::unique_ptr<BrowserWindow> window(new BrowserWindow);
    for (const HelperObjectClass& helperClass : *classes) {
        Helper helper;
        helper.library = ServerLibrary::load(helperClass.library, error);
        if (!helper.library)
            return nullptr;
        const std::string name = comlite::toString(helperClass.clsid);
        comlite::ComPtr<comlite::IClassFactory> factory;
        comlite::HRESULT result
            = helper.library->getClassObject(helperClass.clsid, comlite::IClassFactory::iid, factory.putVoid());
        if (comlite::failed(result) || !factory) {
            error = "the library " + helperClass.library.string() + " has no class factory for " + name + " ("
                + hex(result) + ")";
            // Returning nullptr destroys the window; its destructor closes the helpers already
            // pushed, and the local Helper releases this one's object and library.
            return nullptr;
        }
        result = factory->CreateInstance(nullptr, comlite::IObjectWithSite::iid, helper.object.putVoid());
        // The factory is released right after use, so it no longer keeps the library in use when
        // the window closes.
        factory.reset();
        if (comlite::failed(result) || !helper.object) {
            error = "the helper object " + name + " cannot be created (" + hex(result) + ")";
            return nullptr;
        }
        result = helper.object->SetSite(static_cast<comlite::IWebBrowser2*>(window->browser_.get()));
        if (comlite::failed(result)) {
            error = "the helper object " + name + " refused its site (" + hex(result) + ")";
            return nullptr;
        }
        window->helpers_.push_back(std::move(helper));
    }
    return window;
}

BrowserWindow::~BrowserWindow()
{
    std::string ignored;
    close(ignored);
}

bool BrowserWindow::navigate(const std::string& url)
{
    return browser_->navigate(url);
}

bool BrowserWindow::close(std::string& error)
{
    bool unloaded = true;
    // Last loaded, first let go.
    while (!helpers_.empty()) {
        Helper helper = std::move(helpers_.back());
        helpers_.pop_back();
        // The site is taken back before the object is released, so the helper drops its browser
        // connection first. Releasing the object before asking the library lets its unload check
        // see it gone.
        helper.object->SetSite(nullptr);
        helper.object.reset();
        // A library that stays in use does not stop the others being let go; error keeps the
        // message of the last such library.
        if (!helper.library->unloadIfUnused()) {
            error = "the library " + helper.library->file().string() + " is still in use after its objects were released";
            unloaded = false;
        }
    }
    return unloaded;
}
