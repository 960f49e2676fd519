// The local pane: one local folder in lstLocalFileList and cboLocalPath.

#include "ftpclient/confirm.h"
#include "ftpclient/clslocalpaths.h"
#include "ftpclient/filelistview.h"
#include "ftpclient/frmfindfiles.h"
#include "ftpclient/frmmain.h"
#include "ftpclient/frmproperties.h"
#include "ftpclient/inputdialog.h"
#include "ftpclient/localtrash.h"
#include "ftpclient/waitcursor.h"
#include "platform/ui/prompter.h"
#include "shared/utilities.h"

#include <QAction>

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QPushButton>
#include <QUrl>

namespace {

using platform::ftpengine::engineIdle;
using platform::ftpengine::engineNotConnected;
using platform::ui::Answer;
using platform::ui::Buttons;
using platform::ui::Icon;


} // namespace

// Called once for each entry a local scan finds. It only queues a row in pendingLocalRows_;
// showPendingLocalRows later appends the queue to the list view and sorts it in one pass.
void frmMain::m_xLocalPaths_UpdateLocalEntry(const QString& sname, const QDateTime& dtDate, qint64 lSize,
                                             qint16 nAttrib)
{
    // The attrUnreadable comparison comes before the bit test, so an entry with exactly that value
    // never counts as a folder, whatever bits the value holds.
    const bool folder = nAttrib != clsLocalPaths::attrUnreadable && (nAttrib & clsLocalPaths::attrFolder);
    // Folders get FileRow::noSize instead of lSize. A date that is not valid becomes
    // FileRow::noTime; any other date is stored as seconds since the epoch.
    pendingLocalRows_.push_back({sname, folder ? FileKind::Folder : FileKind::File, folder ? FileRow::noSize : lSize,
                                 dtDate.isValid() ? dtDate.toSecsSinceEpoch() : FileRow::noTime, {}});
}

// The queued rows are flushed before the path goes into the combo box, so rows found before this
// call are on screen by then.
void frmMain::m_xLocalPaths_AddToLocalPaths(const QString& sPathToAdd)
{
    showPendingLocalRows();
    AddPathToComboBox(sPathToAdd, cboLocalPath);
}

// Does nothing when the queue is empty, so no sort runs without new rows.
void frmMain::showPendingLocalRows()
{
    if (pendingLocalRows_.empty())
        return;
    // std::exchange hands the queued rows to appendRows and leaves pendingLocalRows_ empty in the
    // same step, so a later call cannot append the same rows a second time.
    lstLocalFileList->appendRows(std::exchange(pendingLocalRows_, {}));
    lstLocalFileList->sortRows();
}

// Clearing first drops the previous folder's rows from both the view and the queue. An empty mask
// asks for the whole folder; any other mask goes to the filtered retrieval together with the
// current folder.
void frmMain::listLocalFolder(const QString& mask)
{
    ClearLocalList();
    if (mask.isEmpty())
        m_xLocalPaths->RetrieveLocalFolderContents(m_sCurrentLocalFolder);
    else
        m_xLocalPaths->RetrieveDefinedLocalFolderContents(m_sCurrentLocalFolder, mask);
    // A scan that stopped half-way shows what it found.
    showPendingLocalRows();
}

// The drive text is added as a plain item, with no check here for an item that is already there.
void frmMain::m_xLocalPaths_LogicalDriveFound(const QString& sDriveToAdd)
{
    cboLocalPath->addItem(sDriveToAdd);
}

// Example: with m_sCurrentLocalFolder "/home/a/" and the argument "../b", filePath gives
// "/home/a/../b" and cleanPath gives "/home/b". An absolute argument is used as given.
bool frmMain::ChangeCurrentLocalFolder(const QString& sNewLocalPath)
{
    // Entry paths are the folder followed by a name, so the folder always ends with "/"; a
    // relative folder is taken from the current one.
    const QString path = AddBackslash(QDir::isAbsolutePath(sNewLocalPath)
                                          ? sNewLocalPath
                                          : QDir::cleanPath(QDir(m_sCurrentLocalFolder).filePath(sNewLocalPath)));
    // The folder is stored without checking that it exists. This method returns true on every
    // path.
    m_sCurrentLocalFolder = path;
    AddPathToComboBox(path, cboLocalPath);
    StatusBarInfo(QStringLiteral("Local folder changed to ") + path);
    return true;
}

// Both the queue and the view are cleared. Clearing only the view would let a later flush bring
// back rows from the folder that was listed before.
void frmMain::ClearLocalList()
{
    pendingLocalRows_.clear();
    lstLocalFileList->clear();
}

