// The remote pane: the server's current folder in lstRemoteFileList and cboRemotePath.

#include "ftpclient/confirm.h"
#include "ftpclient/filelistview.h"
#include "ftpclient/frmmain.h"
#include "ftpclient/inputdialog.h"
#include "ftpclient/remotefolder.h"
#include "ftpclient/waitcursor.h"
#include "platform/ui/prompter.h"

#include <QComboBox>
#include <QMenu>
#include <QPushButton>

namespace {

using namespace platform::ftpengine;
using platform::ui::Buttons;
using platform::ui::Icon;


// Maps the engine's entry kind to the pane's row kind. Any other value gives no kind, and
// xFtp_ListingEntry then drops that entry instead of showing it.
std::optional<FileKind> rowKindOf(int kind)
{
    switch (kind) {
    case entryFile: return FileKind::File;
    case entryFolder: return FileKind::Folder;
    case entryLink: return FileKind::Link;
    default: return std::nullopt;
    }
}

} // namespace

void frmMain::xFtp_ListingEntry(const QList<FtpFolderItem>& entries)
{
    // Each batch the engine reports is appended to the rows the pane already holds, so callers
    // clear the list before a listing starts. An entry with an invalid date gets FileRow::noTime
    // instead of a time.
    std::vector<FileRow> rows;
    rows.reserve(std::size_t(entries.size()));
    for (const FtpFolderItem& entry : entries) {
        if (const auto kind = rowKindOf(entry.kind))
            rows.push_back({entry.name, *kind, entry.size,
                            entry.date.isValid() ? entry.date.toSecsSinceEpoch() : FileRow::noTime, entry.linkTarget});
    }
    lstRemoteFileList->appendRows(std::move(rows));
}

void frmMain::ListFilesOnServer()
{
    listRemoteFolder();
}

// Abort is enabled only while ListFolder runs. On failure the error is shown, the rows are not
// sorted and m_sCurrentRemoteFolder keeps naming the folder listed before.
FtpResult frmMain::listRemoteFolder()
{
    SetAbortEnabled(true);
    xFtp.ListingMode = 1;
    StatusBarInfo(QStringLiteral("Obtaining remote folder's contents..."));
    const FtpResult listed = xFtp.ListFolder(QString());
    SetAbortEnabled(false);
    if (!listed.ok()) {
        DisplayMessage(QStringLiteral("Error while listing remote folder's contents. Description: ")
                       + listed.description);
        StatusBarInfo(QStringLiteral("Could not list remote folder's contents."));
        return listed;
    }
    lstRemoteFileList->sortRows();
    // The folder the list now shows, whichever command listed it.
    m_sCurrentRemoteFolder = xFtp.ServerFolder();
    StatusBarInfo(QStringLiteral("Listing of remote folder completed."));
    return listed;
}

// Lists only what matches defineString, the mask from mnuRemoteDefineTypes_Click, whose abortable
// command frame provides the Abort command. A failure without a description is not reported.
void frmMain::ListDefinedFilesOnServer(const QString& defineString)
{
    xFtp.ListingMode = 1;
    UpdateAction(QStringLiteral("Obtaining directory listing..."));
    const FtpResult listed = xFtp.ListFolder(defineString);
    if (!listed.ok()) {
        if (!listed.description.isEmpty())
            DisplayMessage(QStringLiteral("Error ") + listed.description);
        return;
    }
    lstRemoteFileList->sortRows();
    m_sCurrentRemoteFolder = xFtp.ServerFolder();
}

// An error is reported, but the string is still returned as ReadServerFolder left it, and callers
// go on with it.
QString frmMain::GetRemoteFolder()
{
    QString folder;
    const FtpResult read = xFtp.ReadServerFolder(folder);
    if (!read.ok())
        DisplayMessage(QStringLiteral("Error while querying current remote folder. Description: ") + read.description);
    return folder;
}

// ChangeRemoteFolder makes the change. This method then reads back the folder the server actually
// reports, records it and adds it to cboRemotePath's history. Failures are silent when not
// interactive, and a failed read-back returns false even though the folder did change.
bool frmMain::ChangeCurrentRemoteFolder(const QString& sNewRemotePath, bool bInteractive)
{
    if (!ChangeRemoteFolder(xFtp, *this, sNewRemotePath, bInteractive))
        return false;
    QString newPath;
    const FtpResult read = xFtp.ReadServerFolder(newPath);
    if (!read.ok()) {
        if (bInteractive) {
            DisplayMessage(QStringLiteral("Error obtaining new current remote folder while attempting to change current "
                                          "remote folder to '")
                           + sNewRemotePath + QStringLiteral("'. Description: ") + read.description);
            StatusBarInfo(QStringLiteral("Current folder changed but new path unknown."));
        }
        return false;
    }
    m_sCurrentRemoteFolder = newPath;
    AddPathToComboBox(newPath, cboRemotePath);
    StatusBarInfo(QStringLiteral("Remote folder changed to ") + newPath);
    return true;
}

