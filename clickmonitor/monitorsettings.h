#pragma once

// The click monitor's own registry folder: its switch and lists, read and never written.

#include <string>
#include <string_view>

inline constexpr const char* MonitorKey = "\\Software\\Dravolt\\Zq4.0\\";

// "ClickCapture" read as a number equals 0. A text that is not a number leaves capture on.
bool isCaptureSwitchedOff(std::string_view clickCapture);

// "ClickCapture" with its default "1".
std::string storedClickCapture();
// "MonitorTypes" and "MonitorServer" with the shipped lists as defaults.
std::string monitoredTypes();
std::string excludedServers();
