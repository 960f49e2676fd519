// Transfers between the panes: uploads and downloads of the selected rows, the automatic
// transfer type, the file-exists question, progress, abort and the engine's transfer events.

#include "ftpclient/confirm.h"
#include "ftpclient/commandrun.h"
#include "ftpclient/datetext.h"
#include "ftpclient/filelistview.h"
#include "ftpclient/frmexist.h"
#include "ftpclient/frmmain.h"
#include "ftpclient/ftpglobals.h"
#include "ftpclient/remotepaths.h"
#include "ftpclient/transferrules.h"
#include "ftpclient/waitcursor.h"
#include "platform/paths/paths.h"
#include "platform/ui/moviepanel.h"
#include "platform/ui/prompter.h"
#include "platform/ui/skinlabel.h"
#include "shared/utilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>

namespace {

using namespace platform::ftpengine;
using platform::ui::Buttons;

} // namespace

bool frmMain::engineBusy() const
{
    const int state = xFtp.EngineState();
    return state != engineNotConnected && state != engineIdle;
}

bool frmMain::commandMayStart()
{
    if (!m_commandRunning && !engineBusy())
        return true;
    StatusBarInfo(QStringLiteral("Another operation is running."));
    return false;
}

void frmMain::tmrRefresh_Timer()
{
    // The stopped call, or the command it belonged to, ends first; the timer ticks on meanwhile.
    if (m_commandRunning || engineBusy())
        return;
    tmrRefresh.stop();
    if (xFtp.EngineState() == engineIdle)
        mnuRemoteRefresh_Click();
}

void frmMain::Abort()
{
    xFtp.setAbortRequest(true);
    StatusBarInfo(QStringLiteral("Aborting current operaion."));
    tmrRefresh.start();
}

void frmMain::ResetProgress()
{
    prgStatus->setValue(0);
    Flash->SetVariable(QStringLiteral("_root.Progress_mc._xscale"), QString::number(prgStatus->value()));
}

frmExist* frmMain::existDialog()
{
    if (!m_exist)
        m_exist = new frmExist(*Skin1, checkAll, this);
    return m_exist;
}

bool frmMain::enterRemoteFolder(const QString& path)
{
    if (!ChangeCurrentRemoteFolder(path, true))
        return false;
    if (SameRemoteFolder(xFtp.ServerFolder(), path))
        return true;
    DisplayMessage(QStringLiteral("The server did not enter the remote folder '") + path
                   + QStringLiteral("' but '") + xFtp.ServerFolder() + QStringLiteral("'; that folder is skipped."));
    return false;
}

void frmMain::returnToRemoteFolder(const QString& folder)
{
    if (!folder.isEmpty() && !SameRemoteFolder(xFtp.ServerFolder(), folder))
        ChangeCurrentRemoteFolder(folder, true);
}

// --- Upload ---

void frmMain::UploadSelectedItems()
{
    if (!commandMayStart())
        return;
    const CommandRun running(m_commandRunning);
    checkAll = false;
    const QString start = xFtp.ServerFolder();
    const FtpResult result = runTransferBatch([this] { return uploadSelectedRows(); });
    if (result.ok())
        UpdateAction(QStringLiteral("Upload complete"));
    else
        reportBatchFailure(result, {QStringLiteral("Upload successfully aborted."), QStringLiteral("Upload aborted."),
                                    QStringLiteral("Error while uploading file(s). Description: "),
                                    QStringLiteral("Error while uploading file(s).")});
    ResetProgress();
    SetAbortEnabled(false);
    // A folder upload that ended half-way leaves the server in one of its folders.
    returnToRemoteFolder(start);
    RefreshRemoteList();
}

FtpResult frmMain::runTransferBatch(const std::function<FtpResult()>& rows)
{
    WaitCursor wait;
    SetAbortEnabled(true);
    return rows();
}

void frmMain::reportBatchFailure(const FtpResult& result, const BatchFailureTexts& texts)
{
    if (result.code == abortedError) {
        DisplayMessage(texts.abortedLog);
        StatusBarInfo(texts.abortedStatus);
    } else {
        DisplayMessage(texts.errorLog + result.description);
        StatusBarInfo(texts.errorStatus);
    }
}

