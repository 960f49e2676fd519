/*
 * Turns connection messages into log-list lines and UTF-8 file records, and appends them to a log
 * file. The file's name is read from the settings again on every write. LogFileWriter::write
 * builds the path, stamps the record with the current local time, and shows only the first failure
 * of a run of failures.
 */
#include "ftpclient/connectionlog.h"

#include "ftpclient/ftpsettings.h"
#include "platform/paths/paths.h"
#include "platform/textfile/atomicfile.h"
#include "platform/ui/prompter.h"

#include <QRegularExpression>

#include <system_error>

namespace {

const QString defaultLogName = QStringLiteral("FTP");

std::error_code appendRecord(const std::filesystem::path& file, const QByteArray& record)
{
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error)
        return error;
    return platform::appendToFile(file, std::string_view(record.constData(), record.size()));
}

} // namespace

QString LogLineOf(const QString& message)
{
    // "\r\n" comes first in the alternation, so a CR LF pair becomes one blank, not two.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    // A command the client sent is logged as it went, its word first; a server's reply begins
    // with its code or a blank, and one that names PASS (a HELP reply) is left whole.
    static const QRegularExpression passCommand(QStringLiteral("^PASS "), QRegularExpression::CaseInsensitiveOption);
    QStringList lines = message.split(lineBreak);
    for (QString& line : lines) {
        // left(5) keeps "PASS " in the letter case it was sent, so "pass secret" becomes "pass
        // ****".
        if (passCommand.match(line).hasMatch())
            line = line.left(5) + QStringLiteral("****");
    }
    return lines.join(u' ');
}

QByteArray LogRecord(const QDateTime& when, const QString& line)
{
    // Only an instant of exactly 00:00:00.000 is stamped with the date alone; any other time gets
    // the full stamp.
    const QString stamp = when.time() == QTime(0, 0) ? when.toString(QStringLiteral("yyyy-MM-dd"))
                                                     : when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return (u'#' + stamp + QStringLiteral("#,\"") + line + QStringLiteral("\"\r\n")).toUtf8();
}

QString LogBaseName(const QString& logFileName)
{
    QString name = logFileName;
    // Backslashes count as separators too, so "C:\logs\FTP.txt" gives "FTP.txt". With no
    // separator, lastIndexOf returns -1 and mid(0) keeps the whole name.
    name.replace(u'\\', u'/');
    name = name.mid(name.lastIndexOf(u'/') + 1);
    // Only the last extension is cut, so "a.b.log" becomes "a.b".
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    if (!platform::isSafeName(name.toStdString()))
        return defaultLogName;
    return name;
}

std::filesystem::path LogFolder()
{
    return platform::dataDir() / "log";
}

std::filesystem::path LogFilePath()
{
    const QString base = LogBaseName(ReadFtpSetting(ftpsettings::LogFileName));
    return LogFolder() / (base + QStringLiteral(".log")).toStdString();
}

bool LogFileWriter::write(const QString& line)
{
    const std::error_code error = appendRecord(LogFilePath(), LogRecord(QDateTime::currentDateTime(), line));
    // A success clears failureShown_, so the next failure is shown again.
    if (!error) {
        failureShown_ = false;
        return true;
    }
    if (!failureShown_) {
        failureShown_ = true;
        platform::ui::messageBox(QString::fromStdString(error.message()), platform::ui::Buttons::Ok,
                                 platform::ui::Icon::Critical);
    }
    return false;
}
