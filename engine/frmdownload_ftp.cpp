// The download window's FTP side: control connection, data connection and the login that
// ties them together (engine/ftplogin.h).

#include "engine/frmdownload.h"

#include "engine/failurebox.h"
#include "engine/ftpwire.h"
#include "engine/ftplogin.h"
#include "engine/segmentfile.h"
#include "platform/ui/prompter.h"
#include "platform/ui/skinlabel.h"
#include "shared/language.h"
#include "shared/modsettings.h"
#include "shared/utilities.h"

#include <QApplication>
#include <QPushButton>

using platform::net::EventSocket;
using platform::net::PendingConnection;

// What the login asks of the window.
class FtpWindowHost final : public engine::FtpLoginHost {
public:
    explicit FtpWindowHost(frmDownload& window) : w(window) {}

    void sendCommand(const QByteArray& line) override { w.wsFTPControl.send(line); }
    void setStatus(const QString& text) override { w.lblStatus->setText(text); }
    void setRowStatus(const QString& text) override { w.setRowCell(5, text); }
    void setResumeText(const QString& text) override { w.lblResume->setText(text); }
    void showSize(qint64 size) override
    {
        w.intFileSize = size;
        w.lblFileSize->setText(FormatSize(double(size)));
        w.setRowCell(3, w.lblFileSize->text());
    }
    void armCountdown() override { w.armCountdown(); }
    void stopCountdown() override { w.stopCountdown(); }
    void loginStarted() override
    {
        w.setPhase(frmDownload::DownloadPhase::Probing);
        // A restarted download's countdown runs on through the new login, which gets its own time.
        if (w.tmrTimeOut.isActive())
            w.armCountdown();
    }
    void loggedIn() override { w.showURL(w.strURL); }
    void setPauseEnabled(bool enabled) override
    {
        w.pauseHeld_ = !enabled;
        w.showPhase();
    }
    QHostAddress controlLocalAddress() override { return w.wsFTPControl.localAddress(); }
    bool listenForData(quint16 port) override
    {
        w.abortFtpData();
        return w.wsFTPListen.listen(port, w.wsFTPControl.localAddress());
    }
    void connectData(quint16 port) override
    {
        w.abortFtpData();
        w.wsFTPData[0]->connectToHost(w.wsFTPControl.peerAddress().toString(), port);
    }
    void refusePassive(const QString& message) override
    {
        platform::ui::messageBox(message, platform::ui::Buttons::Ok, platform::ui::Icon::None, {}, 0, &w);
        w.wsFTPControl.close();
    }
    bool openTarget() override
    {
        // Until the opening reply names the size, nothing it sends is cut off.
        w.dl.lngSegStart[1] = engine::FtpLogin::unknownSize;
        QString error;
        if (engine::openSegmentFiles(w.dl, w.strSaveTo, &error))
            return true;
        w.failDownload(engine::cannotOpenText(error));
        return false;
    }
    void startTransfer() override
    {
        w.ArrangeSegmentBars(1);
        w.startProgress();
    }
    void fileNotFound() override
    {
        QApplication::beep();
        w.failDownload(SetCaptionfromINI(QStringLiteral("11042"), QStringLiteral("File Not Found")));
    }
    void armStallTimer() override
    {
        w.tmrReconnect.setIntervalUnit(ExtraTimer::Seconds);
        w.tmrReconnect.setInterval(TimeNoResume);
        if (StopResume)
            w.tmrReconnect.setEnabled(true);
    }
    qint64 receivedBytes() override { return w.GetReceivedBytes(); }
    void completeTransfer() override { w.CompleteDownload(); }
    void resumeTransfer() override { w.reconnectFtp(); }

private:
    frmDownload& w;
};

void frmDownload::wireFtpHandlers()
{
    ftpHost_ = std::make_unique<FtpWindowHost>(*this);
    ftpLogin_ = std::make_unique<engine::FtpLogin>(dl, *ftpHost_);
    connect(&wsFTPControl, &EventSocket::dataArrived, this, &frmDownload::ftpControl_DataArrival);
    connect(&wsFTPControl, &EventSocket::peerClosed, this, &frmDownload::ftpControl_Close);
    connect(&wsFTPControl, &EventSocket::errorOccurred, this, &frmDownload::ftpControl_Error);
    EventSocket* data = wsFTPData[0].get();
    data->setReadBufferSize(EventSocket::drainedReadBufferSize);
    connect(data, &EventSocket::connected, this, [this] { ftpLogin_->dataOpened(); });
    connect(data, &EventSocket::dataArrived, this, [this] { wsFTPData_DataArrival(0); });
    connect(data, &EventSocket::peerClosed, this, [this] { wsFTPData_Close(0); });
    connect(data, &EventSocket::errorOccurred, this,
        [this](int, const QString& description) { wsFTPData_Error(0, description); });
    connect(&wsFTPListen, &platform::net::ListeningSocket::connectionRequested, this,
        [this](PendingConnection* request) { wsFTPData_ConnectionRequest(0, request); });
}

