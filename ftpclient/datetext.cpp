#include "ftpclient/datetext.h"

#include <QLocale>
#include <QRegularExpression>

QString GeneralDateText(const QDateTime& when)
{
    if (!when.isValid())
        return {};
    const QLocale locale = QLocale::system();
    const QString date = locale.toString(when.date(), QLocale::ShortFormat);
    if (when.time() == QTime(0, 0))
        return date;
    // The long time form without its time zone, which the lists have no room for.
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b"));
    const QString timeFormat = locale.timeFormat(QLocale::LongFormat).remove(zone).trimmed();
    return date + u' ' + locale.toString(when.time(), timeFormat);
}
