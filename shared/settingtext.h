#pragma once

// How the settings loader reads a stored text as a number or a switch. Standard library only, so
// the installer step of the click monitor reads the switch the way the download manager does.

#include <optional>
#include <string_view>

// Decimal text with "." as the mark (a lone "," is taken as the mark too: files written where the
// comma was the decimal mark); no grouping, surrounding blanks allowed. nullopt when it is not one.
std::optional<double> parseSettingNumber(std::string_view stored);

// "True" or "False" in any letter case, or a number (nonzero is on); nullopt for anything else.
std::optional<bool> parseSettingSwitch(std::string_view stored);
