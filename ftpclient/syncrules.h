#pragma once

// The comparisons of the one-level folder synchronisation: names compare exactly, sizes in
// bytes, dates as whole seconds with a later-than test (time zones count where the dates carry one).

#include "platform/ftpengine/ftpcontrol.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// An entry of the local folder.
struct LocalEntry {
    QString name;
    qint64 size = 0;
    QDateTime date;
    bool folder = false;
};

// The entries of the local folder (hidden ones too); nullopt when it cannot be read.
std::optional<QList<LocalEntry>> ReadLocalEntries(const QString& folder);

// Size mode when the stored "DIR SYNC BY FILE SIZE" converts to the number 1, date mode for any
// other number; nullopt for text that is not a number.
std::optional<bool> SyncBySize(const QString& stored);

// No local entry (of any kind) bears the item's name.
bool MissingLocally(const platform::ftpengine::FtpFolderItem& item, const QList<LocalEntry>& local);
// A local entry of the item's name differs in size (size mode) or is older than the item (date mode).
bool RemoteFileDiffers(const platform::ftpengine::FtpFolderItem& item, const QList<LocalEntry>& local, bool bySize);
// No remote item (of any kind) bears the name.
bool MissingRemotely(const QString& name, const QList<platform::ftpengine::FtpFolderItem>& remote);
// A remote item of the entry's name differs in size (size mode) or is older than the entry (date mode).
bool LocalFileDiffers(const LocalEntry& entry, const QList<platform::ftpengine::FtpFolderItem>& remote, bool bySize);
