// The remote pane: the server's current folder in lstRemoteFileList and cboRemotePath.

#include "ftpclient/confirm.h"
#include "ftpclient/datetext.h"
#include "ftpclient/filelistview.h"
#include "ftpclient/frmmain.h"
#include "ftpclient/inputdialog.h"
#include "ftpclient/waitcursor.h"
#include "platform/ui/prompter.h"

#include <QComboBox>
#include <QMenu>
#include <QPushButton>

namespace {

using namespace platform::ftpengine;
using platform::ui::Buttons;
using platform::ui::Icon;


// The small icon and kind letter of a listing entry's kind.
struct RowKind {
    int icon;
    const char* letter;
};

std::optional<RowKind> rowKindOf(int kind)
{
    switch (kind) {
    case entryFile: return RowKind{1, "F"};
    case entryFolder: return RowKind{2, "D"};
    case entryLink: return RowKind{3, "E"};
    default: return std::nullopt;
    }
}

// The row the remote commands act on: the current one when it is selected, else the first
// selected row; -1 without a selection.
int selectedRow(const FileListView* list)
{
    const QList<int> rows = list->selectedRows();
    if (rows.isEmpty())
        return -1;
    const int current = list->currentRow();
    return rows.contains(current) ? current : rows.first();
}

} // namespace

void frmMain::xFtp_ListingEntry(const QList<FtpFolderItem>& entries)
{
    for (const FtpFolderItem& entry : entries) {
        const auto row = rowKindOf(entry.kind);
        if (!row)
            continue;
        lstRemoteFileList->addRow(entry.name, row->icon, QString::number(entry.size), GeneralDateText(entry.date),
                                  QString::fromLatin1(row->letter));
    }
}

void frmMain::ListFilesOnServer()
{
    listRemoteFolder();
}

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

QString frmMain::GetRemoteFolder()
{
    const QString folder = xFtp.ServerFolder();
    if (folder.isEmpty())
        DisplayMessage(QStringLiteral("Error while querying current remote folder. Description: ")
                       + QStringLiteral("Not connected to a server."));
    return folder;
}

