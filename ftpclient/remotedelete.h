#pragma once

// The remote "Delete": files, links and whole folder trees. The engine removes only single
// files and empty folders, so each selected folder is walked: entered, listed, its files and
// links deleted, its subfolders walked, and removed once empty. Every path of the walk is
// absolute, every change of folder is checked, a link is deleted as an entry of its own and
// never followed, and nothing outside the selected folder is ever removed. What cannot be
// deleted stays, and so does every folder above it.

#include "ftpclient/filerow.h"
#include "platform/ftpengine/remoteoperations.h"

#include <QList>

class OperationHost;

class RemoteDelete {
public:
    RemoteDelete(platform::ftpengine::RemoteOperations& remote, OperationHost& host);

    // Deletes the rows of the server's current folder, where the server is again afterwards.
    // False when an abort (or a failure outside the walks) stopped it before the last row.
    bool deleteRows(const QList<FileRow>& rows);
    // Deletes the folder Path (relative to the current folder, or absolute) with everything in
    // it; false when an abort stopped the walk.
    bool DeleteRemoteFolderRec(const QString& Path);

private:
    enum class Outcome { Removed, Kept, Aborted };
    Outcome deleteTree(const QString& folder, int depth);
    bool aborted(const platform::ftpengine::FtpResult& result) const;

    platform::ftpengine::RemoteOperations& remote_;
    OperationHost& host_;
    // The selected folder being deleted; the walk never leaves it.
    QString m_sDeleteTopPath;
};
