/*
 * Walks a window's controls and skins each one with the element name its kind maps to. The two
 * walks differ only in how status bars are treated.
 */
#include "shared/skinning.h"

#include "platform/ui/skin.h"
#include "platform/ui/skinwalk.h"

#include <QWidget>

void ApplySkinToControls(QWidget* window, platform::ui::Skin& skin)
{
    // A null window is ignored.
    if (window)
        platform::ui::skinControlsByKind(*window, skin, [](platform::ui::ControlKind kind, const QWidget&) {
            return platform::ui::standardElement(kind);
        });
}

void SkinFormControls(QWidget* window, platform::ui::Skin& skin)
{
    if (window)
        platform::ui::skinControlsByKind(*window, skin, [](platform::ui::ControlKind kind, const QWidget&) {
            // Status bars get an empty element name here, which leaves them unskinned.
            return kind == platform::ui::ControlKind::StatusBar ? QString() : platform::ui::standardElement(kind);
        });
}
