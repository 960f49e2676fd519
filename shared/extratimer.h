#pragma once

// Long-interval timer: raises Timer every Interval seconds, minutes, hours or days, counted in
// ticks of an inner one-second timer.

#include <QObject>
#include <QTimer>

#include <chrono>

class ExtraTimer : public QObject {
    Q_OBJECT
public:
    enum Unit : qint32 { Seconds = 0, Minutes = 1, Hours = 2, Days = 3 };

    // tickPeriod is the inner "second"; tests shorten it.
    explicit ExtraTimer(QObject* parent = nullptr, std::chrono::milliseconds tickPeriod = std::chrono::seconds(1));

    qint32 Interval() const { return interval_; }
    void setInterval(qint32 interval) { interval_ = interval; }
    // 0 seconds, 1 minutes, 2 hours, 3 days; any other value never raises Timer.
    qint32 IntervalUnit() const { return unit_; }
    void setIntervalUnit(qint32 unit) { unit_ = unit; }
    // Switching on and off keeps the tick count, as does a new interval or unit.
    bool Enabled() const { return timer_.isActive(); }
    void setEnabled(bool enabled);

    // One inner second has passed; the inner timer calls this.
    void tick();
    qint64 tickCount() const { return ticks_; }

signals:
    void Timer();

private:
    QTimer timer_;
    qint32 interval_ = 1;
    qint32 unit_ = Seconds;
    qint64 ticks_ = 0;
};