void frmMain::RefreshLocalList()
{
    // Uses listLocalFolder's default argument; a mask given earlier through Define Types is not
    // stored here.
    listLocalFolder();
}

void frmMain::mnuLocalRefresh_Click()
{
    RefreshLocalList();
    UpdateLocalCommands();
}

// Example: one selected folder gives count 1 and singleFile false, so Erase and Rename are off.
// Two selected rows of any kind turn Erase on, and Rename stays off. Send also needs the engine to
// be idle.
void frmMain::UpdateLocalCommands()
{
    const int count = CountSelectedItems(lstLocalFileList);
    const bool noSelection = count == 0;
    const bool singleFile = count == 1 && lstLocalFileList->actedOnRow()->kind == FileKind::File;
    mnuErase->setEnabled(!noSelection && (count > 1 || singleFile));
    mnuLocalRename->setEnabled(!noSelection && singleFile);
    mnuLocalCreateFolder->setEnabled(true);
    cmdSend->setEnabled(!noSelection && count > 0 && xFtp.EngineState() == engineIdle);
}

// Listing and command update run only after the change succeeds, in that order, so the menu states
// follow the new listing.
void frmMain::GoToLocalFolder(const QString& path)
{
    if (!ChangeCurrentLocalFolder(path))
        return;
    listLocalFolder();
    UpdateLocalCommands();
}

// Text that equals the current folder exactly does nothing. "/home/a" and "/home/a/" differ, so
// picking the first of these rescans.
void frmMain::cboLocalPath_Click(const QString& folder)
{
    if (folder != m_sCurrentLocalFolder)
        GoToLocalFolder(folder);
}

void frmMain::cmdUpLocal_Click()
{
    if (m_sCurrentLocalFolder == QLatin1String("/")) {
        StatusBarInfo(QStringLiteral("Local path already at root folder."));
        return;
    }
    // The search starts at size() - 2 to skip the trailing "/". Example: "/home/a/" has size 8;
    // the search from index 6 finds "/" at 5, and left(6) gives "/home/".
    const qsizetype cut = m_sCurrentLocalFolder.lastIndexOf(u'/', m_sCurrentLocalFolder.size() - 2);
    GoToLocalFolder(m_sCurrentLocalFolder.left(cut + 1));
}

// Plain concatenation, relying on the current folder ending with "/". Example: "/home/a/" and
// "x.txt" give "/home/a/x.txt".
QString frmMain::localPathOf(const FileRow& row) const
{
    return m_sCurrentLocalFolder + row.name;
}

void frmMain::lstLocalFileList_DblClick()
{
    const auto row = lstLocalFileList->actedOnRow();
    if (!row)
        return;
    // Any row that is not a File is treated as a folder to open; a "/" is appended to its path
    // before the change.
    if (row->kind != FileKind::File) {
        if (ChangeCurrentLocalFolder(localPathOf(*row) + u'/')) {
            listLocalFolder();
            UpdateLocalCommands();
            StatusBarInfo(QStringLiteral("Local folder changed."));
        } else {
            StatusBarInfo(QStringLiteral("Could not change local folder."));
        }
        return;
    }
    // Only the not-connected state is refused here; every other engine state goes on to the
    // confirmation.
    if (xFtp.EngineState() == engineNotConnected) {
        StatusBarInfo(QStringLiteral("Cannot upload file(s) when not connected."));
        return;
    }
    if (Confirmed(QStringLiteral("Upload file '") + row->name + QStringLiteral("'?")))
        UploadSelectedItems();
    else
        StatusBarInfo(QStringLiteral("File(s) not uploaded to FTP server."));
}

void frmMain::mnuOpenFile_Click()
{
    // Opens the file with the desktop's default handler through a file URL.
    if (const auto row = lstLocalFileList->actedOnRow())
        QDesktopServices::openUrl(QUrl::fromLocalFile(localPathOf(*row)));
}

void frmMain::mnuErase_Click()
{
    if (!Confirmed(QStringLiteral("Are you sure you want to delete the selected local file(s)?"))) {
        StatusBarInfo(QStringLiteral("Local file(s) not deleted."));
        return;
    }
    // Paths are collected before any file is deleted, so the loop below never reads the list while
    // files are disappearing from it.
    QStringList paths;
    for (const FileRow& row : lstLocalFileList->selectedFileRows())
        paths << localPathOf(row);
    bool deleted = true;
    for (const QString& path : paths)
        deleted = m_xLocalPaths->DeleteLocalFile(path) && deleted;
    RefreshLocalList();
    StatusBarInfo(deleted ? QStringLiteral("Local file(s) deleted.") : QStringLiteral("Local file(s) not deleted."));
}

