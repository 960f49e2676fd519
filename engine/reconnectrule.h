#pragma once

// The one rule for a connection that ended before the download is whole (the server closed
// it, refused it, went silent or trickled), for HTTP and FTP alike: it is asked again after a
// pause, and given up once more than `Retries` ends in a row brought the download no further
// than it had ever been. Progress is measured against the furthest point reached, so a loop
// that starts over or rolls back and then stops short again ends.

#include <QTimer>

#include <chrono>
#include <functional>

namespace engine {

class ReconnectRule {
public:
    static constexpr std::chrono::milliseconds delay{1000};

    ReconnectRule();
    ReconnectRule(const ReconnectRule&) = delete;
    ReconnectRule& operator=(const ReconnectRule&) = delete;

    // A connection begins with the download at `progress` (a count or a position that grows);
    // a reconnect still waiting is dropped.
    void connected(qint64 progress);
    // The connection ended at `progress`. True: reconnect runs after the delay unless cancelled
    // first; false: the server is given up and nothing is scheduled.
    bool closed(qint64 progress, std::function<void()> reconnect);
    void cancel();
    bool isPending() const { return timer_.isActive(); }
    // For a new download: the counts start again and nothing is pending.
    void reset();

private:
    QTimer timer_;
    std::function<void()> reconnect_;
    qint64 furthest_ = -1;
    int endsWithoutProgress_ = 0;
};

} // namespace engine
