#pragma once

// Lines of the connection log: how a message becomes a line of the log list and a record of the
// log file, where that file lives, and the writer that appends to it.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <filesystem>

// The line a message becomes: the argument of a PASS command the client sent (a line that begins
// with the word, in any letter case, and a blank) replaced by "****", and every line break turned
// into one blank.
QString LogLineOf(const QString& message);

// One record of the log file, UTF-8: the time as #yyyy-mm-dd hh:mm:ss# (the date alone at
// midnight), a comma, the line in double quotes as it stands, CR LF.
QByteArray LogRecord(const QDateTime& when, const QString& line);

// The base name of the log file for the stored "LOG FILE NAME": its name without folder and
// extension; "FTP" when that is empty, "." or ".." or not a safe file name.
QString LogBaseName(const QString& logFileName);

// The folder "log" of the data folder.
std::filesystem::path LogFolder();
// The log file for the "LOG FILE NAME" stored now (read again on every call).
std::filesystem::path LogFilePath();

// Appends records to the log file, creating the folder and the file (mode 0600) when missing.
// A failure is shown once (the error's description, critical icon); the failures after it stay
// quiet until a write succeeds again.
class LogFileWriter {
public:
    // True when the record was written.
    bool write(const QString& line);

private:
    bool failureShown_ = false;
};
