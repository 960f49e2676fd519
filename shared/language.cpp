/*
 * Looks up a language text by id in section "Yalt" of the current language file in the program's
 * "Lang-I" folder; any exception is written to the error log, and every failure returns
 * defaultText.
 */
#include "shared/language.h"

#include "platform/ini/ini.h"
#include "platform/paths/paths.h"
#include "shared/errorlog.h"

#include <exception>
#include <system_error>

QString LangFile;

namespace {

// The language texts were always read through a 500-character buffer.
constexpr std::size_t lookupBufferSize = 500;

// Only the file name counts, so a language name cannot reach outside "Lang-I".
QString languageFileName()
{
    // Backslashes become slashes first, so names written with either separator keep only their
    // last component.
    QString name = LangFile;
    name.replace(u'\\', u'/');
    return name.mid(name.lastIndexOf(u'/') + 1);
}

QString failureRecord(const QString& description, int number)
{
    return QStringLiteral("Error Description: %1, Error Number: %2, Method: SetCaptionfromINI")
        .arg(description, QString::number(number));
}

} // namespace

QString SetCaptionfromINI(const QString& id, const QString& defaultText)
{
    try {
        const std::string name = languageFileName().toStdString();
        // When childPath yields no path, the default is returned without a log record.
        const auto file = platform::childPath(platform::programDir() / "Lang-I", name);
        if (!file)
            return defaultText;
        const auto text = platform::ini::readString(*file, "Yalt", id.toStdString(), lookupBufferSize);
        return text ? QString::fromStdString(*text) : defaultText;
    } catch (const std::system_error& e) {
        // A system error is logged with its code; any other exception is logged with number 0, and
        // both then return defaultText.
        WriteErrorLog(failureRecord(QString::fromLocal8Bit(e.what()), e.code().value()));
    } catch (const std::exception& e) {
        WriteErrorLog(failureRecord(QString::fromLocal8Bit(e.what()), 0));
    }
    return defaultText;
}

void WriteErrorLog(const QString& message)
{
    appendErrorLog(message.toStdString());
}
