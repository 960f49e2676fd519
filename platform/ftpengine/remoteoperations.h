#pragma once

// The operations on a server that the FTP client's plain classes (transfer batches, the remote
// delete, the folder synchronisation) use: what FtpControl offers, behind an interface so those
// classes can be driven by a scripted remote as well. Each call is synchronous and returns code
// 0 or an error code with its description; bare names are relative to ServerFolder.

#include "platform/ftpengine/ftptypes.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace platform::ftpengine {

// What a call returns: code 0 on success, else an error code and its description.
struct FtpResult {
    std::uint32_t code = 0;
    QString description;

    bool ok() const { return code == 0; }
};

struct FtpFolderItem {
    QString name;
    QDateTime date;   // invalid when the listing gave none
    qint64 size = 0;
    int kind = entryFile;
    QString linkTarget;   // of a link, when the listing names it
};

class RemoteOperations {
public:
    virtual ~RemoteOperations() = default;

    virtual int EngineState() const = 0;
    virtual QString ServerFolder() const = 0;
    // True once the user asked to stop the running call.
    virtual bool AbortRequest() const = 0;
    // The type of the transfers that are not given one: transferBinary or transferAscii.
    virtual int transferType() const = 0;

    virtual FtpResult ChangeFolder(const QString& path) = 0;
    virtual FtpResult MakeFolder(const QString& name) = 0;
    virtual FtpResult RemoveFolder(const QString& name) = 0;
    virtual FtpResult RemoveFile(const QString& name) = 0;
    virtual FtpResult FolderItems(const QString& mask, int flags, QList<FtpFolderItem>& items) = 0;
    virtual FtpResult DownloadFile(const QString& remoteName, qint64 startOffset, const QString& localPath) = 0;
    virtual FtpResult DownloadFolder(const QString& remoteMask, const QString& localFolder, bool recurse) = 0;
    // transferType: this file's type, which the next transfers do not keep; none takes the
    // current one.
    virtual FtpResult UploadFile(const QString& localPath, qint64 startOffset, const QString& remoteName, bool append,
                                 std::optional<int> transferType = std::nullopt) = 0;
    // asciiExtensions: each file's type by its extension (transferTypeByExtension) instead of
    // the type set last.
    virtual FtpResult UploadFolder(const QString& localMask, const QString& remoteName, bool createFolder, bool recurse,
                                   const std::optional<QStringList>& asciiExtensions = std::nullopt) = 0;
};

} // namespace platform::ftpengine
