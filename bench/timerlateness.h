#pragma once

// How late a 250 ms timer on the GUI thread fires while the event loop carries a download:
// a busy loop shows up here before anyone sees a frozen window.

#include <QObject>
#include <QTimer>

#include <chrono>
#include <vector>

class TimerLateness : public QObject {
public:
    static constexpr std::chrono::milliseconds period{250};

    void start();
    void stop();
    double medianMs() const;
    double maxMs() const;

private:
    void arm();
    void fired();

    QTimer timer_;
    std::chrono::steady_clock::time_point due_;
    std::vector<double> lateMs_;
};
