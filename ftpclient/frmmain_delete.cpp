// The remote "Delete" (walked by RemoteDelete) under a frozen copy of the remote list.

#include "ftpclient/confirm.h"
#include "ftpclient/filelistview.h"
#include "ftpclient/frmmain.h"
#include "ftpclient/remotedelete.h"

#include <QComboBox>

void frmMain::DeleteSelectedRemoteItems()
{
    runCommand({.abortable = true}, [this] {
        const bool yes = Confirmed(QStringLiteral("Are you sure you want to delete the selected remote items?"));
        CopyRemoteListToDelList();
        showDeleteCover(true);
        const QList<FileRow> rows = lstRemoteFileList->selectedFileRows();
        if (yes && !rows.isEmpty()) {
            RemoteDelete(xFtp, *this).deleteRows(rows);
            // Whatever is gone by now, the list shows the folder as it is (unless the program is
            // ending).
            if (!ending())
                RefreshRemoteList();
        }
        showDeleteCover(false);
        return FtpResult();
    });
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
    return RemoteDelete(xFtp, *this).DeleteRemoteFolderRec(Path);
}