void frmMain::ClearRemoteList()
{
    lstRemoteFileList->clear();
}

// ListFilesOnServer already records ServerFolder(). The query after it replaces that value with
// the server's own answer and only sets the combo's edit text, without adding a history entry.
void frmMain::RefreshRemoteList()
{
    WaitCursor wait;
    ClearRemoteList();
    SetAbortEnabled(true);
    ListFilesOnServer();
    SetAbortEnabled(false);
    m_sCurrentRemoteFolder = GetRemoteFolder();
    cboRemotePath->setEditText(m_sCurrentRemoteFolder);
}

void frmMain::mnuRemoteRefresh_Click()
{
    // Each lambda in this file returns an empty FtpResult because it has already shown its own
    // errors, so runCommand treats the command as finished normally.
    runCommand({}, [this] {
        RefreshRemoteList();
        UpdateRemoteCommands();
        return FtpResult();
    });
}

void frmMain::UpdateRemoteCommands()
{
    // Delete needs several rows or one row that is no link, Rename needs exactly one non-link row,
    // and Receive needs any selection. For example, one selected link gives count 1 and
    // fileOrFolder false, so only Receive is enabled.
    const int count = CountSelectedItems(lstRemoteFileList);
    const bool selected = count > 0;
    // A link alone can be neither deleted nor renamed from here.
    const bool fileOrFolder = count == 1 && lstRemoteFileList->actedOnRow()->kind != FileKind::Link;
    mnuRemoteDelete->setEnabled(selected && (count > 1 || fileOrFolder));
    mnuRemoteRename->setEnabled(selected && count <= 1 && fileOrFolder);
    cmdReceive->setEnabled(count >= 1);
}

// The list is cleared first because listing only appends rows, and the commands are re-evaluated
// for the emptied selection.
void frmMain::showRemoteFolder()
{
    ClearRemoteList();
    ListFilesOnServer();
    UpdateRemoteCommands();
}

void frmMain::cboRemotePath_Click(const QString& folder)
{
    // Nothing is changed or relisted when the chosen path is already the server's current folder.
    runCommand({}, [&] {
        if (folder != GetRemoteFolder() && ChangeCurrentRemoteFolder(folder, true))
            showRemoteFolder();
        return FtpResult();
    });
}

void frmMain::cmdUpFtp_Click()
{
    runCommand({}, [this] {
        // At a root the server stays where it was, so comparing the folder before and after is how
        // a root is recognised. Otherwise ChangeCurrentRemoteFolder is called once more on the new
        // folder, so it is recorded and added to the history before the pane is relisted.
        const QString before = xFtp.ServerFolder();
        const FtpResult up = xFtp.GoToParentFolder();
        if (!up.ok()) {
            DisplayMessage(QStringLiteral("Error while attempting to change current remote folder to its parent "
                                          "folder. Description: ")
                           + up.description);
            StatusBarInfo(QStringLiteral("Could not change to remote folder's parent."));
            return FtpResult();
        }
        const QString after = GetRemoteFolder();
        if (after == before) {
            StatusBarInfo(QStringLiteral("Remote path already at a root folder."));
        } else if (ChangeCurrentRemoteFolder(after, true)) {
            showRemoteFolder();
            StatusBarInfo(QStringLiteral("Remote path now up one folder."));
        }
        return FtpResult();
    });
}

void frmMain::lstRemoteFileList_DblClick()
{
    // Ignored while the engine is busy, so a double click cannot start a second operation on top
    // of a running one.
    if (xFtp.EngineState() != engineIdle)
        return;
    const auto row = lstRemoteFileList->actedOnRow();
    if (!row)
        return;
    // A folder or link is first tried as a folder, with bInteractive set to isFolder(), so a link
    // that fails to open does so quietly. opened stays false unless the change succeeded, which
    // lets such a link fall through to the download below.
    bool opened = false;
    if (row->kind != FileKind::File) {
        runCommand({}, [&] {
            opened = ChangeCurrentRemoteFolder(row->name, row->isFolder());
            if (opened) {
                showRemoteFolder();
                StatusBarInfo(QStringLiteral("Changed current remote folder."));
            } else if (row->isFolder()) {
                StatusBarInfo(QStringLiteral("Unable to change current remote folder."));
            }
            return FtpResult();
        });
    }
    // A file, and a link that is no folder, are downloaded.
    if (!opened && !row->isFolder())
        DownloadSelectedItems();
}

