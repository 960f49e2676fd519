/*
 * Counts ticks of an inner QTimer and raises Timer when the count reaches the interval times the
 * unit's seconds, then counts from zero again.
 */
#include "shared/extratimer.h"

#include <array>

ExtraTimer::ExtraTimer(QObject* parent, std::chrono::milliseconds tickPeriod) : QObject(parent)
{
    timer_.setInterval(tickPeriod);
    connect(&timer_, &QTimer::timeout, this, &ExtraTimer::tick);
}

void ExtraTimer::setEnabled(bool enabled)
{
    // Already in the wanted state: returning keeps a running timer from restarting its current
    // period.
    if (enabled == timer_.isActive())
        return;
    if (enabled)
        timer_.start();
    else
        timer_.stop();
}

void ExtraTimer::tick()
{
    static constexpr std::array<qint64, 4> secondsPerUnit{1, 60, 3600, 86400};
    ++ticks_;
    // An unknown unit still counts ticks but never fires.
    if (unit_ < 0 || unit_ >= qint32(secondsPerUnit.size()))
        return;
    // 64-bit: a 32-bit interval in days does not overflow.
    if (ticks_ >= qint64(interval_) * secondsPerUnit[std::size_t(unit_)]) {
        ticks_ = 0;
        emit Timer();
    }
}
