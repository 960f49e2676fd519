#pragma once

// The status bar's total transfer rate over all download windows.

#include <QString>

// Thousands of bytes per second in the pattern "#0#.#0#": at least two integer digits, two
// decimals, a third one where it is not 0 ("123.456", "12.50", "00.00").
QString formatRateNumber(float kiloBytesPerSecond);

// "Total Transfer Rate: 123.456 Kbps" in the user's language.
QString totalRateText(float bytesPerSecond);

// The sum kept between ticks of the 250 ms display.
class TotalRate {
public:
    // Sums the rates of all 51 windows. Also with an empty queue: a download that has just
    // finished has moved its row away, and its rate must not stay on show.
    void update();
    float total() const { return total_; }
    QString text() const { return totalRateText(total_); }

private:
    float total_ = 0;
};
