#pragma once

// Skins a window's controls by kind through a skin control.

class QWidget;

namespace platform::ui {
class Skin;
}

// Buttons "Button", skin labels "Label", frames "Frame", check boxes "checkBox", option buttons
// "radioBox", status bars "StatusBar", tab strips "Tab"; other controls are left alone.
void ApplySkinToControls(QWidget* window, platform::ui::Skin& skin);

// The same walk with status bars left alone: how a main window skins its own controls and those
// of its secondary windows (SkinForm).
void SkinFormControls(QWidget* window, platform::ui::Skin& skin);
