#pragma once

// The browser's switch for the click monitor: while the Browser Helper Objects key of the monitor's
// class exists, the browser loads the monitor into every new window. The download manager's
// click-monitor box and the installer step that registers the monitor both set it. Standard
// library only.

#include "platform/comlite/inprocserver.h"
#include "shared/clickmonitorcontract.h"

#include <string>

inline const std::string BrowserHelperKey
    = "\\" + std::string(comlite::BrowserHelperObjectsKey) + "\\" + std::string(ClickMonitorClassId);

// cap creates the key (default value empty), otherwise deletes it. True when the key is then as asked.
bool IECapClicks(bool cap);
bool IsClickMonitorRegistered();

// The download manager's stored click-monitor switch ("ClickCapture") as its loader and its settings
// window's box read it: on when missing or when it is no switch.
bool StoredClickCapture();
