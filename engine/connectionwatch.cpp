/*
 * Drives a TransferWatch from a QTimer: start arms both with the Timeout setting, arrived feeds
 * bytes while the timer runs, and each tick asks for a verdict, stopping the timer and calling the
 * stalled handler on the first one that is not Fine.
 */
#include "engine/connectionwatch.h"

#include "shared/modsettings.h"

#include <algorithm>

namespace engine {

QString stalledText(TransferWatch::Verdict verdict)
{
    return verdict == TransferWatch::Verdict::TooSlow ? QStringLiteral("The server sends too slowly")
                                                      : QStringLiteral("Connection has timed out.");
}

ConnectionWatch::ConnectionWatch()
{
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { tick(); });
}

void ConnectionWatch::start()
{
    // A Timeout below 1 counts as one second; 1 second gives checks every 250 ms, 2 seconds every
    // 500 ms, and 4 seconds or more every second.
    const std::chrono::milliseconds timeout{std::max<qint64>(Timeout, 1) * 1000};
    watch_.start(TransferWatch::Clock::now(), timeout);
    // A quarter of the time-out, and no less often than every second.
    timer_.start(std::clamp<std::chrono::milliseconds>(timeout / 4, std::chrono::milliseconds(50),
        std::chrono::milliseconds(1000)));
}

void ConnectionWatch::arrived(qint64 bytes)
{
    // Bytes that arrive after a verdict has stopped the timer are dropped until start runs again.
    if (timer_.isActive())
        watch_.arrived(bytes, TransferWatch::Clock::now());
}

void ConnectionWatch::tick()
{
    const TransferWatch::Verdict verdict = watch_.check(TransferWatch::Clock::now());
    if (verdict == TransferWatch::Verdict::Fine)
        return;
    // The timer stops before the handler runs, so a handler that calls start is not undone.
    timer_.stop();
    // The handler may start the watch again.
    if (stalled_)
        stalled_(verdict, watch_.bytesInWindow());
}

} // namespace engine
