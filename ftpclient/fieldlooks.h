#pragma once

// How the FTP client's dialogs show the state of their fields.

class QRadioButton;
class QWidget;

// Chooses or clears an option button; clearing the chosen one leaves none of its group chosen.
void SetOption(QRadioButton* option, bool chosen);

// Enables or disables a field; a disabled one gets the button-face colour, an enabled one the
// window background.
void SetFieldEnabled(QWidget* field, bool enabled);
