#pragma once

// A TransferWatch on the clock: while it runs it checks its connection a few times per
// time-out and reports a silent or too slow one once, then stops. The time-out is the
// download's `Timeout` setting, taken when the watch starts.

#include "platform/net/transferwatch.h"

#include <QString>
#include <QTimer>

#include <functional>

namespace engine {

using platform::net::TransferWatch;

// The status of a connection given up for a verdict: "Connection has timed out." for a silent
// one.
QString stalledText(TransferWatch::Verdict verdict);

class ConnectionWatch {
public:
    // verdict: Silent or TooSlow; windowBytes: what the judged window brought.
    using Stalled = std::function<void(TransferWatch::Verdict verdict, qint64 windowBytes)>;

    ConnectionWatch();
    ConnectionWatch(const ConnectionWatch&) = delete;
    ConnectionWatch& operator=(const ConnectionWatch&) = delete;

    void onStalled(Stalled stalled) { stalled_ = std::move(stalled); }
    void start();
    // Bytes arrived on the connection; ignored while the watch is stopped.
    void arrived(qint64 bytes);
    void stop() { timer_.stop(); }
    bool isRunning() const { return timer_.isActive(); }

private:
    void tick();

    QTimer timer_;
    TransferWatch watch_;
    Stalled stalled_;
};

} // namespace engine
