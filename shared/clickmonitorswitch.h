#pragma once

// The browser's switch for the click monitor: while the Browser Helper Objects key of the monitor's
// class exists, the browser loads the monitor into every new window.

#include "platform/comlite/inprocserver.h"
#include "shared/clickmonitorcontract.h"

#include <string>

inline const std::string BrowserHelperKey
    = "\\" + std::string(comlite::BrowserHelperObjectsKey) + "\\" + std::string(ClickMonitorClassId);

// cap creates the key (default value empty), otherwise deletes it. True when the key is then as asked.
bool IECapClicks(bool cap);
bool IsClickMonitorRegistered();
