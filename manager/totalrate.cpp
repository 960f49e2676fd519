/*
 * Sums the transfer rate of every download window and turns the total into the status bar's text,
 * scaled from bytes to thousands per second.
 */
#include "manager/totalrate.h"

#include "engine/downloadforms.h"
#include "shared/language.h"

QString formatRateNumber(float kiloBytesPerSecond)
{
    QString number = QString::number(double(kiloBytesPerSecond), 'f', 3);
    if (number.endsWith(QLatin1Char('0')))
        number.chop(1);
    // For example, 5 becomes "5.000", is chopped to "5.00", and then gets a leading zero because
    // the dot is at index 1, giving "05.00".
    if (number.indexOf(QLatin1Char('.')) < 2)
        number.prepend(QLatin1Char('0'));
    return number;
}

QString totalRateText(float bytesPerSecond)
{
    return SetCaptionfromINI(QStringLiteral("01008"), QStringLiteral("Total Transfer Rate: "))
           + formatRateNumber(bytesPerSecond / 1000.0f) + QStringLiteral(" Kbps");
}

void TotalRate::update()
{
    total_ = 0;
    for (int i = 0; i < DownloadFormCount; ++i)
        total_ += float(TransferRate(i));
}
