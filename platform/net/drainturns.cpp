#include "platform/net/drainturns.h"

#include "platform/net/eventsocket.h"

#include <QAbstractEventDispatcher>
#include <QThread>

#include <algorithm>

namespace platform::net {

DrainTurns::DrainTurns(QObject* parent) : QObject(parent) {}

DrainTurns* DrainTurns::of(QThread* thread)
{
    // Kept by the thread's event dispatcher, so it lives exactly as long as the loop it serves.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread);
    if (!dispatcher)
        return nullptr;
    if (auto* turns = dispatcher->findChild<DrainTurns*>(QString(), Qt::FindDirectChildrenOnly))
        return turns;
    return new DrainTurns(dispatcher);
}

void DrainTurns::wait(EventSocket& socket)
{
    if (std::find(waiting_.begin(), waiting_.end(), &socket) != waiting_.end())
        return;
    waiting_.emplace_back(&socket);
    postPass();
}

void DrainTurns::leave(const EventSocket& socket)
{
    waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), &socket), waiting_.end());
}

void DrainTurns::postPass()
{
    if (passPosted_ || waiting_.empty())
        return;
    passPosted_ = true;
    // A posted event: the loop runs every event posted before it first, and under a GLib loop
    // each pass of posted events also lets the timers run at their own priority again.
    QMetaObject::invokeMethod(this, &DrainTurns::serveNext, Qt::QueuedConnection);
}

void DrainTurns::serveNext()
{
    passPosted_ = false;
    while (!waiting_.empty()) {
        const QPointer<EventSocket> next = waiting_.front();
        waiting_.pop_front();
        if (!next)
            continue;
        // Posted before the turn, so the next socket is served in the next pass whatever this
        // one's owner does, even when it deletes the socket.
        postPass();
        next->takeTurn();
        return;
    }
}

} // namespace platform::net