void frmMain::RenameSelectedRemoteFile()
{
    const auto row = lstRemoteFileList->actedOnRow();
    if (!row)
        return;
    // No hourglass here, because the command waits on a confirmation and a text box. The list is
    // refreshed whether or not the rename succeeded.
    runCommand({.hourglass = false}, [&] {
        if (!Confirmed(QStringLiteral("Rename remote file ") + row->name + u'?')) {
            StatusBarInfo(QStringLiteral("Remote file not renamed."));
            return FtpResult();
        }
        const QString answer = InputDialog(QStringLiteral("Rename remote file to : "), QStringLiteral("FTP Client"), {}, this);
        if (answer.isEmpty()) {
            platform::ui::messageBox(QStringLiteral("You can not rename the folder/file to empty string"), Buttons::Ok,
                                     Icon::Critical);
            return FtpResult();
        }
        const FtpResult renamed = xFtp.RenameItem(row->name, answer);
        if (!renamed.ok())
            DisplayMessage(QStringLiteral("Error renaming remote file: ") + renamed.description);
        RefreshRemoteList();
        StatusBarInfo(renamed.ok() ? QStringLiteral("Remote file renamed.") : QStringLiteral("Remote file not renamed."));
        return FtpResult();
    });
}

void frmMain::CreateRemoteFolderPrompt()
{
    // The name is passed to MakeFolder as typed, and the list is refreshed after success and after
    // failure.
    runCommand({.hourglass = false}, [this] {
        const QString answer = InputDialog(QStringLiteral("Enter the name of the folder you want to create."),
                                           QStringLiteral("FTP Client"), {}, this);
        const FtpResult made = xFtp.MakeFolder(answer);
        if (!made.ok())
            DisplayMessage(QStringLiteral("Error creating remote folder: ") + made.description);
        StatusBarInfo(made.ok() ? QStringLiteral("Remote folder created.") : QStringLiteral("Remote folder not created."));
        RefreshRemoteList();
        return FtpResult();
    });
}

void frmMain::MoveSelectedRemoteItems()
{
    if (xFtp.EngineState() != engineIdle)
        return;
    const auto first = lstRemoteFileList->actedOnRow();
    if (!first)
        return;
    // The confirmation names only the acted-on row, but every selected row is then asked for its
    // own destination, and an empty answer skips that row. Exactly one slash joins destination and
    // name: 'in' or 'in/' with 'a.txt' both give 'in/a.txt'. The status reports a move only if at
    // least one rename succeeded and none failed, so skipping every row reports not moved.
    runCommand({.hourglass = false}, [&] {
        if (!Confirmed(QStringLiteral("Move remote files / folders") + u' ' + first->name + u'?'))
            return FtpResult();
        int moved = 0;
        bool failed = false;
        for (const FileRow& row : lstRemoteFileList->selectedFileRows()) {
            const QString folder = InputDialog(QStringLiteral("Move") + u' ' + row.name + QStringLiteral(" to : "),
                                               QStringLiteral("Telvoc"), {}, this);
            if (folder.isEmpty())
                continue;
            const FtpResult result = xFtp.RenameItem(row.name, (folder.endsWith(u'/') ? folder : folder + u'/') + row.name);
            if (result.ok())
                ++moved;
            else
                DisplayMessage(QStringLiteral("Error moving remote file: ") + result.description);
            failed = failed || !result.ok();
        }
        RefreshRemoteList();
        StatusBarInfo(moved > 0 && !failed ? QStringLiteral("Remote file(s) moved.")
                                           : QStringLiteral("Remote file(s) not moved."));
        return FtpResult();
    });
}

void frmMain::mnuRemoteAllFiles_Click()
{
    // Lists the whole folder again, which drops any type mask set through
    // mnuRemoteDefineTypes_Click.
    runCommand({.abortable = true}, [this] {
        ClearRemoteList();
        ListFilesOnServer();
        return FtpResult();
    });
}

void frmMain::mnuRemoteDefineTypes_Click()
{
    runCommand({.abortable = true}, [this] {
        const QString mask = InputDialog(QStringLiteral("Please enter the type ex: *.gif"),
                                         QStringLiteral("Define Type For Remote Server Directory Listing"),
                                         QStringLiteral("*.*"), this);
        // An empty mask ends the command before the list is cleared, so the current rows stay.
        if (mask.isEmpty()) {
            platform::ui::messageBox(QStringLiteral("No command entered,quiting"), Buttons::Ok, Icon::Information);
            return FtpResult();
        }
        ClearRemoteList();
        ListDefinedFilesOnServer(mask);
        return FtpResult();
    });
}