void frmMain::mnuRecycle_Click()
{
    // The wait cursor lasts for the whole method, including the confirmation.
    WaitCursor wait;
    if (!Confirmed(QStringLiteral("do you want to send this files to recycle bin")))
        return;
    QStringList paths;
    for (const FileRow& row : lstLocalFileList->selectedFileRows())
        paths << localPathOf(row);
    for (const QString& path : paths) {
        // Each failure is logged with its text, and the loop goes on to the next path.
        if (const auto failure = SendToRecycleBin(path))
            DisplayMessage(QStringLiteral("Error no ") + *failure);
    }
    RefreshLocalList();
    UpdateLocalCommands();
}

void frmMain::mnuLocalRename_Click()
{
    const auto row = lstLocalFileList->actedOnRow();
    if (!row)
        return;
    const QString path = localPathOf(*row);
    if (!Confirmed(QStringLiteral("Rename local file ") + path + u'?')) {
        StatusBarInfo(QStringLiteral("Local file not renamed."));
        return;
    }
    // Renaming takes two steps: a confirmation, then the new name. An empty answer cancels the
    // rename.
    const QString answer = InputDialog(QStringLiteral("Enter the new name for ") + path, ApplicationTitle, {}, this);
    if (answer.isEmpty()) {
        StatusBarInfo(QStringLiteral("Local file not renamed."));
        return;
    }
    // The answer is joined to the current folder, so it is read as a name within that folder.
    const bool renamed = m_xLocalPaths->RenameLocalFile(path, m_sCurrentLocalFolder + answer);
    RefreshLocalList();
    StatusBarInfo(renamed ? QStringLiteral("Local file renamed.") : QStringLiteral("Local file not renamed."));
}

void frmMain::mnuLocalCreateFolder_Click()
{
    const QString answer = InputDialog(QStringLiteral("Enter the name of the local folder you wish to create."),
                                       ApplicationTitle, {}, this);
    if (answer.isEmpty())
        return;
    // The result of CreateLocalFolder is not checked; the list is refreshed either way.
    m_xLocalPaths->CreateLocalFolder(m_sCurrentLocalFolder + answer);
    RefreshLocalList();
}

void frmMain::mnuFindFiles_Click()
{
    // A single search window is kept in m_findFiles and is shown and raised again by later calls
    // while it exists; WA_DeleteOnClose frees it when it closes.
    if (!m_findFiles) {
        m_findFiles = new frmFindFiles(this);
        m_findFiles->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_findFiles->show();
    m_findFiles->raise();
    m_findFiles->activateWindow();
}

void frmMain::mnuProperties_Click()
{
    const auto row = lstLocalFileList->actedOnRow();
    if (!row) {
        platform::ui::messageBox(QStringLiteral("Properties of what, Please select an item?"), Buttons::Ok);
        return;
    }
    // Each call opens a new non-modal sheet that frees itself when closed, so several sheets can
    // be open at once.
    auto* sheet = new frmProperties(localPathOf(*row), this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->show();
}

void frmMain::mnuLocalAllFiles_Click()
{
    listLocalFolder();
}

void frmMain::mnuLocalDefineTypes_Click()
{
    WaitCursor wait;
    const QString mask = InputDialog(QStringLiteral("Please enter the type ex: *.gif"),
                                     QStringLiteral("Define Type For Local Server Directory Listing"),
                                     QStringLiteral("*.*"), this);
    // A cancelled or cleared input leaves the current listing as it is.
    if (mask.isEmpty()) {
        platform::ui::messageBox(QStringLiteral("No command entered, quiting"), Buttons::Ok, Icon::Information);
        return;
    }
    listLocalFolder(mask);
}

void frmMain::mnuEmptyRecycleBin_Click()
{
    WaitCursor wait;
    // Emptying the trash cannot be undone: it is always asked first.
    if (platform::ui::messageBox(QStringLiteral("Delete everything in the trash for good?"), Buttons::YesNo,
                                 Icon::Warning, ConfirmCaption, 1)
        != Answer::Yes)
        return;
    // The trash folders are those that TrashFolders derives from FolderRoots(); any failure text
    // is logged after "Error ".
    if (const auto failure = EmptyRecycleBin(TrashFolders(FolderRoots())))
        DisplayMessage(QStringLiteral("Error ") + *failure);
}
