/*
 * Runs transfers of selected rows between the panes through RemoteOperations, using OperationHost
 * for the questions and messages. upload walks the rows: folder rows go to UploadFolderAuto or the
 * engine's folder upload, and file rows go to uploadFile, which lists the server folder, looks for
 * a conflict, asks about it and then calls SendFileAuto with an offset and an append flag.
 * applyToAll_ and lastAnswer_ are members, so an "Apply To All" answer lasts for the rest of the
 * batch object's life. download mirrors upload without the conflict question and stops at the
 * first failure.
 */
#include "ftpclient/transferbatch.h"

#include "ftpclient/datetext.h"
#include "ftpclient/operationhost.h"
#include "ftpclient/remotefolder.h"
#include "ftpclient/remotepaths.h"
#include "ftpclient/transferrules.h"
#include "shared/utilities.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

using namespace platform::ftpengine;

TransferBatch::TransferBatch(RemoteOperations& remote, OperationHost& host, std::optional<QStringList> autoTypes)
    : remote_(remote), host_(host), autoTypes_(std::move(autoTypes))
{
}

FtpResult TransferBatch::upload(const QString& localFolder, const QList<FileRow>& rows)
{
    // The server folder is noted before any row is sent so the server can be brought back to it
    // afterwards.
    const QString start = remote_.ServerFolder();
    FtpResult result;
    // With no rows the loop never runs and the default FtpResult is returned.
    for (const FileRow& row : rows) {
        const QString path = localFolder + row.name;
        if (row.isFolder()) {
            const bool recurse = host_.askYesNo(QStringLiteral("Do you want to send any subfolders that are contained in the '")
                                                + path + QStringLiteral("' folder?"));
            if (recurse && autoTypes_)
                result = UploadFolderAuto(path);
            else
                result = remote_.UploadFolder(path + QStringLiteral("/*"), row.name, true, recurse, autoTypes_);
        } else {
            result = uploadFile(path, row.name);
        }
        if (!result.ok())
            break;
    }
    // A walk that ended half-way may have left the server in one of its folders.
    if (!start.isEmpty())
        ReturnToRemoteFolder(remote_, host_, start);
    return result;
}

FtpResult TransferBatch::uploadFile(const QString& path, const QString& name)
{
    const QFileInfo local(path);
    QList<FtpFolderItem> items;
    // The folder is listed again for every file, so files sent earlier in the batch are seen as
    // present.
    const FtpResult listed = remote_.FolderItems(QString(), 0, items);
    if (!listed.ok())
        return listed;
    bool skip = false;
    bool append = false;
    qint64 offset = 0;
    const QDateTime localDate = WholeSeconds(local.lastModified());
    // FindUploadConflict returns nothing when the server holds no file of the name or holds one of
    // the same size and whole-second date, and then the file is sent from its start.
    if (const auto conflict = FindUploadConflict(items, name, local.size(), localDate)) {
        // With "Apply To All" ticked once, the answer given then stands for the rest.
        if (!applyToAll_) {
            const ExistAnswer answer = host_.askFileExists(
                QStringLiteral("Source File Size:") + u' ' + QString::number(local.size()) + u' '
                    + QStringLiteral("Last Modified:") + u' ' + GeneralDateText(localDate),
                QStringLiteral("Destination File Size:") + u' ' + QString::number(conflict->size)
                    + QStringLiteral(" Last Modified: ") + GeneralDateText(conflict->date));
            // Stored even without "Apply To All" so the switch below reads one variable in both
            // cases.
            lastAnswer_ = answer.eResumeFile;
            applyToAll_ = answer.applyToAll;
        }
        switch (lastAnswer_) {
        case existResume:
            // The server's size of a text counts its own line ends, not the local file's bytes:
            // resumed from there, lines would be lost or sent twice.
            if (transferTypeOf(path) == transferAscii) {
                host_.DisplayMessage(name + QStringLiteral(" is sent from its start: a transfer in ASCII cannot be resumed."));
                // This break leaves only the switch, so offset stays 0 and append false and the
                // file is sent whole, replacing the server's copy.
                break;
            }
            // Resuming sends from the server's byte count onward: for a local file of 1000 bytes
            // and a server copy of 600, sending starts at offset 600 and appends.
            offset = conflict->size;
            append = true;
            break;
        case existSkip:
            skip = true;
            break;
        case existOverwrite:
            break;
        default:
            // Cancel ends the whole batch as an abort does.
            return {abortedError, QStringLiteral("The upload was cancelled.")};
        }
    }
    if (skip) {
        host_.DisplayMessage(QStringLiteral("Skiped sending file:") + u' ' + name);
        return {};
    }
    return SendFileAuto(path, offset, append);
}

