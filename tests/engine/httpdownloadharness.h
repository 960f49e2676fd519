#pragma once

// A download window with a fake front end, driven the way the starters drive it, and the
// settings the HTTP tests start from.

#include "engine/frmdownload.h"
#include "engine/segments.h"
#include "engine/parseurl.h"
#include "shared/storedsettings.h"
#include "shared/modsettings.h"
#include "tests/support/fakefrontend.h"

#include <QTemporaryDir>

#include <limits>
#include <memory>

// The download settings the engine tests start from: one connection, no retries, no proxy.
inline void useTestDownloadSettings()
{
    engine::useSegmentCount(0);
    Rollback = 4096;
    Timeout = 60;
    Retry = false;
    Retries = 0;
    StopResume = false;
    TimeResume = 60;
    UseProxy = false;
    LoginProxy = false;
    UsePass = false;
}

class HttpDownloadHarness {
public:
    HttpDownloadHarness()
    {
        useTestDownloadSettings();
        Downloads = 0;
        AllBytes = 0;
        setRegistry("PromptDone", "0");
        setRegistry("CloseDownloadWindowWhenDone", "0");
    }

    // Segmented downloading with exactly `count` segments (2..6) for any size; 0 turns it off.
    static void useSegments(int count) { engine::useSegmentCount(count); }

    static void setRegistry(const char* name, const char* value)
    {
        storeSetting(name, value);
    }
    static std::string registry(const char* name)
    {
        return storedSetting(name);
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    // Loads the window for url into target, as a starter does, without starting it.
    frmDownload& prepare(const QString& url, const QString& target, qint32 existAction = 0)
    {
        frmDownload& w = *window;
        w.beginNewDownload();
        w.applySkinOnMe();
        w.lstItem = front.addQueueRow(1, {target, "0%", "N/A", "N/A", "N/A", url});
        w.setParsedUrl(ParseURL(url, front.logins));
        w.strSaveTo = target;
        w.strURL = url;
        w.showURL(url);
        w.setExistAction(existAction);
        w.show();
        return w;
    }
    frmDownload& start(const QString& url, const QString& target, qint32 existAction = 0)
    {
        frmDownload& w = prepare(url, target, existAction);
        w.StartDownload();
        return w;
    }

    FakeRow& row() { return *front.fakeQueueRow(1); }
    bool completed() const { return !front.completed.empty(); }

    FakeFrontEnd front;
    QTemporaryDir dir;
    std::unique_ptr<frmDownload> window = std::make_unique<frmDownload>();
};
