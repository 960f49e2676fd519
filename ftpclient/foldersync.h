#pragma once

// One-level folder synchronisation between a local and a remote folder: plain files only, copied
// when the other side lacks one of exactly that name or when it differs, by size or by date as
// the stored "DIR SYNC BY FILE SIZE" chooses. Nothing is deleted and no subfolder is entered.

#include "ftpclient/syncrules.h"
#include "platform/ftpengine/remoteoperations.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class OperationHost;

class FolderSync {
public:
    // remoteItems receives the server's folder items of each synchronisation and keeps them
    // until the next one.
    FolderSync(platform::ftpengine::RemoteOperations& remote, OperationHost& host,
               QList<platform::ftpengine::FtpFolderItem>& remoteItems);

    // Copies the remote folder's files into the local folder (ending with "/"). Failures of
    // its own it logs and ends with; it returns one that is not (a comparison mode that is no
    // number).
    std::optional<QString> SyncFolderDown(const QString& localFolder, const QString& remoteFolder);
    // Copies the local folder's files into the remote folder, the same way.
    std::optional<QString> SyncFolderUp(const QString& localFolder, const QString& remoteFolder);

private:
    std::optional<QString> comparison(bool& bySize) const;
    // Both directions: the comparison mode, both sides read, then copy with them.
    std::optional<QString> synchronise(const QString& localFolder, const QString& remoteFolder,
                                       const std::function<void(const QList<LocalEntry>&, bool bySize)>& copy);

    platform::ftpengine::RemoteOperations& remote_;
    OperationHost& host_;
    QList<platform::ftpengine::FtpFolderItem>& remoteItems_;
};
