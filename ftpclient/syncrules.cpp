/*
 * Gives the building blocks of a one-level folder comparison: a listing of the local folder as
 * LocalEntry values, the size-or-date mode read from a stored setting, and four tests that match
 * entries to remote items by exact name. Each test scans the other side's list linearly, so a pass
 * over both folders costs the product of their sizes. A test that finds no entry of the name
 * returns false, which leaves missing names to MissingLocally and MissingRemotely.
 */
#include "ftpclient/syncrules.h"

#include "ftpclient/transferrules.h"
#include "shared/modsettings.h"

#include <QDir>

#include <algorithm>

using platform::ftpengine::FtpFolderItem;

std::optional<QList<LocalEntry>> ReadLocalEntries(const QString& folder)
{
    const QDir dir(folder);
    // A folder that is missing or unreadable gives nullopt, so the caller can tell it apart from
    // an empty folder.
    if (!dir.exists() || !dir.isReadable())
        return std::nullopt;
    QList<LocalEntry> entries;
    for (const QFileInfo& info : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                   QDir::Name)) {
        // What is neither a folder nor a file (a pipe, a device) is never sent: reading it could wait for ever.
        if (!info.isDir() && !info.isFile())
            continue;
        // Dates are cut to whole seconds so they compare with server dates, which carry no
        // fractions.
        entries.append({info.fileName(), info.size(), WholeSeconds(info.lastModified()), info.isDir()});
    }
    return entries;
}

std::optional<bool> SyncBySize(const QString& stored)
{
    // For example "1" gives size mode, "0" gives date mode and "abc" gives nullopt.
    const auto number = ParseSettingNumber(stored.trimmed());
    if (!number)
        return std::nullopt;
    return *number == 1;
}

bool MissingLocally(const FtpFolderItem& item, const QList<LocalEntry>& local)
{
    return std::none_of(local.cbegin(), local.cend(), [&](const LocalEntry& entry) { return entry.name == item.name; });
}

bool RemoteFileDiffers(const FtpFolderItem& item, const QList<LocalEntry>& local, bool bySize)
{
    return std::any_of(local.cbegin(), local.cend(), [&](const LocalEntry& entry) {
        if (entry.name != item.name)
            return false;
        // Date mode is a strict later-than: equal dates mean no difference, so a remote item at
        // 12:00:05 differs from a local entry at 12:00:04 but not from one at 12:00:05.
        return bySize ? entry.size != item.size : item.date > entry.date;
    });
}

bool MissingRemotely(const QString& name, const QList<FtpFolderItem>& remote)
{
    return std::none_of(remote.cbegin(), remote.cend(), [&](const FtpFolderItem& item) { return item.name == name; });
}

bool LocalFileDiffers(const LocalEntry& entry, const QList<FtpFolderItem>& remote, bool bySize)
{
    return std::any_of(remote.cbegin(), remote.cend(), [&](const FtpFolderItem& item) {
        if (item.name != entry.name)
            return false;
        // The mirror of RemoteFileDiffers: here the local entry must be the later one for date
        // mode to report a difference.
        return bySize ? entry.size != item.size : entry.date > item.date;
    });
}
