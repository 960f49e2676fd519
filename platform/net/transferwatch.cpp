/*
 * Records the time of the last byte and the bytes of a rate window; check() judges that window and
 * starts a new one once it spans a whole time-out.
 */
#include "platform/net/transferwatch.h"

#include <algorithm>

namespace platform::net {

void TransferWatch::start(Clock::time_point now, std::chrono::milliseconds timeout)
{
    timeout_ = timeout;
    lastByte_ = now;
    windowStart_ = now;
    windowBytes_ = 0;
}

void TransferWatch::arrived(std::int64_t bytes, Clock::time_point now)
{
    if (bytes <= 0)
        return;
    lastByte_ = now;
    windowBytes_ += bytes;
}

TransferWatch::Verdict TransferWatch::check(Clock::time_point now)
{
    if (now - lastByte_ >= timeout_)
        return Verdict::Silent;
    if (now - windowStart_ < timeout_)
        return Verdict::Fine;
    const double seconds = std::chrono::duration<double>(now - windowStart_).count();
    // Example: with a 30 s time-out, a 40 s window needs at least 256 × 40 = 10240 bytes; if fewer
    // came, the window is kept for bytesInWindow().
    if (double(windowBytes_) < double(minimalRate) * seconds)
        return Verdict::TooSlow;
    windowStart_ = now;
    windowBytes_ = 0;
    return Verdict::Fine;
}

TransferWatch::Clock::time_point TransferWatch::nextVerdict() const
{
    // The earlier of the silence deadline and the window's end.
    return std::min(lastByte_, windowStart_) + timeout_;
}

} // namespace platform::net
