#pragma once

// Judges one data connection by what arrives on it, however the bytes are read: a connection
// that brings no byte for the read time-out is silent, one that brings fewer than minimalRate
// bytes a second over a whole time-out is too slow. The caller gives the time, so the rule
// runs without waiting.

#include <QtGlobal>

#include <chrono>

namespace engine {

class TransferWatch {
public:
    using Clock = std::chrono::steady_clock;
    // Below this a connection is of no use: a 1 MB file would take more than an hour.
    static constexpr qint64 minimalRate = 256;   // bytes per second

    enum class Verdict { Fine, Silent, TooSlow };

    // The connection is asked for its bytes from now on.
    void start(Clock::time_point now, std::chrono::milliseconds timeout);
    // Bytes arrived on the connection.
    void arrived(qint64 bytes, Clock::time_point now);
    Verdict check(Clock::time_point now);
    // Bytes of the window judged too slow (or, while it runs, of the window so far).
    qint64 bytesInWindow() const { return windowBytes_; }

private:
    std::chrono::milliseconds timeout_{0};
    Clock::time_point lastByte_;
    Clock::time_point windowStart_;
    qint64 windowBytes_ = 0;
};

} // namespace engine
