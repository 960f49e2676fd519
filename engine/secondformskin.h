#pragma once

class QWidget;

namespace platform::ui {
class Skin;
}

// Skins a secondary engine window on load: loads "Plemmet.skn" into the window's own skinning
// control (made once, kept over reloads), draws the window as "secondForm", then lets the front
// end skin its controls (SkinForm). Returns that skinning control.
platform::ui::Skin& skinSecondForm(QWidget* window);
