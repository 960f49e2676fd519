#pragma once

// The default interface of the click monitor's class: the hand-over and the URL checks it
// runs on every navigation.

#include "platform/comlite/unknown.h"

#include <cstdint>
#include <string>

struct _CBrowserHelper : comlite::IUnknown {
    static constexpr comlite::IID iid = comlite::guid("{4186EC59-50C0-418B-976D-F9E93261EE7A}");

    // Hands Text to the download manager's receiver window; the handle of the window that took
    // it, 0 when none did.
    virtual std::int32_t FindWin(const std::string& Text) = 0;
    virtual std::string GetFileName(const std::string& URL) = 0;
    virtual bool IsValidExt(const std::string& ext) = 0;
    // False when the URL's server is on the click monitor's excluded list.
    virtual bool IsServerPermitted(const std::string& URL) = 0;
    virtual std::string GetServerName(const std::string& URL) = 0;
    // True when the URL's file type is on the click monitor's monitored list.
    virtual bool IsExtPermitted(const std::string& URL) = 0;

protected:
    ~_CBrowserHelper() = default;
};
