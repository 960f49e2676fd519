#include "platform/ui/displaylossguard.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace platform::ui {

namespace {

// The living guard and the message handler it took over; Qt's message handler and an exit
// handler can reach nothing else.
DisplayLossGuard* armed = nullptr;
QtMessageHandler previousHandler = nullptr;

// Both of Qt 6's warnings before its exit(1): the connection found broken, and Xlib's I/O error.
bool announcesLostDisplay(QtMsgType type, const QString& message)
{
    return type == QtWarningMsg && message.startsWith(QLatin1StringView("The X11 connection broke"));
}

} // namespace

DisplayLossGuard::DisplayLossGuard(std::function<void()> save)
    : save_(std::move(save))
    , thread_(std::this_thread::get_id())
{
    armed = this;
    previousHandler = qInstallMessageHandler(&DisplayLossGuard::onMessage);
    // Exit handlers run in the reverse order of registration: this one before those of the static
    // objects made so far. on_exit, unlike atexit, tells the status.
    ::on_exit(&DisplayLossGuard::onExit, nullptr);
}

DisplayLossGuard::~DisplayLossGuard()
{
    qInstallMessageHandler(previousHandler);
    if (armed == this)
        armed = nullptr;
}

void DisplayLossGuard::onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (previousHandler)
        previousHandler(type, context, message);
    if (announcesLostDisplay(type, message))
        endNow(lostDisplayStatus);
}

void DisplayLossGuard::onExit(int status, void*)
{
    endNow(status);
}

void DisplayLossGuard::endNow(int status)
{
    DisplayLossGuard* guard = armed;
    if (!guard || guard->thread_ != std::this_thread::get_id())
        return;
    armed = nullptr;
    try {
        guard->save_();
    } catch (...) {
        // Ending is all that is left to do.
    }
    std::fflush(nullptr);
    ::_exit(status);
}

} // namespace platform::ui
