/*
 * Holds rules that need no window: whole-second dates for comparisons, the parsing of automatic
 * transfer types, the search for an upload conflict, and the status and log texts built from
 * engine events. The functions keep no state and use only their arguments and the engine's
 * constants.
 */
#include "ftpclient/transferrules.h"

#include "platform/ftpengine/transfertype.h"

#include <QFile>

using namespace platform::ftpengine;

QDateTime WholeSeconds(const QDateTime& when)
{
    QDateTime seconds = when;
    // Only the time is replaced, so the date and time-zone setting stay; 12:30:45.678 becomes
    // 12:30:45.
    seconds.setTime(QTime(when.time().hour(), when.time().minute(), when.time().second()));
    return seconds;
}

QStringList SplitAutoTypes(const QString& stored)
{
    // For example "txt;;htm" gives ["txt", "htm"], because empty parts are dropped.
    return stored.split(u';', Qt::SkipEmptyParts);
}

int AutoTransferType(const QString& path, const QStringList& autoTypes)
{
    std::vector<std::string> extensions;
    for (const QString& type : autoTypes)
        extensions.push_back(type.toStdString());
    // encodeName gives the path in the local file-name encoding that the engine's standard-string
    // helper takes.
    return transferTypeByExtension(QFile::encodeName(path).toStdString(), extensions);
}

std::optional<FtpFolderItem> FindUploadConflict(const QList<FtpFolderItem>& items, const QString& name,
                                                qint64 localSize, const QDateTime& localDate)
{
    for (const FtpFolderItem& item : items) {
        // Dates compare exactly, so both sides need whole seconds: a local 12:00:01 against a
        // server 12:00:00 is a conflict.
        if (item.name == name && (item.size != localSize || item.date != localDate))
            return item;
    }
    return std::nullopt;
}

QString TransferProgressText(int engineState, const QString& name, qint64 totalBytes, qint64 bytesDone)
{
    QString verb;
    switch (engineState) {
    case engineSending:
    case engineSendingCommand: verb = QStringLiteral("Uploading"); break;
    case engineReceiving:
    case engineReceivingList: verb = QStringLiteral("Downloading"); break;
    default: verb = QStringLiteral("Processing"); break;
    }
    // Sizes are divided by 1024 with integer division: 1536 bytes done of 10240 show as "1 of
    // 10K".
    return verb + QStringLiteral(" file '") + name + QStringLiteral("' (") + QString::number(bytesDone / 1024)
           + QStringLiteral(" of ") + QString::number(totalBytes / 1024) + QStringLiteral("K)");
}

QString FileSkippedLine(const QString& firstName, const QString& secondName, std::uint32_t reasonCode)
{
    QString name;
    if (firstName.isEmpty())
        name = secondName;
    else if (secondName.isEmpty())
        name = firstName;
    else
        return {};
    // The reason is shown as hexadecimal in capitals: 255 gives "0xFF".
    return name + QStringLiteral(" was skipped. Reason code: 0x") + QString::number(reasonCode, 16).toUpper();
}
