/*
 * Sorts widgets into control kinds and walks a window's widget tree, applying a skin element to
 * each control. controlKind tests Qt classes in a fixed order and returns the first match.
 * standardElement maps a kind to an element name. skinControlsByKind recurses through direct
 * children and asks the caller's ElementForKind for each control's element; an empty answer skips
 * that control.
 */
#include "platform/ui/skinwalk.h"

#include "platform/ui/skin.h"
#include "platform/ui/skinlabel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>

#include <exception>

namespace platform::ui {

ControlKind controlKind(const QWidget& control)
{
    if (qobject_cast<const QPushButton*>(&control))
        return ControlKind::CommandButton;
    if (qobject_cast<const SkinLabel*>(&control))
        return ControlKind::SkinLabel;
    if (qobject_cast<const QGroupBox*>(&control))
        return ControlKind::Frame;
    if (qobject_cast<const QCheckBox*>(&control))
        return ControlKind::CheckBox;
    if (qobject_cast<const QRadioButton*>(&control))
        return ControlKind::OptionButton;
    if (qobject_cast<const QStatusBar*>(&control))
        return ControlKind::StatusBar;
    if (qobject_cast<const QTabWidget*>(&control))
        return ControlKind::TabStrip;
    // The bar inside a tab widget is part of that tab strip, not one of its own.
    if (qobject_cast<const QTabBar*>(&control) && !qobject_cast<const QTabWidget*>(control.parentWidget()))
        return ControlKind::TabStrip;
    return ControlKind::Other;
}

QString standardElement(ControlKind kind)
{
    switch (kind) {
    case ControlKind::CommandButton: return "Button";
    case ControlKind::SkinLabel: return "Label";
    case ControlKind::Frame: return "Frame";
    // The spelling differs from the other names, but Skin looks elements up case-insensitively.
    case ControlKind::CheckBox: return "checkBox";
    case ControlKind::OptionButton: return "radioBox";
    case ControlKind::StatusBar: return "StatusBar";
    case ControlKind::TabStrip: return "Tab";
    case ControlKind::Other: break;
    }
    return {};
}

namespace {

void skinChildren(QWidget& parent, Skin& skin, const ElementForKind& elementFor)
{
    const auto children = parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* control : children) {
        // A child window is skipped together with everything inside it, because continue also
        // skips the recursion below.
        if (control->isWindow())
            continue;
        // Only std::exception is caught here; applySkin returning false is ignored as well.
        try {
            const QString element = elementFor(controlKind(*control), *control);
            if (!element.isEmpty())
                skin.applySkin(control, element);
        } catch (const std::exception&) {
            // One control that cannot be skinned keeps its own look; the others still get theirs.
        }
        // Recursion still runs after a failed control, so its children are still visited.
        skinChildren(*control, skin, elementFor);
    }
}

} // namespace

void skinControlsByKind(QWidget& window, Skin& skin, const ElementForKind& elementFor)
{
    skinChildren(window, skin, elementFor);
}

} // namespace platform::ui
