/*
 * Checks a port box's text: up to five digits with blanks allowed around them, then the range 1 to
 * 65535; text that fails makes the box show "21".
 */
#include "ftpclient/portbox.h"

#include <QRegularExpression>

std::optional<quint16> PortNumber(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^\\s*\\d{1,5}\\s*$"));
    // Five digits keep toInt within range; "99999" passes here and is then rejected by the range
    // check.
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    const int port = text.trimmed().toInt();
    if (port < 1 || port > 65535)
        return std::nullopt;
    return static_cast<quint16>(port);
}

QString CheckedPortText(const QString& text)
{
    return PortNumber(text) ? text : QStringLiteral("21");
}
