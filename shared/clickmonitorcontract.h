#pragma once

// Where the download manager and the click monitor meet. Standard library only.

#include <string_view>

// The click monitor's class: the browser loads it while a key of this name exists under its
// helper objects key.
inline constexpr std::string_view ClickMonitorClassId = "{7C3E9B21-5A4F-4E86-9D17-2B6F0C84A5E3}";

// The title of the download manager's receiver window, whose first child takes each URL.
inline constexpr std::string_view ReceiverWindowTitle = "TelvocRecieveMessage";
