#pragma once

// The one rule for a connection that the server closed before the download is whole, for
// HTTP segments and the FTP control connection alike: it is asked again after a pause, and
// given up after a few closes in a row that brought nothing.

#include <QTimer>

#include <chrono>
#include <functional>

namespace engine {

class ReconnectRule {
public:
    static constexpr std::chrono::milliseconds delay{1000};
    static constexpr int maxClosesWithoutProgress = 5;

    ReconnectRule();
    ReconnectRule(const ReconnectRule&) = delete;
    ReconnectRule& operator=(const ReconnectRule&) = delete;

    // A connection begins with the download at `progress` (a count or a position that grows).
    void connected(qint64 progress);
    // The server closed it at `progress`. True: reconnect runs after the delay unless cancelled
    // first; false: the server is given up and nothing is scheduled.
    bool closed(qint64 progress, std::function<void()> reconnect);
    void cancel();
    bool isPending() const { return timer_.isActive(); }
    // For a new download: the counts start again and nothing is pending.
    void reset();

private:
    QTimer timer_;
    std::function<void()> reconnect_;
    qint64 progressAtConnect_ = 0;
    int closesWithoutProgress_ = 0;
};

} // namespace engine
