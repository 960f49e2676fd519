#pragma once

// The download manager's settings, converted from their registry values by LoadRegSettings: one
// global per row of the settings table. UserPass is clear text in memory and stored sealed; times
// are seconds, sizes bytes.

#include "shared/settingstable.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

#define HARLUNE_SETTING_EXTERN(name, type, ...) extern type name;
#define HARLUNE_SETTING_NONE(...)
HARLUNE_SETTINGS(HARLUNE_SETTING_EXTERN, HARLUNE_SETTING_NONE)
#undef HARLUNE_SETTING_EXTERN
#undef HARLUNE_SETTING_NONE

// What a starting download does with an existing target file: 0 overwrite, -1 resume, -2 cancel, -3 skip.
extern qint32 ExistAction;

// Reads "Settings.ini" into the settings window; installed by that window. Until then LoadRegSettings skips it.
void setSettingsIniReader(std::function<void()> reader);

// Runs the "Settings.ini" reader, then fills the globals above from the registry. Only reads: a stored
// value that does not convert takes its default and is noted in the error log. Sets ExistAction to -2.
void LoadRegSettings();

// Why a stored text did not convert, as the error log reports it.
struct SettingFailure {
    const char* description;
    int number;
};
// Reads the row's stored value into its global, defaultText standing for a missing value and for one
// that does not convert; the failure when the stored text did not convert.
std::optional<SettingFailure> LoadSetting(const SettingRow& row, const QString& defaultText);
// The text a default stands for; nullopt for a default that is no text (keepsChoice, not loaded).
std::optional<QString> SettingDefaultText(const SettingRow& row, const SettingDefault& fallback);
// Whether a stored text reads as on for a row shown as a check box; nullopt when it does not convert.
std::optional<bool> SettingIsOn(const SettingRow& row, const QString& stored);

// The conversions the loader applies (shared/settingtext.h), for code that reads or checks a stored
// setting the same way. Decimal text with "." as the mark (a lone "," is taken as the mark too);
// nullopt when it is not one.
std::optional<double> ParseSettingNumber(const QString& stored);
// Whole-number rounding of the loader: a half goes to the even neighbour.
double RoundHalfToEven(double value);
// "True" or "False" in any case, or a number (nonzero is on); nullopt for anything else.
std::optional<bool> ParseSettingSwitch(const QString& stored);
