#pragma once

#include <QtGlobal>

namespace engine {

// One tick of the rate timer: bytes since the last tick over the tick's length, and the time
// the rest would take at that pace (bytes + 1 keeps a tick without bytes finite). Positions
// that moved back (a restart from byte 0) count as no bytes.
struct RateSample {
    double bytesPerSecond = 0;
    double secondsLeft = 0;
};

inline RateSample rateSample(qint64 received, qint64 lastSample, qint64 size, double tickSeconds)
{
    const qint64 delta = received > lastSample ? received - lastSample : 0;
    return {double(delta) / tickSeconds, tickSeconds * double(size - received - 1) / double(delta + 1)};
}

} // namespace engine
