// Pause and resume, the time-out countdown and the stall check; shared by HTTP and FTP.

#include "engine/frmdownload.h"

#include "platform/ui/skinlabel.h"
#include "shared/language.h"
#include "shared/modsettings.h"
#include "shared/utilities.h"

#include <QPushButton>

#include <algorithm>

bool frmDownload::isPaused() const
{
    return cmdPause->text() != strCapPause;
}

void frmDownload::cmdPause_Click()
{
    // Whoever presses it, the stall timer no longer owns this pause.
    dl.run.pausedByStall = false;
    const bool complete = dl.run.planned && isFileDownloaded();
    if (!complete && !dl.run.failed && !dl.run.completed) {
        if (isPaused())
            resumeDownload();
        else
            pauseDownload();
    }
    RefreshAll(this);
}

void frmDownload::resumeDownload()
{
    if (lstItem)
        lstItem->setCell(5, SetCaptionfromINI(QStringLiteral("11051"), QStringLiteral("Downloading")));
    cmdPause->setText(strCapPause);
    cmdPause->setEnabled(true);
    // A resume after a stop makes the window a running download again.
    cmdStop->setText(strCapStop);
    cmdStop->setEnabled(true);
    cmdOpen->hide();
    cmdGotoDir->hide();
    RefreshAll(this);

    if (FTPMODE) {
        dl.lngSegStart[0] = std::max<qint64>(dl.lngSegPos[0] - Rollback, 0);
        dl.lngSegPos[0] = dl.lngSegStart[0] + 1;
        dl.blnKeepPositions = true;
        ConnectFTPControl();
        return;
    }
    // Paused before the probe was answered: ask again.
    if (!dl.run.planned) {
        ConnectProbe();
        return;
    }
    // After a stop the file is closed; it is opened again as it is.
    if (!openTargetFile())
        return;
    for (int i = 0; i < engine::segmentsInPlan(dl.bytSegCount); ++i) {
        if (engine::segmentComplete(dl.lngSegStart, dl.lngSegPos, i))
            continue;
        dl.lngSegPos[i] = engine::rolledBackPosition(dl.lngSegPos[i], dl.lngSegStart[i], Rollback);
        dl.blnSegResume[i] = true;
        dl.http.links[i] = engine::HttpLink{};
        connectSegment(i);
    }
    tmrUpdate.start();
    tmrUpdate2.start();
}

void frmDownload::pauseDownload()
{
    cmdPause->setText(strCapResume);
    cmdStop->setEnabled(false);
    CloseConnections();
    for (engine::HttpLink& link : dl.http.links)
        link.reconnectTicket = 0;
    // A paused probe must not be retried by the countdown.
    tmrTimeOut.stop();
    lblTimer->hide();
    if (FTPMODE) {
        dl.intFTPState = 0;
        dl.blnPortSent = false;
        dl.blnPasvDone = false;
    }
    intTransferRate = 0;
    if (lstItem)
        lstItem->setCell(5, SetCaptionfromINI(QStringLiteral("11055"), QStringLiteral("Paused/Stopped")));
}

void frmDownload::tmrTimeOut_Timer()
{
    --dl.intTimeLeft;
    lblTimer->setText(QStringLiteral("Timeout: %1 sec.").arg(dl.intTimeLeft));
    if (dl.intTimeLeft >= 1)
        return;
    const QString timedOut = QStringLiteral("Connection has timed out.");
    lblStatus->setText(timedOut);
    if (lstItem)
        lstItem->setCell(5, timedOut);
    CloseConnections();
    dl.intTimeLeft = Timeout;
    if (Retry && dl.intRetryCount <= Retries) {
        ++dl.intRetryCount;
        StartDownload();
    } else {
        tmrTimeOut.stop();
    }
}

void frmDownload::tmrReconnect_Timer()
{
    const qint64 received = GetReceivedBytes();
    intRecievedBytes = received;
    if (dl.run.failed || dl.run.completed || cmdStop->text() == strCapClose)
        return;
    if (isPaused()) {
        // Only a pause of its own is undone; the user's pause stays.
        if (dl.run.pausedByStall)
            cmdPause_Click();
        return;
    }
    if (received == dl.lngLastSample) {
        cmdPause_Click();
        dl.run.pausedByStall = true;
    }
}
