#include "ftpclient/datetext.h"

#include <QRegularExpression>

DateTextFormat::DateTextFormat() : locale_(QLocale::system())
{
    dateFormat_ = locale_.dateFormat(QLocale::ShortFormat);
    // The long time form without its time zone, which the lists have no room for.
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b"));
    timeFormat_ = locale_.timeFormat(QLocale::LongFormat).remove(zone).trimmed();
}

QString DateTextFormat::text(const QDateTime& stamp) const
{
    if (!stamp.isValid())
        return {};
    // Servers give some times in UTC; the user reads them in the local time.
    const QDateTime when = stamp.toLocalTime();
    const QString date = locale_.toString(when.date(), dateFormat_);
    if (when.time() == QTime(0, 0))
        return date;
    return date + u' ' + locale_.toString(when.time(), timeFormat_);
}

QString DateTextFormat::text(qint64 secondsSinceEpoch) const
{
    return text(QDateTime::fromSecsSinceEpoch(secondsSinceEpoch, Qt::UTC));
}

QString GeneralDateText(const QDateTime& when)
{
    return DateTextFormat().text(when);
}
