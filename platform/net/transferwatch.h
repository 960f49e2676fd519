#pragma once

// Judges one data connection by what arrives on it, however the bytes are read: a connection
// that brings no byte for the read time-out is silent, one that brings fewer than minimalRate
// bytes a second over a whole time-out is too slow. The caller gives the time, so the rule
// runs without waiting. Standard library only: the download engine and the FTP engine's core
// judge their connections by the same rule.

#include <chrono>
#include <cstdint>

namespace platform::net {

class TransferWatch {
public:
    using Clock = std::chrono::steady_clock;
    // Below this a connection is of no use: a 1 MB file would take more than an hour.
    static constexpr std::int64_t minimalRate = 256;   // bytes per second

    enum class Verdict { Fine, Silent, TooSlow };

    // The connection is asked for its bytes from now on.
    void start(Clock::time_point now, std::chrono::milliseconds timeout);
    // Bytes arrived on the connection.
    void arrived(std::int64_t bytes, Clock::time_point now);
    Verdict check(Clock::time_point now);
    // When check() may next come to another verdict, unless bytes arrive before.
    Clock::time_point nextVerdict() const;
    // Bytes of the window judged too slow (or, while it runs, of the window so far).
    std::int64_t bytesInWindow() const { return windowBytes_; }

private:
    std::chrono::milliseconds timeout_{0};
    Clock::time_point lastByte_;
    Clock::time_point windowStart_;
    std::int64_t windowBytes_ = 0;
};

} // namespace platform::net
