// The download window's FTP side: control connection, data connection and the login that
// ties them together (engine/ftplogin.h).

#include "engine/frmdownload.h"

#include "engine/failurebox.h"
#include "engine/ftplogin.h"
#include "engine/resumestate.h"
#include "engine/segmentfile.h"
#include "platform/ui/prompter.h"
#include "platform/ui/skinlabel.h"
#include "shared/language.h"
#include "shared/modsettings.h"
#include "shared/utilities.h"

#include <QApplication>
#include <QFileInfo>
#include <QPushButton>

using platform::net::EventSocket;
using platform::net::PendingConnection;

namespace {

constexpr qint32 resumeAction = -1;

} // namespace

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
        // The login gets its own time, counted from the greeting.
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
        w.ftpDataWatch_.start();
    }
    void fileNotFound() override
    {
        QApplication::beep();
        w.failDownload(SetCaptionfromINI(QStringLiteral("11042"), QStringLiteral("File Not Found")));
    }
    void loginRefused(const QString& status) override { w.failDownload(status); }
    void armStallTimer() override { w.armStallTimer(TimeNoResume); }
    qint64 receivedBytes() override { return w.GetReceivedBytes(); }
    void completeTransfer() override { w.CompleteDownload(); }
    void loginLost(const QString& status) override { w.ftpLoginLost(status, w.GetReceivedBytes()); }
    void startOver() override
    {
        w.ftpReconnect_.reset();
        w.ftpLoginLost({}, 0);
    }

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
    ftpDataWatch_.onStalled([this](engine::TransferWatch::Verdict verdict, qint64 windowBytes) {
        // What a trickle brought is no progress: a server that only trickles is given up.
        const qint64 received = GetReceivedBytes();
        ftpLoginLost(engine::stalledText(verdict),
            verdict == engine::TransferWatch::Verdict::TooSlow ? received - windowBytes : received);
    });
}

void frmDownload::startFtp()
{
    dl.lngSegPos[0] = 1;
    if (dl.intExistAction == resumeAction && FileLenOk(strSaveTo)) {
        // A file that holds the holes of a segmented download is no prefix of the remote file.
        const engine::StoredResumeState stored = engine::loadResumeState(strSaveTo);
        if (stored.present && !(stored.state && stored.state->segmentCount == 0)) {
            if (!deleteTarget())
                return;
        } else {
            // The login moves back by the rollback before it asks for the rest.
            const qint64 length = QFileInfo(strSaveTo).size();
            dl.lngSegStart[0] = stored.state ? std::min(stored.state->positions[0] - 1, length) : length;
            dl.lngSegPos[0] = dl.lngSegStart[0] + 1;
            dl.blnKeepPositions = true;
        }
    }
    dl.blnStarted = true;
    ConnectFTPControl();
    setRowCell(1, strSaveTo);
}

void frmDownload::ConnectFTPControl()
{
    // Whatever the old login still had open must not write into the file of the new one.
    abortFtpData();
    pauseHeld_ = false;
    ftpLogin_->begin({strUserName, strPassword, strFilePath});
    ftpReconnect_.connected(GetReceivedBytes());
    setPhase(DownloadPhase::Connecting);
    // A server that never greets is timed as one that stops later.
    armCountdown();
    wsFTPControl.connectToHost(strServer, quint16(intPort));
}

void frmDownload::reconnectFtp()
{
    CloseConnections();
    dl.intFTPState = 0;
    dl.blnPortSent = false;
    dl.blnPasvDone = false;
    // The new login moves back by the rollback, once, before it asks for the rest.
    dl.blnKeepPositions = true;
    ConnectFTPControl();
}

void frmDownload::ftpLoginLost(const QString& status, qint64 progress)
{
    wsFTPControl.close();
    abortFtpData();
    if (!status.isEmpty()) {
        lblStatus->setText(status);
        setRowCell(5, status);
    }
    if (!ftpReconnect_.closed(progress, [this] { reconnectFtp(); }))
        failDownload(status.isEmpty() ? QStringLiteral("The server keeps closing the connection") : status);
}

void frmDownload::abortFtpData()
{
    ftpDataWatch_.stop();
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
    if (!engine::isUnderWay(phase_) || isFileDownloaded())
        return;
    ftpLoginLost({}, GetReceivedBytes());
}

// A server that refuses the connection or cannot be reached: told once, the status says it, and
// it is asked again as a dropped connection is.
void frmDownload::ftpControl_Error(int number, const QString& description)
{
    wsFTPControl.close();
    if (!engine::isUnderWay(phase_))
        return;
    engine::showErrorOccurred(dl, this, engine::socketErrorDetail(number, description));
    ftpLoginLost(description, GetReceivedBytes());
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
    ftpDataWatch_.arrived(count);
    // Nothing is written through a file that a stop, failure or completion has closed.
    const bool receiving = phase_ == DownloadPhase::Probing || phase_ == DownloadPhase::Transferring;
    if (!dl.intFileNum[Index] || !receiving)
        return;
    engine::SegmentWrite write = engine::writeSegmentBytes(dl, Index, ftpBuffer_.constData(), count);
    if (!write.failed()) {
        const engine::SegmentWrite drained = engine::drainSegmentBytes(dl, Index, *wsFTPData[Index], ftpDrain_);
        ftpDataWatch_.arrived(drained.written);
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
