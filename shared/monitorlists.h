#pragma once

// The monitored file types and the excluded servers as shipped: the settings dialog puts them
// back with its reset buttons, and the click monitor uses them while its own values are missing.
// Standard library only.

#include <string_view>

inline constexpr std::string_view ShippedMonitorTypes
    = ".ZIP; .EXE; .BIN; .GZ; .Z; .TAR; .ARJ; .LZH; .SIT; .HQX; .FML; .TGZ; .GRS; .MP3; .RAR; .R0?; .R1?; "
      ".ACE; .C0?; .C1?; .W0?;";
inline constexpr std::string_view ShippedMonitorServers
    = "update.os.example.com ; download.update.os.example.com ; update.office.example.com ; "
      "*.softshop.example.com ; *.update.os.example.com";

// The lists the settings window reads while its values are missing: they have always differed
// from the shipped ones by one blank.
inline constexpr const char StoredDefaultMonitorTypes[]
    = ".ZIP; .EXE; .BIN; .GZ; .Z; .TAR; .ARJ; .LZH; .SIT; .HQX; .FML; .TGZ; .GRS; .MP3; .RAR; .R0?;.R1?; "
      ".ACE; .C0?; .C1?; .W0?;";
inline constexpr const char StoredDefaultMonitorServers[]
    = "update.os.example.com ; download.update.os.example.com ; update.office.example.com ;"
      "*.softshop.example.com ; *.update.os.example.com";
