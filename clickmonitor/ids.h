#pragma once

// The identifiers and names of the click monitor's class and type library.

#include "platform/comlite/guid.h"
#include "shared/clickmonitorcontract.h"

inline constexpr comlite::CLSID CLSID_CBrowserHelper = comlite::guid(ClickMonitorClassId);
inline constexpr comlite::GUID LIBID_Yalt_IE_BHO = comlite::guid("{7C3E9B20-5A4F-4E86-9D17-2B6F0C84A5E3}");
inline constexpr const char* TypeLibraryName = "Yalt_IE_BHO";
inline constexpr const char* TypeLibraryVersion = "2.4";
inline constexpr const char* ClassName = "CBrowserHelper";
// The library name, a point, the class name.
inline constexpr const char* ProgramId = "Yalt_IE_BHO.CBrowserHelper";
