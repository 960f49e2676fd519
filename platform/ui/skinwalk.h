#pragma once

// Walks a window's controls and hands each one to a skin by its kind. The caller decides which
// element a kind gets, so every skin-by-kind routine shares this one walk.

#include <QString>

#include <functional>

class QWidget;

namespace platform::ui {

class Skin;

enum class ControlKind {
    CommandButton, // QPushButton
    SkinLabel,     // platform::ui::SkinLabel (plain QLabels are not skinned)
    Frame,         // QGroupBox
    CheckBox,      // QCheckBox
    OptionButton,  // QRadioButton
    StatusBar,     // QStatusBar
    TabStrip,      // QTabWidget, or a QTabBar of its own
    Other,
};

ControlKind controlKind(const QWidget& control);

// The skin's element for each kind: "Button", "Label", "Frame", "checkBox", "radioBox",
// "StatusBar", "Tab"; "" for Other. Callers that skin differently adjust this per kind.
QString standardElement(ControlKind kind);

// The element for a control of that kind; an empty text leaves the control alone.
using ElementForKind = std::function<QString(ControlKind kind, const QWidget& control)>;

// Visits the controls of window depth-first in creation order (child windows and what they hold
// are not the window's controls) and applies the element elementFor names. A control whose
// skinning fails is skipped; the walk goes on.
void skinControlsByKind(QWidget& window, Skin& skin, const ElementForKind& elementFor);

} // namespace platform::ui