FtpResult frmMain::uploadSelectedRows()
{
    // Taken before the first engine call changes the list.
    const QList<FileRow> rows = lstLocalFileList->selectedFileRows();
    for (const FileRow& row : rows) {
        const QString path = m_sCurrentLocalFolder + row.name;
        FtpResult result;
        if (row.isFolder()) {
            const bool recurse = Confirmed(QStringLiteral("Do you want to send any subfolders that are contained in the '")
                                           + path + QStringLiteral("' folder?"));
            if (recurse && m_bAutoMode) {
                const QString before = xFtp.ServerFolder();
                bool entered = false;
                result = UploadFolderAuto(path, entered);
                if (result.ok() && entered)
                    result = remoteUpStep(before);
            } else {
                result = xFtp.UploadFolder(path + QStringLiteral("/*"), row.name, true, recurse);
            }
        } else {
            result = uploadFile(path, row.name);
        }
        if (!result.ok())
            return result;
    }
    return {};
}

FtpResult frmMain::uploadFile(const QString& path, const QString& name)
{
    const QFileInfo local(path);
    QList<FtpFolderItem> items;
    const FtpResult listed = xFtp.FolderItems(QString(), 0, items);
    if (!listed.ok())
        return listed;
    bool skip = false;
    bool append = false;
    qint64 offset = 0;
    const QDateTime localDate = WholeSeconds(local.lastModified());
    if (const auto conflict = FindUploadConflict(items, name, local.size(), localDate)) {
        frmExist* question = existDialog();
        question->lblDestination->setText(QStringLiteral("Destination File Size:") + u' ' + QString::number(conflict->size)
                                          + QStringLiteral(" Last Modified: ") + GeneralDateText(conflict->date));
        question->lblSource->setText(QStringLiteral("Source File Size:") + u' ' + QString::number(local.size()) + u' '
                                     + QStringLiteral("Last Modified:") + u' ' + GeneralDateText(localDate));
        if (!checkAll)
            question->exec();
        switch (question->eResumeFile) {
        case frmExist::Resume:
            offset = conflict->size;
            append = true;
            break;
        case frmExist::Skip:
            skip = true;
            break;
        case frmExist::Overwrite:
            break;
        default:
            // Cancel ends the whole batch as an abort does.
            return {abortedError, QStringLiteral("The upload was cancelled.")};
        }
    }
    if (m_bAutoMode)
        xFtp.TransferType = AutoTransferType(path, AutoTypes);
    if (skip) {
        DisplayMessage(QStringLiteral("Skiped sending file:") + u' ' + name);
        return {};
    }
    return xFtp.UploadFile(path, offset, name, append);
}

FtpResult frmMain::UploadFolderAuto(const QString& path, bool& entered)
{
    entered = false;
    const QString folder = AddBackslash(path);
    if (xFtp.EngineState() != engineIdle)
        return {};
    const QString name = QFileInfo(folder.chopped(1)).fileName();
    QList<FtpFolderItem> items;
    FtpResult result = xFtp.FolderItems(QString(), 0, items);
    if (!result.ok())
        return result;
    const bool exists = std::any_of(items.cbegin(), items.cend(), [&](const FtpFolderItem& item) {
        return item.name.toLower() == name.toLower();
    });
    if (!exists) {
        result = xFtp.MakeFolder(name);
        if (!result.ok())
            return result;
    }
    if (!enterRemoteFolder(JoinRemotePath(xFtp.ServerFolder(), name))) {
        if (xFtp.AbortRequest())
            return {abortedError, QStringLiteral("The upload was aborted.")};
        DisplayMessage(QStringLiteral("Skipped sending the folder ") + folder + QStringLiteral(": its remote folder "
                                                                                            "cannot be entered."));
        return {};
    }
    entered = true;
    const QString remote = xFtp.ServerFolder();

    QStringList subfolders;
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink() && entry.isDir()) {
            DisplayMessage(QStringLiteral("Skipped the symbolic link ") + entry.filePath() + u'.');
            continue;
        }
        if (entry.isDir()) {
            subfolders << entry.fileName();
            continue;
        }
        if (!entry.isFile()) {
            DisplayMessage(QStringLiteral("Skipped ") + entry.filePath() + QStringLiteral(": it is not a file."));
            continue;
        }
        result = SendFileAuto(folder + entry.fileName());
        if (!result.ok())
            return result;
    }
    for (const QString& subfolder : subfolders) {
        bool subEntered = false;
        result = UploadFolderAuto(folder + subfolder + u'/', subEntered);
        if (result.ok() && subEntered)
            result = remoteUpStep(remote);
        if (!result.ok())
            return result;
    }
    return {};
}

