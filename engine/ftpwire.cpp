#include "engine/ftpwire.h"

#include <QList>

#include <algorithm>

namespace engine {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Digits only, no sign, and small enough for the caller's range.
std::optional<qint64> plainNumber(QByteArrayView text, qint64 max)
{
    if (text.isEmpty() || text.size() > 18 || !std::all_of(text.begin(), text.end(), isDigit))
        return std::nullopt;
    const qint64 value = text.toLongLong();
    return value <= max ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

std::optional<QByteArray> ftpCommand(QByteArrayView verb, const QString& argument)
{
    const QByteArray arg = argument.toUtf8();
    if (arg.contains('\r') || arg.contains('\n') || arg.contains('\0'))
        return std::nullopt;
    QByteArray line = verb.toByteArray();
    if (!arg.isEmpty())
        line.append(' ').append(arg);
    return line.append("\r\n");
}

QByteArray ftpTranscriptLine(QByteArrayView line)
{
    if (line.size() >= 4 && QByteArrayView(line.first(4)).compare("PASS", Qt::CaseInsensitive) == 0)
        return QByteArrayLiteral("PASS ****\r\n");
    return line.toByteArray();
}

std::optional<qint64> ftpSizeFromOpening(QByteArrayView reply)
{
    static constexpr QByteArrayView unit = " bytes)";
    qsizetype end = reply.size();
    while (end > 0) {
        const qsizetype close = QByteArrayView(reply.first(end)).lastIndexOf(unit);
        if (close < 0)
            return std::nullopt;
        const qsizetype open = QByteArrayView(reply.first(close)).lastIndexOf('(');
        if (open >= 0)
            if (auto size = plainNumber(reply.sliced(open + 1, close - open - 1), qint64(1) << 62))
                return size;
        end = close;
    }
    return std::nullopt;
}

std::optional<quint16> ftpPassivePort(QByteArrayView reply)
{
    // The numbers stand in parentheses; servers that leave those out still put them after the code.
    QByteArrayView rest = reply.size() > 3 ? reply.sliced(3) : QByteArrayView();
    const qsizetype open = rest.indexOf('(');
    if (open >= 0) {
        const qsizetype close = rest.indexOf(')', open);
        if (close < 0)
            return std::nullopt;
        rest = rest.sliced(open + 1, close - open - 1);
    } else {
        const auto first = std::find_if(rest.begin(), rest.end(), isDigit);
        rest = rest.sliced(first - rest.begin());
        qsizetype end = 0;
        while (end < rest.size() && (isDigit(rest[end]) || rest[end] == ','))
            ++end;
        rest = rest.first(end);
    }
    const QList<QByteArray> fields = rest.toByteArray().trimmed().split(',');
    if (fields.size() != 6)
        return std::nullopt;
    int numbers[6];
    for (int i = 0; i < 6; ++i) {
        const auto value = plainNumber(QByteArrayView(fields[i]).trimmed(), 255);
        if (!value)
            return std::nullopt;
        numbers[i] = int(*value);
    }
    const int port = numbers[4] * 256 + numbers[5];
    return port > 0 ? std::optional<quint16>(quint16(port)) : std::nullopt;
}

std::optional<quint16> ftpExtendedPassivePort(QByteArrayView reply)
{
    const qsizetype open = reply.indexOf('(');
    const qsizetype close = open < 0 ? -1 : reply.indexOf(')', open);
    if (close < 0)
        return std::nullopt;
    const QByteArrayView inside = reply.sliced(open + 1, close - open - 1);
    if (inside.size() < 5)
        return std::nullopt;
    const char delimiter = inside[0];
    const QList<QByteArray> fields = inside.toByteArray().split(delimiter);
    // d d d port d: five fields, the first three and the last empty.
    if (fields.size() != 5 || !fields[0].isEmpty() || !fields[4].isEmpty())
        return std::nullopt;
    const auto port = plainNumber(fields[3], 65535);
    return port && *port > 0 ? std::optional<quint16>(quint16(*port)) : std::nullopt;
}

bool isIpv6Control(const QHostAddress& localAddress)
{
    bool isV4 = false;
    localAddress.toIPv4Address(&isV4);
    return !isV4 && localAddress.protocol() == QAbstractSocket::IPv6Protocol;
}

quint16 FindPort(std::mt19937& random)
{
    std::uniform_int_distribution<int> low(activePortLowFirst, activePortLowFirst + activePortLowCount - 1);
    return quint16(activePortHigh * 256 + low(random));
}

std::optional<QByteArray> ftpPortArgument(const QHostAddress& address, quint16 port)
{
    bool isV4 = false;
    const quint32 ip = address.toIPv4Address(&isV4);
    if (!isV4)
        return std::nullopt;
    return QByteArray::number(ip >> 24) + ',' + QByteArray::number((ip >> 16) & 0xff) + ','
        + QByteArray::number((ip >> 8) & 0xff) + ',' + QByteArray::number(ip & 0xff) + ','
        + QByteArray::number(port >> 8) + ',' + QByteArray::number(port & 0xff);
}

QByteArray ftpEprtArgument(const QHostAddress& address, quint16 port)
{
    QHostAddress plain = address;
    plain.setScopeId({});
    return "|2|" + plain.toString().toLatin1() + '|' + QByteArray::number(port) + '|';
}

FtpRestart ftpRollBack(qint64 writePosition, qint64 rollback)
{
    const qint64 start = std::max<qint64>(writePosition - rollback, 0);
    return {start, start + 1};
}

} // namespace engine