void frmDownload::ConnectFTPControl()
{
    // Whatever the old login still had open must not write into the file of the new one.
    abortFtpData();
    pauseHeld_ = false;
    ftpLogin_->begin({strUserName, strPassword, strFilePath});
    ftpReconnect_.connected(GetReceivedBytes());
    setPhase(DownloadPhase::Connecting);
    wsFTPControl.connectToHost(strServer, quint16(intPort));
}

void frmDownload::reconnectFtp()
{
    CloseConnections();
    dl.intFTPState = 0;
    dl.blnPortSent = false;
    dl.blnPasvDone = false;
    const engine::FtpRestart back = engine::ftpRollBack(dl.lngSegPos[0], Rollback);
    dl.lngSegStart[0] = back.start;
    dl.lngSegPos[0] = back.position;
    dl.blnKeepPositions = true;
    ConnectFTPControl();
}

void frmDownload::abortFtpData()
{
    for (auto& socket : wsFTPData)
        if (socket)
            socket->close();
    wsFTPListen.close();
}

void frmDownload::ftpControl_DataArrival()
{
    const QByteArray chunk = wsFTPControl.readAll();
    if (chunk.isEmpty())
        return;
    ftpLogin_->received(chunk);
    RefreshAll(this);
}

void frmDownload::ftpControl_Close()
{
    wsFTPControl.close();
    if (!engine::isUnderWay(phase_) || ftpLogin_->loginRefused() || isFileDownloaded())
        return;
    if (!ftpReconnect_.closed(GetReceivedBytes(), [this] { ConnectFTPControl(); }))
        failDownload(QStringLiteral("The server keeps closing the connection"));
}

// A server that refuses the connection or cannot be reached: told once, the status says it, and
// only a countdown that runs (a login got as far as 230 before) tries again.
void frmDownload::ftpControl_Error(int number, const QString& description)
{
    wsFTPControl.close();
    engine::showErrorOccurred(dl, this, engine::socketErrorDetail(number, description));
    if (tmrTimeOut.isActive()) {
        lblStatus->setText(description);
        setRowCell(5, description);
        return;
    }
    failDownload(description);
}

void frmDownload::wsFTPData_ConnectionRequest(int Index, PendingConnection* request)
{
    // Only the server we log in to may deliver the file; anyone else could slip in data.
    if (request->peerAddress() != wsFTPControl.peerAddress()) {
        request->reject();
        return;
    }
    wsFTPListen.close();
    if (wsFTPData[Index]->accept(*request))
        ftpLogin_->dataOpened();
}

void frmDownload::wsFTPData_DataArrival(int Index)
{
    if (ftpBuffer_.size() != EventSocket::readChunkSize)
        ftpBuffer_.resize(EventSocket::readChunkSize);
    const qint64 count = wsFTPData[Index]->read(ftpBuffer_.data(), EventSocket::readChunkSize);
    // Nothing is written through a file that a stop, failure or completion has closed.
    const bool receiving = phase_ == DownloadPhase::Probing || phase_ == DownloadPhase::Transferring;
    if (!dl.intFileNum[Index] || !receiving)
        return;
    engine::SegmentWrite write = engine::writeSegmentBytes(dl, Index, ftpBuffer_.constData(), count);
    if (!write.failed()) {
        const engine::SegmentWrite drained = engine::drainSegmentBytes(dl, Index, *wsFTPData[Index], ftpDrain_);
        write.written += drained.written;
        write.error = drained.error;
    }
    if (write.failed()) {
        failDownload(engine::cannotWriteText(write.error));
        return;
    }
    if (write.written > 0)
        Update(Index);
}

void frmDownload::wsFTPData_Close(int Index)
{
    wsFTPData[Index]->close();
    ftpLogin_->dataEnded();
}

void frmDownload::wsFTPData_Error(int Index, const QString& description)
{
    wsFTPData[Index]->close();
    engine::tellFailureOnce(dl, this,
        SetCaptionfromINI(QStringLiteral("11032"), QStringLiteral("FTP Downloading error:")) + description,
        platform::ui::Icon::None);
    ftpLogin_->dataEnded();
}
