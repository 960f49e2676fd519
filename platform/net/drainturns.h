#pragma once

// The turns of the sockets whose last drain stopped on its budget with more waiting: one socket
// is served per pass of the thread's event loop, oldest first, so that the timers and events that
// came due meanwhile run between two drains instead of after all of them.

#include <QObject>
#include <QPointer>

#include <deque>

class QThread;

namespace platform::net {

class EventSocket;

class DrainTurns : public QObject {
    Q_OBJECT
public:
    // The turns of the thread's event loop; nullptr when the thread has no event loop (any more).
    static DrainTurns* of(QThread* thread);

    // The socket gets its turn after those already waiting; once is enough.
    void wait(EventSocket& socket);
    void leave(const EventSocket& socket);

private:
    explicit DrainTurns(QObject* parent);
    void postPass();
    void serveNext();

    std::deque<QPointer<EventSocket>> waiting_;
    bool passPosted_ = false;
};

} // namespace platform::net
