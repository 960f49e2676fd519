// Transfers between the panes (the batches run by TransferBatch), the automatic transfer type,
// the file-exists question, progress, abort and the engine's transfer events.

#include "ftpclient/confirm.h"
#include "ftpclient/filelistview.h"
#include "ftpclient/frmexist.h"
#include "ftpclient/frmmain.h"
#include "ftpclient/ftpglobals.h"
#include "ftpclient/transferbatch.h"
#include "ftpclient/transferrules.h"
#include "platform/ui/moviepanel.h"
#include "platform/ui/prompter.h"

#include <QProgressBar>
#include <QPushButton>

using namespace platform::ftpengine;

std::optional<QStringList> frmMain::autoTypesChosen() const
{
    // The batch gets the extension list only in auto mode; otherwise it gets nullopt and no list.
    return m_bAutoMode ? std::optional<QStringList>(AutoTypes) : std::nullopt;
}

void frmMain::UploadSelectedItems()
{
    runCommand({.abortable = true,
                .done = QStringLiteral("Upload complete"),
                .abortedLog = QStringLiteral("Upload successfully aborted."),
                .abortedStatus = QStringLiteral("Upload aborted."),
                .errorLog = QStringLiteral("Error while uploading file(s). Description: "),
                .errorStatus = QStringLiteral("Error while uploading file(s)."),
                .resetProgress = true,
                .refresh = CommandFrame::RemotePane},
               [this] {
                   // checkAll is cleared before every upload batch; existDialog hands it to
                   // frmExist when it first builds that dialog.
                   checkAll = false;
                   return TransferBatch(xFtp, *this, autoTypesChosen())
                       .upload(m_sCurrentLocalFolder, lstLocalFileList->selectedFileRows());
               });
}

void frmMain::DownloadSelectedItems()
{
    runCommand({.abortable = true,
                .done = QStringLiteral("File download(s) complete."),
                .abortedLog = QStringLiteral("Download successfully aborted."),
                .abortedStatus = QStringLiteral("Download aborted."),
                .errorLog = QStringLiteral("Error while downloading file(s). Description: "),
                .errorStatus = QStringLiteral("Error downloading file(s)."),
                .resetProgress = true,
                .refresh = CommandFrame::LocalPane},
               [this] {
                   // Takes the remote pane's selection into m_sCurrentLocalFolder; the frame
                   // relists the local pane afterwards.
                   return TransferBatch(xFtp, *this, autoTypesChosen())
                       .download(m_sCurrentLocalFolder, lstRemoteFileList->selectedFileRows());
               });
}

// Started by Abort. On each tick it waits until no command runs and the engine is not busy, then
// stops itself and relists the remote pane, but only when the engine is idle.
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
    // Only sets the request; the engine stops by itself, and the timer relists the pane once it
    // has.
    xFtp.setAbortRequest(true);
    StatusBarInfo(QStringLiteral("Aborting current operaion."));
    tmrRefresh.start();
}

void frmMain::ResetProgress()
{
    prgStatus->setValue(0);
    // The movie panel's progress scale is set from the bar's value, so both show the same figure.
    Flash->SetVariable(QStringLiteral("_root.Progress_mc._xscale"), QString::number(prgStatus->value()));
}

frmExist* frmMain::existDialog()
{
    // Built once on first use and reused afterwards; as a child of this window it is deleted along
    // with it.
    if (!m_exist)
        m_exist = new frmExist(*Skin1, checkAll, this);
    return m_exist;
}

// Ending, nothing is asked: each question takes the answer of its close box.
bool frmMain::askYesNo(const QString& question)
{
    return !ending() && Confirmed(question);
}

ExistAnswer frmMain::askFileExists(const QString& source, const QString& destination)
{
    // While ending, an empty ExistAnswer is returned without showing the dialog.
    if (ending())
        return {};
    return existDialog()->Ask(source, destination);
}

// --- Engine events of transfers ---

void frmMain::xFtp_TransferProgress(const QString& firstName, const QString&, qint64 totalBytes, qint64 bytesDone,
                                    int percent)
{
    StatusBarInfo(TransferProgressText(xFtp.EngineState(), firstName, totalBytes, bytesDone));
    // The second name is not used. The movie panel is set from the bar's value rather than from
    // percent, so the two stay in step.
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
    // An empty line means the skip is not reported.
    if (!line.isEmpty())
        DisplayMessage(line);
}

void frmMain::xFtp_LocalFileExists(const QString& name, int& answer)
{
    // 1 tells the engine to replace the file and 0 to keep it; while ending, the answer is always
    // 0.
    answer = !ending() && Confirmed(name + QStringLiteral(" already exits. Do you want to replace it?")) ? 1 : 0;
}

void frmMain::xFtp_OperationResult(std::uint32_t resultCode)
{
    // Only an aborted operation is announced, and never while the window is ending.
    if (resultCode == abortedError && !ending())
        platform::ui::messageBox(QStringLiteral("Operation Aported Succesfully"), platform::ui::Buttons::Ok);
}
