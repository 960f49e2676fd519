#pragma once

#include <QtGlobal>

#include <functional>
#include <thread>

class QString;

namespace platform::ui {

// Qt's X11 plugin ends the process when the display connection breaks (a logout, an X server
// that died): it warns "The X11 connection broke ..." and calls exit(1) from inside the event
// loop, wherever that runs, a box's exec() as well. The exit handlers would then destroy static
// objects that windows and boxes on the stack still use, and nothing the program holds would be
// written. While a guard lives, such an end runs save on the thread that made the guard and then
// ends the process at once with the same status, destroying nothing: at Qt's warning, while every
// object still stands, or, when no warning came through (a logging rule hides it), at any exit()
// itself, before the exit handlers registered before the guard. save may write files and must
// run no events. One guard at a time; the program's own return from main comes after it is gone.
class DisplayLossGuard {
public:
    explicit DisplayLossGuard(std::function<void()> save);
    ~DisplayLossGuard();
    DisplayLossGuard(const DisplayLossGuard&) = delete;
    DisplayLossGuard& operator=(const DisplayLossGuard&) = delete;

    // The status Qt ends with when the display connection breaks.
    static constexpr int lostDisplayStatus = 1;

private:
    static void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);
    static void onExit(int status, void*);
    // Runs the armed guard's save and ends the process with status; nothing without one, or on
    // another thread, whose exit() would meet the program's objects in use.
    static void endNow(int status);

    std::function<void()> save_;
    std::thread::id thread_;
};

} // namespace platform::ui
