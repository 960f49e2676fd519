// Where the download stands and what moves it: the phase setter, pause and resume, stop, the
// time-out countdown and the stall check; shared by HTTP and FTP.

#include "engine/frmdownload.h"

#include "engine/ftpdownload.h"
#include "engine/httpdownload.h"
#include "engine/segmentfile.h"
#include "platform/ui/prompter.h"
#include "platform/ui/skinlabel.h"
#include "shared/language.h"
#include "shared/modsettings.h"
#include "shared/utilities.h"

#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

using engine::DownloadPhase;

namespace {

// What the buttons show in a phase.
struct ButtonLook {
    bool pauseShowsResume;
    bool pauseEnabled;
    bool stopCloses;
    bool stopEnabled;
    bool fileButtons;   // Open and Go To Dir
};

ButtonLook lookOf(DownloadPhase phase)
{
    switch (phase) {
    case DownloadPhase::Asking:
        // Nothing runs to pause until the answer; Stop drops the download.
        return {false, false, false, true, false};
    case DownloadPhase::Paused:
        return {true, true, false, false, false};
    case DownloadPhase::Stopped:
        return {true, false, true, true, true};
    case DownloadPhase::Completed:
        return {false, false, true, true, true};
    case DownloadPhase::Failed:
        return {false, false, true, true, false};
    default:
        return {false, true, false, true, false};
    }
}

QString text(const char* id, const char* defaultText)
{
    return SetCaptionfromINI(QString::fromLatin1(id), QString::fromUtf8(defaultText));
}

} // namespace

void frmDownload::setPhase(DownloadPhase phase, const QString& status)
{
    if (phase != phase_)
        qCInfo(engine::downloadPhaseLog).noquote() << "download" << intAssignedIndex << engine::phaseName(phase_)
                                                   << "->" << engine::phaseName(phase) << status;
    phase_ = phase;
    if (!status.isEmpty()) {
        lblStatus->setText(status);
        setRowCell(engine::Column::Status, status);
    }
    showPhase();
}

void frmDownload::showPhase()
{
    const ButtonLook look = lookOf(phase_);
    cmdPause->setText(look.pauseShowsResume ? strCapResume : strCapPause);
    cmdPause->setEnabled(look.pauseEnabled && !pauseHeld_);
    cmdStop->setText(look.stopCloses ? strCapClose : strCapStop);
    cmdStop->setEnabled(look.stopEnabled);
    cmdOpen->setVisible(look.fileButtons);
    cmdGotoDir->setVisible(look.fileButtons);
}

void frmDownload::cmdPause_Click()
{
    if (phase_ == DownloadPhase::Paused)
        Resume();
    else
        Pause();
}

void frmDownload::Pause()
{
    // Whoever pauses, the stall timer no longer owns the pause.
    dl.pausedByStall = false;
    if (!engine::isUnderWay(phase_) || isFileDownloaded())
        return;
    pauseDownload();
    RefreshAll(this);
}

void frmDownload::Resume()
{
    dl.pausedByStall = false;
    if (phase_ != DownloadPhase::Paused || isFileDownloaded())
        return;
    resumeDownload();
    RefreshAll(this);
}

void frmDownload::pauseDownload()
{
    // The login that held Pause off is dropped; a resume logs in anew.
    pauseHeld_ = false;
    setPhase(DownloadPhase::Paused);
    CloseConnections();
    // A paused probe or login must not be retried by the countdown.
    stopCountdown();
    if (FTPMODE)
        ftp_->pause();
    intTransferRate = 0;
    setRowCell(engine::Column::Status, text("11055", "Paused/Stopped"));
}

void frmDownload::resumeDownload()
{
    setRowCell(engine::Column::Status, text("11051", "Downloading"));
    RefreshAll(this);
    if (FTPMODE)
        ftp_->resume();
    else
        http_->resume();
}

