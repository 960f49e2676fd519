/*
 * Reads the click monitor's switch and lists from its machine-wide registry folder, falling back
 * to fixed defaults, and decides whether a stored switch turns capture off.
 */
#include "clickmonitor/monitorsettings.h"

#include "platform/textfile/textcodec.h"
#include "shared/cregister.h"
#include "shared/monitorlists.h"

#include <charconv>

bool isCaptureSwitchedOff(std::string_view clickCapture)
{
    std::string_view text = platform::text::trimBlanks(clickCapture);
    if (text.starts_with('+'))
        text.remove_prefix(1);
    double value = 1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Empty text, a parse error or trailing characters keep capture on: " 0 " and "+0.0" switch it
    // off, while "0x" or "off" do not.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return false;
    return value == 0;
}

std::string storedClickCapture()
{
    return CRegister().REGGetSetting(HKEY_LOCAL_MACHINE, MonitorKey, "ClickCapture", "1");
}

std::string monitoredTypes()
{
    return CRegister().REGGetSetting(HKEY_LOCAL_MACHINE, MonitorKey, "MonitorTypes", std::string(ShippedMonitorTypes));
}

std::string excludedServers()
{
    return CRegister().REGGetSetting(HKEY_LOCAL_MACHINE, MonitorKey, "MonitorServer",
                                     std::string(ShippedMonitorServers));
}
