// The remote "Delete": files, links and whole folder trees. The engine removes only single files
// and empty folders, so the client walks each folder through the remote list, under a frozen
// copy of that list. Every path of the walk is absolute, every change of folder is checked, and
// nothing outside the selected folder is ever removed.

#include "ftpclient/commandrun.h"
#include "ftpclient/confirm.h"
#include "ftpclient/filelistview.h"
#include "ftpclient/frmmain.h"
#include "ftpclient/remotepaths.h"
#include "ftpclient/waitcursor.h"
#include "platform/paths/paths.h"

#include <QComboBox>

namespace {

using namespace platform::ftpengine;

// A server that shows a link as a folder could otherwise lead the walk in circles.
constexpr int maxDeleteDepth = 100;

bool safeRemoteName(const QString& name)
{
    return platform::isSafeName(name.toStdString());
}

} // namespace

bool frmMain::abortRequested(const FtpResult& result) const
{
    return result.code == abortedError || xFtp.AbortRequest();
}

void frmMain::DeleteSelectedRemoteItems()
{
    if (!commandMayStart())
        return;
    const CommandRun running(m_commandRunning);
    WaitCursor wait;
    const bool yes = Confirmed(QStringLiteral("Are you sure you want to delete the selected remote items?"));
    CopyRemoteListToDelList();
    showDeleteCover(true);
    const QList<FileRow> entries = lstRemoteFileList->selectedFileRows();
    if (yes && !entries.isEmpty()) {
        const QString start = xFtp.ServerFolder();
        for (const FileRow& entry : entries) {
            if (!safeRemoteName(entry.name)) {
                DisplayMessage(QStringLiteral("Skipped '") + entry.name + QStringLiteral("': not a name of this folder."));
                continue;
            }
            if (entry.isFolder()) {
                m_sDeleteTopPath = JoinRemotePath(start, entry.name);
                const bool finished = DeleteRemoteFolderRec(m_sDeleteTopPath);
                m_sDeleteTopPath.clear();
                returnToRemoteFolder(start);
                if (!finished)
                    break;
                continue;
            }
            const FtpResult removed = xFtp.RemoveFile(JoinRemotePath(start, entry.name));
            if (abortRequested(removed))
                break;
            if (!removed.ok()) {
                if (!removed.description.isEmpty())
                    DisplayMessage(QStringLiteral("Error: ") + removed.description);
                break;
            }
        }
        // Whatever is gone by now, the list shows the folder as it is.
        RefreshRemoteList();
    }
    showDeleteCover(false);
}

void frmMain::CopyRemoteListToDelList()
{
    if (lstRemoteFileList->rowCount() == 0)
        return;
    lstDel->setView(lstRemoteFileList->view());
    lstDel->model().setRows(lstRemoteFileList->model().rows());
    cmbDel->setEditText(cboRemotePath->currentText());
}

void frmMain::showDeleteCover(bool shown)
{
    for (QWidget* cover : std::initializer_list<QWidget*>{cmbDel, lstDel}) {
        cover->setVisible(shown);
        if (shown)
            cover->raise();
    }
}

bool frmMain::DeleteRemoteFolderRec(const QString& Path)
{
    const QString folder = JoinRemotePath(xFtp.ServerFolder(), Path);
    // Called on its own, the folder is the whole selection.
    const QString outerTop = m_sDeleteTopPath;
    if (m_sDeleteTopPath.isEmpty())
        m_sDeleteTopPath = folder;
    const TreeDeleted outcome = deleteRemoteTree(folder, 0);
    m_sDeleteTopPath = outerTop;
    return outcome != TreeDeleted::Aborted;
}

frmMain::TreeDeleted frmMain::deleteRemoteTree(const QString& folder, int depth)
{
    if (!IsInsideRemoteFolder(folder, m_sDeleteTopPath))
        return TreeDeleted::Kept;
    if (depth > maxDeleteDepth) {
        DisplayMessage(QStringLiteral("Skipped the remote folder '") + folder + QStringLiteral("': it lies too deep."));
        return TreeDeleted::Kept;
    }
    if (!enterRemoteFolder(folder))
        return xFtp.AbortRequest() ? TreeDeleted::Aborted : TreeDeleted::Kept;
    m_sCurrentRemoteFolder = xFtp.ServerFolder();
    ClearRemoteList();
    SetAbortEnabled(true);
    const FtpResult listed = listRemoteFolder();
    SetAbortEnabled(false);
    UpdateRemoteCommands();
    if (abortRequested(listed))
        return TreeDeleted::Aborted;
    if (!listed.ok())
        return TreeDeleted::Kept;

    bool emptied = true;
    QStringList subfolders;
    const std::vector<FileRow> entries = lstRemoteFileList->model().rows();
    for (const FileRow& entry : entries) {
        if (!safeRemoteName(entry.name)) {
            DisplayMessage(QStringLiteral("Skipped '") + entry.name + QStringLiteral("' in '") + folder
                           + QStringLiteral("': not a name of that folder."));
            emptied = false;
            continue;
        }
        // A link is removed as an entry of its own: the walk never enters it.
        if (entry.isFolder()) {
            subfolders << entry.name;
            continue;
        }
        const FtpResult removed = xFtp.RemoveFile(JoinRemotePath(folder, entry.name));
        if (abortRequested(removed))
            return TreeDeleted::Aborted;
        if (!removed.ok()) {
            DisplayMessage(QStringLiteral("Error deleting remote file(s): ") + removed.description);
            emptied = false;
        }
    }
    for (const QString& subfolder : subfolders) {
        const TreeDeleted inner = deleteRemoteTree(JoinRemotePath(folder, subfolder), depth + 1);
        if (inner == TreeDeleted::Aborted)
            return inner;
        emptied = emptied && inner == TreeDeleted::Removed;
    }
    // What could not be deleted keeps its folder, and so every folder above it.
    if (!emptied)
        return TreeDeleted::Kept;
    if (!enterRemoteFolder(RemoteParentPath(folder)))
        return xFtp.AbortRequest() ? TreeDeleted::Aborted : TreeDeleted::Kept;
    const FtpResult removed = xFtp.RemoveFolder(folder);
    if (abortRequested(removed))
        return TreeDeleted::Aborted;
    if (!removed.ok()) {
        DisplayMessage(QStringLiteral("Error deleting remote folder: ") + removed.description);
        return TreeDeleted::Kept;
    }
    return TreeDeleted::Removed;
}
