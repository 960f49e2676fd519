/*
 * Turns the schedule window's hour, minute and AM/PM choice into a start time, and decides from
 * the current time whether the queue starts now or how long the long-interval timer waits.
 * checkSchedule does the work: it parses the choice with scheduleStartTime and subtracts the
 * current time from the start with SubtractTime. It maps the difference to an outcome and an
 * optional TimerArming, which armTimer then applies to an ExtraTimer.
 */
#include "manager/schedulearming.h"

#include "shared/extratimer.h"

namespace {

std::optional<int> wholeNumber(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

SYSTEMTIME timeOfDay(int hour, int minute, int second)
{
    SYSTEMTIME t;
    t.wHour = qint16(hour);
    t.wMinute = qint16(minute);
    t.wSecond = qint16(second);
    return t;
}

qint64 totalMs(const SYSTEMTIME& t)
{
    // Counts the whole difference in milliseconds: for example, 0 h 1 min 5 s gives 65000.
    return ((qint64(t.wHour) * 60 + t.wMinute) * 60 + t.wSecond) * 1000 + t.wMilliseconds;
}

} // namespace

SYSTEMTIME toSystemTime(const QDateTime& when)
{
    const QDate date = when.date();
    const QTime time = when.time();
    SYSTEMTIME t;
    t.wYear = qint16(date.year());
    t.wMonth = qint16(date.month());
    t.wDayOfWeek = qint16(date.dayOfWeek() % 7);   // Sunday is 0
    t.wDay = qint16(date.day());
    t.wHour = qint16(time.hour());
    t.wMinute = qint16(time.minute());
    t.wSecond = qint16(time.second());
    t.wMilliseconds = qint16(time.msec());
    return t;
}

std::optional<StartTime> scheduleStartTime(const QString& hour, const QString& minute, const QString& type)
{
    std::optional<int> h = wholeNumber(hour);
    const std::optional<int> m = wholeNumber(minute.mid(1));
    if (!h || !m || *h < 0 || *m < 0 || *m > 59)
        return std::nullopt;
    const bool twelveHour = type == QLatin1String("AM") || type == QLatin1String("PM");
    if (twelveHour) {
        if (*h > 12)
            return std::nullopt;
        // An AM hour of 12 becomes 0; a PM hour of 12 becomes 0 + 12 = 12, and 3 PM becomes 15.
        if (*h == 12)
            h = 0;
        if (type == QLatin1String("PM"))
            *h += 12;
    } else if (*h > 23) {
        return std::nullopt;
    }
    return StartTime{*h, *m};
}

TimerArming armingAfterMidnight(const SYSTEMTIME& now)
{
    SYSTEMTIME lastSecond = timeOfDay(23, 59, 59);
    const SYSTEMTIME left = SubtractTime(lastSecond, now);
    // Whole minutes up to 23:59:59, plus one. A difference of 0 h 1 min 29 s arms 2 minutes: the
    // seconds are dropped, and the extra minute carries the check past midnight.
    return {ExtraTimer::Minutes, 60 * left.wHour + left.wMinute + 1};
}

ScheduleCheck checkSchedule(const ScheduleChoice& choice, bool scheduledToday, const SYSTEMTIME& now, bool timerMode)
{
    if (choice.noRun)
        return {ScheduleOutcome::Off, std::nullopt};
    if (!choice.todayOnly && !scheduledToday)
        return {ScheduleOutcome::OtherDay, armingAfterMidnight(now)};

    const std::optional<StartTime> start = scheduleStartTime(choice.hour, choice.minute, choice.type);
    if (!start)
        return {ScheduleOutcome::IncorrectTime, std::nullopt};
    SYSTEMTIME startTime = timeOfDay(start->hour, start->minute, 0);
    const SYSTEMTIME left = SubtractTime(startTime, now);

    const qint64 leftMs = totalMs(left);
    // A start within the current second counts as reached in either mode; for example, 400 ms
    // left.
    const bool inLastSecond = leftMs >= 0 && leftMs < 1000;
    // Only timer checks may be late, and by less than a minute: 59.5 s past the start still starts
    // the queue, while 60 s does not.
    const bool justPassed = timerMode && leftMs < 0 && leftMs > -ScheduleLateTickMs;
    if (inLastSecond || justPassed)
        return {ScheduleOutcome::Reached, std::nullopt};
    // The reached cases come first, so in timer mode a start that passed less than a minute ago
    // starts the queue instead of landing here.
    if (left.wHour < 0) {
        // A weekly schedule whose time has gone by today waits for the next chosen day.
        if (timerMode && !choice.todayOnly)
            return {ScheduleOutcome::PreviousTime, armingAfterMidnight(now)};
        return {ScheduleOutcome::PreviousTime, std::nullopt};
    }
    if (left.wHour > 0 || left.wMinute > 0)
        return {ScheduleOutcome::Waiting, TimerArming{ExtraTimer::Minutes, 60 * left.wHour + left.wMinute}};
    // Under a minute left, it arms one second less than what is left: 30 s arms 29.
    return {ScheduleOutcome::Waiting, TimerArming{ExtraTimer::Seconds, left.wSecond - 1}};
}

void armTimer(ExtraTimer& timer, const TimerArming& arming)
{
    timer.setIntervalUnit(arming.unit);
    timer.setEnabled(true);
    timer.setInterval(arming.interval);
}
