#pragma once

// The settings window's values as its controls show them, read from and written to the registry
// row by row of the settings table. Kept apart from the window so that the mapping, its units and
// its defaults are tested directly.

#include "shared/settingstable.h"

#include <QString>

#include <array>
#include <optional>
#include <string>
#include <vector>

// One field per row of the settings table: the text of its box or label, or whether its check box
// or option button is on.
class SettingsForm {
public:
    // The window before a load: "Last Directory Used" and "Server Name" chosen, nothing else.
    // "Last Directory Used" has no value of its own: it is chosen while no other "Save To" option is.
    SettingsForm();

    const QString& text(Setting setting) const { return texts_[std::size_t(setting)]; }
    void setText(Setting setting, const QString& text) { texts_[std::size_t(setting)] = text; }
    bool isOn(Setting setting) const { return on_[std::size_t(setting)]; }
    // An option button turned on turns the others of its group off.
    void setOn(Setting setting, bool on);

private:
    std::array<QString, SettingCount> texts_;
    std::array<bool, SettingCount> on_{};
};

// The value of every row the window shows, with the window's defaults; a stored text that does not
// convert reads as the default, as LoadRegSettings reads it. The fifteen shared settings the window
// shows are read into their globals first (with the window's defaults) and shown from there; the
// last folder shows the folder of LastSavePath.
void LoadSettingsForm(SettingsForm& form);
// The same without touching a global: the window's values as stored.
void ReadStoredSettings(SettingsForm& form);

struct StoredValue {
    std::string name;
    std::string text;
};

// A box whose text cannot be stored: the control's name and the message that names it.
struct InvalidBox {
    QString control;
    QString message;
};

// The 48 values in the order they are written. Nothing when a number box holds no number or one
// out of its range, when the proxy is on without a server, or when the password cannot be sealed;
// invalid then names every such box, in table order.
std::optional<std::vector<StoredValue>> SettingsToStore(const SettingsForm& form, std::vector<InvalidBox>& invalid);

// Writes the values one by one; a failing write does not stop the others. False when one failed.
bool WriteSettings(const std::vector<StoredValue>& values);

// Number texts of the window: a whole number without a decimal mark, else "." and the shortest digits.
QString SettingNumberText(double value);
