#pragma once

// The schedule check without its window: when the queue's start time comes, and how the
// long-interval timer is armed until then.

#include "shared/utilities.h"

#include <QDateTime>
#include <QString>

#include <optional>

class ExtraTimer;

// What the schedule window's controls say, as the check reads them.
struct ScheduleChoice {
    bool noRun = true;
    QString hour;     // "1".."23", "00"
    QString minute;   // ":00"..":55"
    QString type;     // "AM", "PM", "24HR"
    bool todayOnly = true;
};

struct TimerArming {
    qint32 unit = 0;       // ExtraTimer::Seconds or ExtraTimer::Minutes
    qint32 interval = 0;
    bool operator==(const TimerArming&) const = default;
};

enum class ScheduleOutcome {
    Off,             // scheduling switched off
    OtherDay,        // today is not a chosen day: armed for just after midnight
    IncorrectTime,   // hour or minute that names no time of day
    PreviousTime,    // the start time lies earlier today
    Reached,         // start the queue now
    Waiting,         // armed for the rest of the time
};

struct ScheduleCheck {
    ScheduleOutcome outcome = ScheduleOutcome::Off;
    std::optional<TimerArming> arming;
};

// A timer check that lands this long after the start second still starts the queue: ticks of
// the one-second timer come late when the program is busy.
inline constexpr int ScheduleLateTickMs = 60 * 1000;

SYSTEMTIME toSystemTime(const QDateTime& when);

// Start hour (0..23) and minute of the choice, nullopt when they name no time of day.
// "12" is noon with "PM" and midnight with "AM"; the minute is read from its second character
// on, so ":05" is 5 and "30" (colon missing) is 0.
struct StartTime {
    int hour = 0;
    int minute = 0;
};
std::optional<StartTime> scheduleStartTime(const QString& hour, const QString& minute, const QString& type);

// Minutes that bring the next check to shortly after midnight.
TimerArming armingAfterMidnight(const SYSTEMTIME& now);

// The check. scheduledToday: a chosen weekday box matches today (only looked at for chosen
// days). In timer mode a start second just passed counts as reached, and with chosen days a
// start time already passed today arms for the next day so the schedule keeps running.
ScheduleCheck checkSchedule(const ScheduleChoice& choice, bool scheduledToday, const SYSTEMTIME& now, bool timerMode);

// Unit first, then switched on, then the interval, as the window always armed it.
void armTimer(ExtraTimer& timer, const TimerArming& arming);
