#pragma once

// Small shared procedures: program-folder paths, file operations, size and duration texts,
// the schedule's time arithmetic and the scrambler of old stored passwords.

#include <QString>
#include <QtGlobal>

class QWidget;

// Program folder joined with name ("\" in name becomes "/").
QString GetAppFilePath(const QString& name);
// True when path names an existing file (not a folder, not hidden). No wildcards.
bool FileExists(const QString& path);
// Deletes the one file named; a failure is shown in a message box.
void KillFile(const QString& path);
// path with "/" appended unless it (ignoring blanks at its ends) already ends with one.
QString AddBackslash(const QString& path);
// Copies source over destination (replaced atomically); a failure is shown in a message box.
void CopyFileTo(const QString& source, const QString& destination);
// True when the length of the file at path can be read.
bool FileLenOk(const QString& path);

// "512 Bytes", "1.50 KB", "5,120.00 MB": "." decimal mark and "," grouping whatever the locale.
QString FormatSize(double bytes);
// "HH:MM:SS"; hours go on past 23 ("25:00:00"); negative or NaN gives "00:00:00".
QString FormatTime(double seconds);

// Time of day as the schedule keeps it; signed so that differences can go below zero.
struct SYSTEMTIME {
    qint16 wYear = 0;
    qint16 wMonth = 0;
    qint16 wDayOfWeek = 0;
    qint16 wDay = 0;
    qint16 wHour = 0;
    qint16 wMinute = 0;
    qint16 wSecond = 0;
    qint16 wMilliseconds = 0;
};
// a - b on the time of day with borrows made in a itself; the hour may come out negative.
SYSTEMTIME SubtractTime(SYSTEMTIME& a, const SYSTEMTIME& b);
// True for (1, "Mon") ... (4, "Thr") ... (7, "Sun"), names compared with letter case.
bool IsScheduleDay(qint16 day, const QString& name);

// Repaints the window and every control in it.
void RefreshAll(QWidget* window);

// The old stored form of passwords: each Latin-1 code shifted up by a constant. Scrambling a text
// with a character that would leave 0..255 gives "", as does unscrambling text that is not in this form.
QString ScrambleText(const QString& text);
QString UnscrambleText(const QString& text);
