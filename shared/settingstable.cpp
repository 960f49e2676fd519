/*
 * Builds the single table of setting rows by expanding the settings list from the header once,
 * then hands it out whole or row by row.
 */
#include "shared/settingstable.h"

#include "shared/modsettings.h"

namespace {

using namespace settingstable;

// A GLOBAL entry becomes a row that points at the global of the same name, with its reading picked
// from Reading by name.
#define HARLUNE_SETTING_GLOBAL_ROW(name, type, reading, loaderDefault, windowDefault, field) \
    SettingRow{#name, SettingGlobal(&name), Reading::reading, loaderDefault, windowDefault, field},
// A VALUE entry has no global and a NotLoaded loader default, so only its text and window field
// matter.
#define HARLUNE_SETTING_VALUE_ROW(name, windowDefault, field)                                   \
    SettingRow{#name, SettingGlobal(), Reading::Text, SettingDefault(SettingDefault::Kind::NotLoaded), \
               windowDefault, field},

const std::array<SettingRow, SettingCount> table{
    {HARLUNE_SETTINGS(HARLUNE_SETTING_GLOBAL_ROW, HARLUNE_SETTING_VALUE_ROW)}};

#undef HARLUNE_SETTING_GLOBAL_ROW
#undef HARLUNE_SETTING_VALUE_ROW

} // namespace

const std::array<SettingRow, SettingCount>& SettingsTable()
{
    return table;
}

const SettingRow& settingRow(Setting setting)
{
    // Enum values follow the list order, so the cast is the row's index.
    return table[std::size_t(setting)];
}
