#pragma once

// Dates as the FTP client shows them: the system's general date form in local time, the short
// date and then the time with seconds; the date alone when the time is exactly midnight.

#include <QDateTime>
#include <QLocale>
#include <QString>

// The locale and its two formats, read once: the lists ask for a date on every row they show.
class DateTextFormat {
public:
    DateTextFormat();

    // "" for an invalid date.
    QString text(const QDateTime& when) const;
    QString text(qint64 secondsSinceEpoch) const;

private:
    QLocale locale_;
    QString dateFormat_;
    QString timeFormat_;
};

// The same for a single date, with the system's formats of the moment.
QString GeneralDateText(const QDateTime& when);
