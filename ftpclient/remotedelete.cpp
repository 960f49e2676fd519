/*
 * Deletes remote selections through RemoteOperations and reports to the OperationHost. deleteRows
 * removes files and links by their absolute paths. It hands each folder to deleteTree with
 * m_sDeleteTopPath set to that folder, then takes the server back to its start folder. deleteTree
 * enters, lists and clears a folder, and walks its subfolders. It removes the folder from its
 * parent only when everything below it went.
 */
#include "ftpclient/remotedelete.h"

#include "ftpclient/operationhost.h"
#include "ftpclient/remotefolder.h"
#include "ftpclient/remotepaths.h"
#include "platform/paths/paths.h"

using namespace platform::ftpengine;

namespace {

// A server that shows a link as a folder could otherwise lead the walk in circles.
constexpr int maxDeleteDepth = 100;

bool safeRemoteName(const QString& name)
{
    return platform::isSafeName(name.toStdString());
}

} // namespace

RemoteDelete::RemoteDelete(RemoteOperations& remote, OperationHost& host) : remote_(remote), host_(host) {}

bool RemoteDelete::aborted(const FtpResult& result) const
{
    // An abort shows either in the command's own result or as a request pending on the engine;
    // either one stops the whole delete.
    return result.code == abortedError || remote_.AbortRequest();
}

bool RemoteDelete::deleteRows(const QList<FileRow>& rows)
{
    const QString start = remote_.ServerFolder();
    // Without a named current folder no absolute path can be formed, so nothing is deleted.
    if (start.isEmpty())
        return false;
    for (const FileRow& row : rows) {
        if (!safeRemoteName(row.name)) {
            host_.DisplayMessage(QStringLiteral("Skipped '") + row.name + QStringLiteral("': not a name of this folder."));
            continue;
        }
        if (row.isFolder()) {
            m_sDeleteTopPath = JoinRemotePath(start, row.name);
            // A Kept folder does not stop the remaining rows; only an abort does.
            const bool finished = deleteTree(m_sDeleteTopPath, 0) != Outcome::Aborted;
            // Cleared so that a later DeleteRemoteFolderRec sets its own top instead of inheriting
            // this one.
            m_sDeleteTopPath.clear();
            ReturnToRemoteFolder(remote_, host_, start);
            if (!finished)
                return false;
            continue;
        }
        // A link goes as an entry of its own; what it leads to stays.
        const FtpResult removed = remote_.RemoveFile(JoinRemotePath(start, row.name));
        if (aborted(removed))
            return false;
        if (!removed.ok()) {
            if (!removed.description.isEmpty())
                host_.DisplayMessage(QStringLiteral("Error: ") + removed.description);
            return false;
        }
    }
    return true;
}

bool RemoteDelete::DeleteRemoteFolderRec(const QString& Path)
{
    if (remote_.ServerFolder().isEmpty() && !Path.startsWith(u'/')) {
        host_.DisplayMessage(QStringLiteral("Error: The server has not named its current folder."));
        return false;
    }
    const QString folder = JoinRemotePath(remote_.ServerFolder(), Path);
    // Called on its own, the folder is the whole selection.
    const QString outerTop = m_sDeleteTopPath;
    if (m_sDeleteTopPath.isEmpty())
        m_sDeleteTopPath = folder;
    const Outcome outcome = deleteTree(folder, 0);
    m_sDeleteTopPath = outerTop;
    return outcome != Outcome::Aborted;
}

RemoteDelete::Outcome RemoteDelete::deleteTree(const QString& folder, int depth)
{
    // A path outside the selected folder, whether from a name or from the server's reply, is left
    // alone.
    if (!IsInsideRemoteFolder(folder, m_sDeleteTopPath))
        return Outcome::Kept;
    if (depth > maxDeleteDepth) {
        host_.DisplayMessage(QStringLiteral("Skipped the remote folder '") + folder + QStringLiteral("': it lies too deep."));
        return Outcome::Kept;
    }
    if (!EnterRemoteFolder(remote_, host_, folder))
        return remote_.AbortRequest() ? Outcome::Aborted : Outcome::Kept;
    host_.StatusBarInfo(QStringLiteral("Obtaining remote folder's contents..."));
    QList<FtpFolderItem> items;
    const FtpResult listed = remote_.FolderItems(QString(), 0, items);
    if (aborted(listed))
        return Outcome::Aborted;
    if (!listed.ok()) {
        host_.DisplayMessage(QStringLiteral("Error while listing remote folder's contents. Description: ")
                             + listed.description);
        return Outcome::Kept;
    }

    bool emptied = true;
    QStringList subfolders;
    for (const FtpFolderItem& item : std::as_const(items)) {
        if (!safeRemoteName(item.name)) {
            host_.DisplayMessage(QStringLiteral("Skipped '") + item.name + QStringLiteral("' in '") + folder
                                 + QStringLiteral("': not a name of that folder."));
            // An unsafe name stays on the server, so this folder cannot be emptied and is kept.
            emptied = false;
            continue;
        }
        if (item.kind == entryFolder) {
            // Subfolders are walked only after the files, so every file of this folder is removed
            // while the server is still in it.
            subfolders << item.name;
            continue;
        }
        const FtpResult removed = remote_.RemoveFile(JoinRemotePath(folder, item.name));
        if (aborted(removed))
            return Outcome::Aborted;
        if (!removed.ok()) {
            host_.DisplayMessage(QStringLiteral("Error deleting remote file(s): ") + removed.description);
            emptied = false;
        }
    }
    for (const QString& subfolder : std::as_const(subfolders)) {
        const Outcome inner = deleteTree(JoinRemotePath(folder, subfolder), depth + 1);
        if (inner == Outcome::Aborted)
            return inner;
        // One kept subfolder keeps this folder, and with it every folder above it.
        emptied = emptied && inner == Outcome::Removed;
    }
    if (!emptied)
        return Outcome::Kept;
    // The server leaves the folder before removing it: for /a/b it enters /a, then removes /a/b by
    // its absolute path.
    if (!EnterRemoteFolder(remote_, host_, RemoteParentPath(folder)))
        return remote_.AbortRequest() ? Outcome::Aborted : Outcome::Kept;
    const FtpResult removed = remote_.RemoveFolder(folder);
    if (aborted(removed))
        return Outcome::Aborted;
    if (!removed.ok()) {
        host_.DisplayMessage(QStringLiteral("Error deleting remote folder: ") + removed.description);
        return Outcome::Kept;
    }
    return Outcome::Removed;
}
