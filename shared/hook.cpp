/*
 * Filters a widget's right-button events through a named WindowHook child: repeated enables find
 * the existing child and add nothing, and disabling deletes it, which takes its event filter away
 * with it.
 */
#include "shared/hook.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QWidget>

namespace {

constexpr const char* hookName = "WindowProcHook";

// A child of the hooked widget, so the hook lives and dies with that widget alone.
class WindowHook final : public QObject {
public:
    explicit WindowHook(QWidget& window) : QObject(&window)
    {
        setObjectName(hookName);
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override { return WindowProc(watched, event); }
};

QObject* findHook(QWidget& window)
{
    // Direct children only, so a hook on a nested child widget is not taken for this widget's own.
    return window.findChild<QObject*>(hookName, Qt::FindDirectChildrenOnly);
}

} // namespace

void HookWindow(QWidget* window, bool enable)
{
    if (!window)
        return;
    QObject* hook = findHook(*window);
    if (enable && !hook)
        new WindowHook(*window);
    else if (!enable)
        delete hook;
}

bool WindowProc(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Only the press is swallowed; the matching release still reaches the widget.
        return static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
    case QEvent::ContextMenu:
        // Context menus asked for from the keyboard pass through.
        return static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Mouse;
    default:
        return false;
    }
}
