/*
 * Measures how late a single-shot precise timer fires against the time it was due, rearming after
 * each tick so samples keep coming until stop. start clears the samples, so medianMs and maxMs
 * describe only the run since the last start.
 */
#include "bench/timerlateness.h"

#include <algorithm>

void TimerLateness::start()
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    // UniqueConnection keeps a second start from connecting fired twice, which would record each
    // tick twice.
    connect(&timer_, &QTimer::timeout, this, &TimerLateness::fired, Qt::UniqueConnection);
    lateMs_.clear();
    arm();
}

void TimerLateness::stop()
{
    timer_.stop();
}

// Each tick is armed afresh, so one late tick does not shift the due time of the next.
void TimerLateness::arm()
{
    due_ = std::chrono::steady_clock::now() + period_;
    timer_.start(period_);
}

void TimerLateness::fired()
{
    const auto late = std::chrono::steady_clock::now() - due_;
    // Clamped at zero, so a tick that fires early counts as on time.
    lateMs_.push_back(std::max(0.0, std::chrono::duration<double, std::milli>(late).count()));
    arm();
}

double TimerLateness::medianMs() const
{
    if (lateMs_.empty())
        return 0;
    std::vector<double> sorted = lateMs_;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t mid = sorted.size() / 2;
    // With an even count, the two middle values are averaged: 1, 2, 3, 9 give (2 + 3) / 2 = 2.5.
    return sorted.size() % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

double TimerLateness::maxMs() const
{
    return lateMs_.empty() ? 0 : *std::max_element(lateMs_.begin(), lateMs_.end());
}
