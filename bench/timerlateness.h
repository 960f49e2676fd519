#pragma once

// How late a timer on the GUI thread fires while the event loop carries the work measured: a
// busy loop shows up here before anyone sees a frozen window.

#include <QObject>
#include <QTimer>

#include <chrono>
#include <vector>

class TimerLateness : public QObject {
public:
    // The period of the window's own display timers.
    explicit TimerLateness(std::chrono::milliseconds period = std::chrono::milliseconds(250)) : period_(period) {}

    std::chrono::milliseconds period() const { return period_; }
    void start();
    void stop();
    double medianMs() const;
    double maxMs() const;

private:
    void arm();
    void fired();

    std::chrono::milliseconds period_;
    QTimer timer_;
    std::chrono::steady_clock::time_point due_;
    std::vector<double> lateMs_;
};
