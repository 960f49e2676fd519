#pragma once

// The transfers between the panes: an upload or a download of the rows a pane had selected, one
// after the other until the first failure, and the automatic-mode folder upload. The window
// runs a batch inside one command and shows its outcome.

#include "ftpclient/filerow.h"
#include "platform/ftpengine/remoteoperations.h"

#include <QList>
#include <QStringList>

#include <optional>

class OperationHost;

class TransferBatch {
public:
    using FtpResult = platform::ftpengine::FtpResult;

    // autoTypes: the automatic transfer type is chosen, and these extensions go as ASCII.
    TransferBatch(platform::ftpengine::RemoteOperations& remote, OperationHost& host,
                  std::optional<QStringList> autoTypes);

    // Sends the rows of localFolder (ending with "/") into the server's folder, asking about
    // subfolders and files the server holds already; the server is back in its folder after.
    // The first failure ends the batch; "Cancel" in the file-exists question ends it as an
    // abort does.
    FtpResult upload(const QString& localFolder, const QList<FileRow>& rows);
    // Fetches the rows of the server's folder into localFolder, asking about subfolders; a name
    // that would not be a file of localFolder is skipped.
    FtpResult download(const QString& localFolder, const QList<FileRow>& rows);

    // The automatic-mode upload of the folder path with everything below it into the server's
    // folder of its name (made unless one of that name, in any letter case, is there), each
    // file with the type its extension gives.
    FtpResult UploadFolderAuto(const QString& path);
    // Sends one file as path's file name, with the type its extension gives in automatic mode;
    // the type chosen by hand stays current for the transfers after it.
    FtpResult SendFileAuto(const QString& path, qint64 offset = 0, bool append = false);

private:
    // The type path goes with: by its extension in automatic mode, else the one chosen by hand.
    int transferTypeOf(const QString& path) const;
    // A file of the upload: the server's file of the name, when it differs, is asked about.
    FtpResult uploadFile(const QString& path, const QString& name);

    platform::ftpengine::RemoteOperations& remote_;
    OperationHost& host_;
    std::optional<QStringList> autoTypes_;
    // "Apply To All" of the file-exists question, and the answer it applies.
    bool applyToAll_ = false;
    qint32 lastAnswer_ = 0;
};
