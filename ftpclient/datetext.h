#pragma once

// Dates as the file lists show them.

#include <QDateTime>
#include <QString>

// The system's general date form: the short date, then the time with seconds; the date alone
// when the time is exactly midnight. "" for an invalid date.
QString GeneralDateText(const QDateTime& when);
