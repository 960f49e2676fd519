// What the click monitor does on a navigation: the decision chain, its own list checks and the
// hand-over to the download manager's receiver window.

#include "clickmonitor/cbrowserhelper.h"
#include "clickmonitor/monitorsettings.h"
#include "platform/textfile/textcodec.h"
#include "platform/winbus/client.h"
#include "shared/clickmonitorcontract.h"
#include "shared/urlnames.h"

#include <limits>

void CBrowserHelper::BeforeNavigate2(comlite::IUnknown*, const char* URL, std::int32_t, const char*, const void*,
                                     std::size_t, const char*, bool* Cancel)
{
    // Without a URL or a Cancel flag there is nothing to judge or cancel, so the browser navigates
    // as usual.
    if (!URL || !Cancel)
        return;
    const std::string url(URL);
    // The navigation is cancelled only when the link is monitored and a receiver window handled
    // the text, since FindWin returns a positive handle only then.
    if (isMonitoredDownload(url) && FindWin(url) > 0)
        *Cancel = true;
}

bool CBrowserHelper::isMonitoredDownload(const std::string& URL)
{
    // Checks run cheapest first: the switch and scheme, then the file extension, then the two
    // registry lists, which are read afresh on every call.
    if (captureOff_ || !IsHttpOrFtpUrl(URL))
        return false;
    // A URL whose file name has no extension is never captured.
    const std::string ext = extensionOf(GetFileName(URL));
    return !ext.empty() && IsValidExt(ext) && IsExtPermitted(URL) && IsServerPermitted(URL);
}

std::int32_t CBrowserHelper::FindWin(const std::string& Text)
{
    // Only the first window whose title, cut by utf8Left to 255, contains the receiver title is
    // tried; when it refuses the text, no other window is asked.
    for (const platform::winbus::WindowEntry& entry : platform::winbus::topLevelWindows()) {
        if (platform::text::utf8Left(entry.window.title, 255).find(ReceiverWindowTitle) == std::string_view::npos)
            continue;
        // A child handle above the int32 range is treated like no child, because the result must
        // fit the signed return value.
        const std::uint32_t child = entry.window.firstChild;
        // Only a text the download manager has handled counts: otherwise the browser goes on.
        if (child == 0 || child > std::uint32_t(std::numeric_limits<std::int32_t>::max())
            || platform::winbus::setWindowText(entry.endpoint, child, Text) != platform::winbus::Delivery::Handled)
            return 0;
        return std::int32_t(child);
    }
    return 0;
}

std::string CBrowserHelper::GetFileName(const std::string& URL)
{
    return ::GetFileName(URL);
}

bool CBrowserHelper::IsValidExt(const std::string& ext)
{
    return ::IsValidExt(ext);
}

std::string CBrowserHelper::GetServerName(const std::string& URL)
{
    return ::GetServerName(URL);
}

bool CBrowserHelper::IsServerPermitted(const std::string& URL)
{
    return ::IsServerPermitted(URL, excludedServers());
}

bool CBrowserHelper::IsExtPermitted(const std::string& URL)
{
    return ::IsExtPermitted(URL, monitoredTypes());
}
