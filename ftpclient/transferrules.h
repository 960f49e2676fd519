#pragma once

// The rules of the FTP client's transfers that need no window: the automatic transfer type,
// the upload's conflict scan and the texts of the engine's transfer events.

#include "platform/ftpengine/ftpcontrol.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// A date as the transfers compare it with a server's: whole seconds.
QDateTime WholeSeconds(const QDateTime& when);

// The stored "Auto Mode Types" text as a list; empty parts name no extension, so an empty text
// sends every file in binary.
QStringList SplitAutoTypes(const QString& stored);

// ASCII (1) when the extension of path's file name, lower-cased, is one of autoTypes exactly;
// binary (0) otherwise.
int AutoTransferType(const QString& path, const QStringList& autoTypes);

// The first remote item named name exactly (letter case counts) whose size or date differs from
// the local file's; an item of the same name, size and date is no conflict.
std::optional<platform::ftpengine::FtpFolderItem> FindUploadConflict(
    const QList<platform::ftpengine::FtpFolderItem>& items, const QString& name, qint64 localSize,
    const QDateTime& localDate);

// The status text of a transfer's progress: uploading, downloading or processing by the engine's
// state, sizes in whole KiB.
QString TransferProgressText(int engineState, const QString& name, qint64 totalBytes, qint64 bytesDone);

// The log line of a skipped file: the one name given with the reason in hexadecimal; "" when
// both names are given.
QString FileSkippedLine(const QString& firstName, const QString& secondName, std::uint32_t reasonCode);
