/*
 * Skins each control of a window by its kind through the platform's walk; frames are the only kind
 * this callback maps itself, and every other kind takes the standard element name.
 */
#include "ftpclient/ftpskinning.h"

#include "platform/ui/skin.h"
#include "platform/ui/skinwalk.h"

#include <QGroupBox>

void ApplyFtpSkinToControls(QWidget* frm, platform::ui::Skin& skin)
{
    if (!frm)
        return;
    platform::ui::skinControlsByKind(*frm, skin, [](platform::ui::ControlKind kind, const QWidget& control) {
        if (kind == platform::ui::ControlKind::Frame) {
            const auto* frame = qobject_cast<const QGroupBox*>(&control);
            // A frame that is not a QGroupBox is treated as bordered and gets "Frame".
            return frame && frame->isFlat() ? QStringLiteral("NoFrame") : QStringLiteral("Frame");
        }
        return platform::ui::standardElement(kind);
    });
}