bool frmMain::ChangeCurrentRemoteFolder(const QString& sNewRemotePath, bool bInteractive)
{
    const FtpResult changed = xFtp.ChangeFolder(sNewRemotePath);
    if (!changed.ok()) {
        if (bInteractive) {
            DisplayMessage(QStringLiteral("Error while attempting to change current remote folder to '") + sNewRemotePath
                           + QStringLiteral("'. Description: ") + changed.description);
            StatusBarInfo(QStringLiteral("Could not change current remote folder."));
        }
        return false;
    }
    const QString newPath = xFtp.ServerFolder();
    if (newPath.isEmpty()) {
        if (bInteractive) {
            DisplayMessage(QStringLiteral("Error obtaining new current remote folder while attempting to change current "
                                          "remote folder to '")
                           + sNewRemotePath + QStringLiteral("'. Description: Not connected to a server."));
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
    RefreshRemoteList();
    UpdateRemoteCommands();
}

void frmMain::UpdateRemoteCommands()
{
    const int count = CountSelectedItems(lstRemoteFileList);
    const bool selected = count > 0;
    const int icon = selected && count <= 1 ? lstRemoteFileList->smallIcon(selectedRow(lstRemoteFileList)) : 0;
    mnuRemoteDelete->setEnabled(selected && (count > 1 || icon == 1 || icon == 2));
    mnuRemoteRename->setEnabled(selected && count <= 1 && (icon == 1 || icon == 2));
    cmdReceive->setEnabled(count >= 1);
}

void frmMain::cboRemotePath_Click(const QString& folder)
{
    if (folder == GetRemoteFolder())
        return;
    if (ChangeCurrentRemoteFolder(folder, true)) {
        ClearRemoteList();
        ListFilesOnServer();
        UpdateRemoteCommands();
    }
}

void frmMain::cmdUpFtp_Click()
{
    const QString before = xFtp.ServerFolder();
    const FtpResult up = xFtp.GoToParentFolder();
    if (!up.ok()) {
        DisplayMessage(QStringLiteral("Error while attempting to change current remote folder to its parent folder. "
                                      "Description: ")
                       + up.description);
        StatusBarInfo(QStringLiteral("Could not change to remote folder's parent."));
        return;
    }
    const QString after = GetRemoteFolder();
    if (after == before) {
        StatusBarInfo(QStringLiteral("Remote path already at a root folder."));
        return;
    }
    if (!ChangeCurrentRemoteFolder(after, true))
        return;
    ClearRemoteList();
    ListFilesOnServer();
    UpdateRemoteCommands();
    StatusBarInfo(QStringLiteral("Remote path now up one folder."));
}

void frmMain::lstRemoteFileList_DblClick()
{
    if (xFtp.EngineState() != engineIdle)
        return;
    const int row = selectedRow(lstRemoteFileList);
    if (row < 0)
        return;
    const QString name = lstRemoteFileList->text(row);
    const int icon = lstRemoteFileList->smallIcon(row);
    if (icon == 1) {
        DownloadSelectedItems();
        return;
    }
    if (ChangeCurrentRemoteFolder(name, icon == 2)) {
        ClearRemoteList();
        ListFilesOnServer();
        UpdateRemoteCommands();
        StatusBarInfo(QStringLiteral("Changed current remote folder."));
    } else if (icon == 2) {
        StatusBarInfo(QStringLiteral("Unable to change current remote folder."));
    } else {
        // A link that is no folder is downloaded.
        DownloadSelectedItems();
    }
}

void frmMain::RenameSelectedRemoteFile()
{
    const int row = selectedRow(lstRemoteFileList);
    if (row < 0)
        return;
    const QString name = lstRemoteFileList->text(row);
    if (!Confirmed(QStringLiteral("Rename remote file ") + name + u'?')) {
        StatusBarInfo(QStringLiteral("Remote file not renamed."));
        return;
    }
    const QString answer = InputDialog(QStringLiteral("Rename remote file to : "), QStringLiteral("FTP Client"), {}, this);
    if (answer.isEmpty()) {
        platform::ui::messageBox(QStringLiteral("You can not rename the folder/file to empty string"), Buttons::Ok,
                                 Icon::Critical);
        return;
    }
    const FtpResult renamed = xFtp.RenameItem(name, answer);
    if (!renamed.ok()) {
        DisplayMessage(QStringLiteral("Error renaming remote file: ") + renamed.description);
        StatusBarInfo(QStringLiteral("Remote file not renamed."));
        RefreshRemoteList();
        return;
    }
    RefreshRemoteList();
    StatusBarInfo(QStringLiteral("Remote file renamed."));
}

void frmMain::CreateRemoteFolderPrompt()
{
    const QString answer = InputDialog(QStringLiteral("Enter the name of the folder you want to create."),
                                       QStringLiteral("FTP Client"), {}, this);
    const FtpResult made = xFtp.MakeFolder(answer);
    if (!made.ok()) {
        DisplayMessage(QStringLiteral("Error creating remote folder: ") + made.description);
        StatusBarInfo(QStringLiteral("Remote folder not created."));
        RefreshRemoteList();
        return;
    }
    StatusBarInfo(QStringLiteral("Remote folder created."));
    RefreshRemoteList();
}

void frmMain::MoveSelectedRemoteItems()
{
    if (xFtp.EngineState() != engineIdle)
        return;
    const QList<int> rows = lstRemoteFileList->selectedRows();
    const int first = selectedRow(lstRemoteFileList);
    if (first < 0)
        return;
    if (!Confirmed(QStringLiteral("Move remote files / folders") + u' ' + lstRemoteFileList->text(first) + u'?'))
        return;
    QStringList names;
    for (int row : rows)
        names << lstRemoteFileList->text(row);
    int moved = 0;
    bool failed = false;
    for (const QString& name : names) {
        const QString folder = InputDialog(QStringLiteral("Move") + u' ' + name + QStringLiteral(" to : "),
                                           QStringLiteral("Telvoc"), {}, this);
        if (folder.isEmpty())
            continue;
        const QString target = (folder.endsWith(u'/') ? folder : folder + u'/') + name;
        const FtpResult result = xFtp.RenameItem(name, target);
        if (result.ok()) {
            ++moved;
        } else {
            DisplayMessage(QStringLiteral("Error moving remote file: ") + result.description);
            failed = true;
        }
    }
    RefreshRemoteList();
    StatusBarInfo(moved > 0 && !failed ? QStringLiteral("Remote file(s) moved.")
                                       : QStringLiteral("Remote file(s) not moved."));
}

void frmMain::mnuRemoteAllFiles_Click()
{
    ClearRemoteList();
    SetAbortEnabled(true);
    ListFilesOnServer();
    SetAbortEnabled(false);
}

void frmMain::mnuRemoteDefineTypes_Click()
{
    WaitCursor wait;
    const QString mask = InputDialog(QStringLiteral("Please enter the type ex: *.gif"),
                                     QStringLiteral("Define Type For Remote Server Directory Listing"),
                                     QStringLiteral("*.*"), this);
    if (mask.isEmpty()) {
        platform::ui::messageBox(QStringLiteral("No command entered,quiting"), Buttons::Ok, Icon::Information);
        return;
    }
    ClearRemoteList();
    SetAbortEnabled(true);
    ListDefinedFilesOnServer(mask);
    SetAbortEnabled(false);
}
