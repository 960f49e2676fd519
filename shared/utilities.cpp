/*
 * Gathers small standalone routines: paths in the program folder, deleting and copying files with
 * a message box on failure, text forms of sizes and durations, time-of-day subtraction and day
 * checks for the schedule, repainting a window, and a Latin-1 shift for old stored passwords.
 * Failure messages take their captions from SetCaptionfromINI, given a key and a default text. The
 * only values the routines share are the constants and helpers at the top.
 */
#include "shared/utilities.h"

#include "platform/paths/paths.h"
#include "platform/ui/prompter.h"
#include "shared/language.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// Shift of the old password scrambler.
constexpr int scrambleShift = 3;
constexpr int highestLatin1 = 255;

bool endsWithSlash(const QString& path)
{
    // Blanks at the ends are ignored, so "dir/ " counts as ending with "/" and AddBackslash
    // returns it unchanged.
    return path.trimmed().endsWith(u'/');
}

QString twoDigits(qint64 value)
{
    // Pads to at least two digits; larger values keep all of theirs, so 125 hours prints "125".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// "0.00" with the half rounded away from zero, as the size display has always shown it.
QString twoDecimals(double value)
{
    // For example, 0.125 becomes 12.5, rounds to 13 and prints "0.13".
    return QString::number(std::round(value * 100.0) / 100.0, 'f', 2);
}

QString withThousands(const QString& fixed)
{
    QString text = fixed;
    const qsizetype digitsStart = text.startsWith(u'-') ? 1 : 0;
    // Works leftward from the ".", so an insertion never moves a position still to come, and it
    // stops before a sign: "-1234567.00" becomes "-1,234,567.00".
    for (qsizetype pos = text.indexOf(u'.') - 3; pos > digitsStart; pos -= 3)
        text.insert(pos, u',');
    return text;
}

QString shifted(const QString& text, int shift)
{
    QString result;
    result.reserve(text.size());
    for (const QChar ch : text) {
        const int code = ch.unicode() + shift;
        // Any code above 255, before or after the shift, gives "". With shift 3, "a" (97) becomes
        // "d", but "ÿ" (255) fails. An empty text also gives "".
        if (ch.unicode() > highestLatin1 || code < 0 || code > highestLatin1)
            return {};
        result.append(QChar(code));
    }
    return result;
}

} // namespace

QString GetAppFilePath(const QString& name)
{
    const QString folder = QString::fromStdString(platform::programDir().string());
    QString file = name;
    file.replace(u'\\', u'/');
    return endsWithSlash(folder) ? folder + file : folder + u'/' + file;
}

bool FileExists(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && !info.isHidden();
}

void KillFile(const QString& path)
{
    // QFile::remove also fails when the file does not exist, so that case shows the box too.
    if (!QFile::remove(path))
        platform::ui::messageBox(SetCaptionfromINI("11002", "Error deleteing file:") + path, platform::ui::Buttons::Ok,
                                 platform::ui::Icon::Information);
}

QString AddBackslash(const QString& path)
{
    return endsWithSlash(path) ? path : path + u'/';
}

void CopyFileTo(const QString& source, const QString& destination)
{
    QFile in(source);
    QSaveFile out(destination);
    // The copy reads in 1 MiB chunks, and an empty chunk before the end counts as a read error.
    // QSaveFile writes to a temporary file that commit puts in place, and cancelWriting leaves the
    // destination as it was.
    bool copied = in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly);
    while (copied && !in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        copied = !chunk.isEmpty() && out.write(chunk) == chunk.size();
    }
    if (copied)
        copied = out.commit();
    else
        out.cancelWriting();
    if (!copied)
        platform::ui::messageBox(SetCaptionfromINI("11003", "Error copying File") + u' ' + source,
                                 platform::ui::Buttons::Ok, platform::ui::Icon::Critical);
}

bool FileLenOk(const QString& path)
{
    // Unlike FileExists, this also accepts a hidden file.
    return QFileInfo(path).isFile();
}

QString FormatSize(double bytes)
{
    if (!std::isfinite(bytes))
        return QStringLiteral("0 Bytes");
    // The MB test is strict, so exactly 1048576 bytes prints "1024.00 KB"; KB values get no
    // grouping.
    if (bytes > 1048576.0)
        return withThousands(twoDecimals(bytes / 1048576.0)) + QStringLiteral(" MB");
    if (bytes >= 1024.0)
        return twoDecimals(bytes / 1024.0) + QStringLiteral(" KB");
    return QString::number(bytes, 'g', QLocale::FloatingPointShortest) + QStringLiteral(" Bytes");
}

QString FormatTime(double seconds)
{
    // The test is written negated so that NaN also takes this branch. As an example, 3725 seconds
    // give "01:02:05".
    if (!(seconds >= 0.0))
        return QStringLiteral("00:00:00");
    // Keeps the whole seconds within 64 bits; such durations only come from a broken rate anyway.
    const auto total = static_cast<qint64>(std::min(seconds, 9.0e18));
    return twoDigits(total / 3600) + u':' + twoDigits(total / 60 % 60) + u':' + twoDigits(total % 60);
}

SYSTEMTIME SubtractTime(SYSTEMTIME& a, const SYSTEMTIME& b)
{
    SYSTEMTIME result;
    // Each field borrows from the next one up in a. For 10:00:00.000 minus 09:59:59.500, a ends as
    // 09:59:59 with 1000 ms, and the result is 00:00:00.500; the date fields of result stay zero.
    if (a.wMilliseconds < b.wMilliseconds) {
        a.wMilliseconds += 1000;
        a.wSecond -= 1;
    }
    result.wMilliseconds = qint16(a.wMilliseconds - b.wMilliseconds);
    if (a.wSecond < b.wSecond) {
        a.wSecond += 60;
        a.wMinute -= 1;
    }
    result.wSecond = qint16(a.wSecond - b.wSecond);
    if (a.wMinute < b.wMinute) {
        a.wMinute += 60;
        a.wHour -= 1;
    }
    result.wMinute = qint16(a.wMinute - b.wMinute);
    result.wHour = qint16(a.wHour - b.wHour);
    return result;
}

bool IsScheduleDay(qint16 day, const QString& name)
{
    static const char* const names[] = {"Mon", "Tue", "Wed", "Thr", "Fri", "Sat", "Sun"};
    // The range check comes first because names is indexed with day - 1.
    return day >= 1 && day <= 7 && name == QLatin1String(names[day - 1]);
}

void RefreshAll(QWidget* window)
{
    if (!window)
        return;
    window->update();
    // findChildren searches recursively, so nested controls are included; update only schedules a
    // repaint.
    for (QWidget* control : window->findChildren<QWidget*>())
        control->update();
}

QString ScrambleText(const QString& text)
{
    return shifted(text, scrambleShift);
}

QString UnscrambleText(const QString& text)
{
    return shifted(text, -scrambleShift);
}
