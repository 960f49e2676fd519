#pragma once

// Keeps the right mouse button (and the context menu it would open) away from a widget, such as
// the interface movie, whose own menu must not show. Each hooked widget keeps its own hook.

class QEvent;
class QObject;
class QWidget;

// True puts WindowProc in front of window's events (once, however often called); False takes
// it away again. A null window is ignored.
void HookWindow(QWidget* window, bool enable);

// True when event must not reach the hooked widget: a right-button press, or a context-menu
// request made with the mouse. Everything else passes unchanged.
bool WindowProc(QObject* window, QEvent* event);