int TransferBatch::transferTypeOf(const QString& path) const
{
    // With no autoTypes the engine's current type applies, so the transfer type chosen by hand is
    // used.
    return autoTypes_ ? AutoTransferType(path, *autoTypes_) : remote_.transferType();
}

FtpResult TransferBatch::SendFileAuto(const QString& path, qint64 offset, bool append)
{
    // The automatic choice goes with this one file; the type the user chose stays current.
    return remote_.UploadFile(path, offset, QFileInfo(path).fileName(), append, transferTypeOf(path));
}

FtpResult TransferBatch::UploadFolderAuto(const QString& path)
{
    // AddBackslash gives the path a trailing separator; chopped(1) removes it again so fileName
    // returns the last folder name, for example "pics" from "C:/data/pics".
    const QString folder = AddBackslash(path);
    if (remote_.EngineState() != engineIdle)
        return {};
    const QString name = QFileInfo(folder.chopped(1)).fileName();
    QList<FtpFolderItem> items;
    FtpResult result = remote_.FolderItems(QString(), 0, items);
    if (!result.ok())
        return result;
    // Names compare lower-cased, so a server folder "Pics" counts as the folder "pics" and no
    // second one is made.
    const bool exists = std::any_of(items.cbegin(), items.cend(), [&](const FtpFolderItem& item) {
        return item.name.toLower() == name.toLower();
    });
    if (!exists) {
        result = remote_.MakeFolder(name);
        if (!result.ok())
            return result;
    }
    const QString current = remote_.ServerFolder();
    // The remote target is built as an absolute path from the current folder, so an empty answer
    // from the server ends the upload before anything is sent.
    if (current.isEmpty())
        return {protocolError, QStringLiteral("The server has not named its current folder.")};
    // The engine walks the folders and comes back to where it started.
    return remote_.UploadFolder(folder + u'*', JoinRemotePath(current, name), false, true,
                                autoTypes_.value_or(QStringList()));
}

FtpResult TransferBatch::download(const QString& localFolder, const QList<FileRow>& rows)
{
    for (const FileRow& row : rows) {
        // LocalPathOfRemoteName gives nullopt for a remote name that would not be a file of
        // localFolder; such a row is reported and skipped and does not end the batch.
        const auto localPath = LocalPathOfRemoteName(localFolder, row.name);
        if (!localPath) {
            host_.DisplayMessage(SkippedRemoteNameLine(row.name));
            continue;
        }
        FtpResult result;
        if (row.isFolder()) {
            // The result of mkdir is not checked, so an existing folder is reused.
            QDir().mkdir(*localPath);
            const bool recurse = host_.askYesNo(QStringLiteral("Do you want to receive any subfolders that are contained in the '")
                                                + row.name + QStringLiteral("' folder?"));
            result = remote_.DownloadFolder(row.name + QStringLiteral("/*"), *localPath + u'/', recurse);
        } else {
            // Offset 0: a file is always fetched from its start.
            result = remote_.DownloadFile(row.name, 0, *localPath);
        }
        if (!result.ok())
            return result;
    }
    return {};
}