void frmDownload::cmdStop_Click()
{
    engine::frontEnd().setMovieVariable(QStringLiteral("_root.Connected"), QStringLiteral("0"));
    if (!engine::canStop(phase_) || isFileDownloaded()) {
        Unload();
        return;
    }
    if (dl.bytSegCount != 0) {
        const engine::RowHandle item = lstItem;
        const auto answer = platform::ui::messageBox(
            text("13021", "you will not be able to resume this file later(Segmented mode only), Stop?"),
            platform::ui::Buttons::YesNo, platform::ui::Icon::Question, {}, 0, this);
        if (answer != platform::ui::Answer::Yes)
            return;
        // While the question was open the download may have ended, or the window taken another.
        if (!engine::canStop(phase_) || lstItem != item)
            return;
    }
    StopDown();
    setRowCell(engine::Column::Status, text("11055", "Paused/Stopped"));
}

void frmDownload::StopDown()
{
    CloseConnections();
    if (dl.lngContentLength > 0)
        ProgressBar1->setValue(int(std::clamp<qint64>(intRecievedBytes * 100 / dl.lngContentLength, 0, 100)));
    closeFiles();
    if (FTPMODE)
        ftp_->dropUnwrittenTarget();
    intTransferRate = 0;
    stopCountdown();
    intRecievedBytes = GetReceivedBytes();
    lblRecievedSize->setText(FormatSize(double(intRecievedBytes)));
    lblTransferRate->setText(QStringLiteral("0 Bytes/Second"));
    lblTimeRemaining->setText(FormatTime(0));
    lblStatus->setText(text("11056", "Transfer Stopped"));
    setRowCell(engine::Column::Received, lblRecievedSize->text());
    setPhase(DownloadPhase::Stopped);
    RefreshAll(this);
}

void frmDownload::failDownload(const QString& status)
{
    if (!engine::holdsWindow(phase_))
        return;
    const bool beforeTransfer = !dl.planned;
    CloseConnections();
    stopCountdown();
    tmrReconnect.setEnabled(false);
    engine::closeSegmentFiles(dl);
    if (FTPMODE)
        ftp_->dropUnwrittenTarget();
    intTransferRate = 0;
    if (beforeTransfer)
        setRowCell(engine::Column::Percent, QStringLiteral("0 %"));
    setPhase(DownloadPhase::Failed, status);
    RefreshAll(this);
}

void frmDownload::armCountdown()
{
    dl.intTimeLeft = Timeout;
    tmrTimeOut.start();
    lblTimer->show();
}

void frmDownload::stopCountdown()
{
    tmrTimeOut.stop();
    lblTimer->hide();
}

void frmDownload::tmrTimeOut_Timer()
{
    // Only the setting up of connections is timed.
    if (phase_ != DownloadPhase::Connecting && phase_ != DownloadPhase::Probing)
        return;
    --dl.intTimeLeft;
    lblTimer->setText(QStringLiteral("Timeout: %1 sec.").arg(dl.intTimeLeft));
    if (dl.intTimeLeft < 1)
        timedOut();
}

void frmDownload::timedOut()
{
    // A server status that a retry may mend stays the status; else the time-out is.
    const QString status = dl.retryStatus.isEmpty() ? QStringLiteral("Connection has timed out.") : dl.retryStatus;
    lblStatus->setText(status);
    setRowCell(engine::Column::Status, status);
    CloseConnections();
    dl.intTimeLeft = Timeout;
    if (Retry && dl.intRetryCount <= Retries) {
        ++dl.intRetryCount;
        StartDownload();
        return;
    }
    failDownload(status);
}

void frmDownload::armStallTimer(qint16 seconds)
{
    tmrReconnect.setIntervalUnit(ExtraTimer::Seconds);
    tmrReconnect.setInterval(seconds);
    dl.stallSample = GetReceivedBytes();
    if (StopResume)
        tmrReconnect.setEnabled(true);
}

void frmDownload::tmrReconnect_Timer()
{
    const qint64 received = GetReceivedBytes();
    intRecievedBytes = received;
    // The check keeps its own sample: the rate tick's may be only a moment old.
    const bool nothingArrived = received == dl.stallSample;
    dl.stallSample = received;
    if (phase_ == DownloadPhase::Paused) {
        // Only a pause of its own is undone; the user's pause stays.
        if (dl.pausedByStall)
            Resume();
        return;
    }
    if (engine::isUnderWay(phase_) && nothingArrived) {
        Pause();
        dl.pausedByStall = isPaused();
    }
}