FtpResult frmMain::SendFileAuto(const QString& path)
{
    if (m_bAutoMode)
        xFtp.TransferType = AutoTransferType(path, AutoTypes);
    return xFtp.UploadFile(path, 0, QFileInfo(path).fileName(), false);
}

FtpResult frmMain::remoteUpStep(const QString& expectedFolder)
{
    cmdUpFtp_Click();
    if (SameRemoteFolder(xFtp.ServerFolder(), expectedFolder))
        return {};
    if (xFtp.AbortRequest())
        return {abortedError, QStringLiteral("The upload was aborted.")};
    return {serverRefusedError, QStringLiteral("Could not go back to the remote folder ") + expectedFolder + u'.'};
}

// --- Download ---

void frmMain::DownloadSelectedItems()
{
    if (!commandMayStart())
        return;
    const CommandRun running(m_commandRunning);
    const FtpResult result = runTransferBatch([this] { return downloadSelectedRows(); });
    if (result.ok())
        StatusBarInfo(QStringLiteral("File download(s) complete."));
    else
        reportBatchFailure(result, {QStringLiteral("Download successfully aborted."), QStringLiteral("Download aborted."),
                                    QStringLiteral("Error while downloading file(s). Description: "),
                                    QStringLiteral("Error downloading file(s).")});
    ResetProgress();
    SetAbortEnabled(false);
    RefreshLocalList();
}

FtpResult frmMain::downloadSelectedRows()
{
    const QList<FileRow> rows = lstRemoteFileList->selectedFileRows();
    for (const FileRow& row : rows) {
        // A name from the server becomes a local path only when it stays inside the local folder.
        const auto target = platform::childPath(QFile::encodeName(m_sCurrentLocalFolder).toStdString(),
                                                QFile::encodeName(row.name).toStdString());
        if (!target) {
            DisplayMessage(QStringLiteral("Skipped '") + row.name
                           + QStringLiteral("': the name cannot be a file name in the local folder."));
            continue;
        }
        const QString localPath = QFile::decodeName(QByteArray::fromStdString(target->string()));
        FtpResult result;
        if (row.isFolder()) {
            QDir().mkdir(localPath);
            const bool recurse = Confirmed(QStringLiteral("Do you want to receive any subfolders that are contained in the '")
                                           + row.name + QStringLiteral("' folder?"));
            result = xFtp.DownloadFolder(row.name + QStringLiteral("/*"), localPath + u'/', recurse);
        } else {
            result = xFtp.DownloadFile(row.name, 0, localPath);
        }
        if (!result.ok())
            return result;
    }
    return {};
}

// --- Engine events of transfers ---

void frmMain::xFtp_TransferProgress(const QString& firstName, const QString&, qint64 totalBytes, qint64 bytesDone,
                                    int percent)
{
    StatusBarInfo(TransferProgressText(xFtp.EngineState(), firstName, totalBytes, bytesDone));
    prgStatus->setValue(percent);
    Flash->SetVariable(QStringLiteral("_root.Progress_mc._xscale"), QString::number(prgStatus->value()));
}

void frmMain::xFtp_ReceivingFile(const QString& name)
{
    StatusBarInfo(QStringLiteral("Receiving ") + name);
}

void frmMain::xFtp_SendingFile(const QString& name)
{
    StatusBarInfo(QStringLiteral("Sending ") + name);
}

void frmMain::xFtp_ScanningFolder(const QString& name)
{
    StatusBarInfo(QStringLiteral("Scanning this folder ") + name);
}

void frmMain::xFtp_FileSkipped(const QString& firstName, const QString& secondName, int reasonCode)
{
    const QString line = FileSkippedLine(firstName, secondName, std::uint32_t(reasonCode));
    if (!line.isEmpty())
        DisplayMessage(line);
}

void frmMain::xFtp_LocalFileExists(const QString& name, int& answer)
{
    answer = Confirmed(name + QStringLiteral(" already exits. Do you want to replace it?")) ? 1 : 0;
}

void frmMain::xFtp_OperationResult(std::uint32_t resultCode)
{
    if (resultCode == abortedError)
        platform::ui::messageBox(QStringLiteral("Operation Aported Succesfully"), Buttons::Ok);
}
