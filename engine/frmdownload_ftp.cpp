// The download window's FTP side: control connection, data connection and the login that
// ties them together (engine/ftplogin.h).

#include "engine/frmdownload.h"

#include "engine/ftplogin.h"
#include "platform/ui/prompter.h"
#include "platform/ui/skinlabel.h"
#include "shared/language.h"
#include "shared/modsettings.h"
#include "shared/utilities.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <chrono>

using platform::net::EventSocket;
using platform::net::PendingConnection;

namespace {

// A server that keeps closing the control connection is asked again after a pause, and given
// up after a few closes that brought no data.
constexpr std::chrono::milliseconds reconnectDelay{1000};
constexpr int maxClosesWithoutProgress = 5;

} // namespace

// What the login asks of the window.
class FtpWindowHost final : public engine::FtpLoginHost {
public:
    explicit FtpWindowHost(frmDownload& window) : w(window) {}

    void sendCommand(const QByteArray& line) override { w.wsHTTP[0]->send(line); }
    void setStatus(const QString& text) override { w.lblStatus->setText(text); }
    void setRowStatus(const QString& text) override
    {
        if (w.lstItem)
            w.lstItem->setCell(5, text);
    }
    void setResumeText(const QString& text) override { w.lblResume->setText(text); }
    void showSize(qint64 size) override
    {
        w.intFileSize = size;
        w.lblFileSize->setText(FormatSize(double(size)));
        if (w.lstItem)
            w.lstItem->setCell(3, w.lblFileSize->text());
    }
    void armCountdown() override { w.armCountdown(); }
    void stopCountdown() override
    {
        w.tmrTimeOut.stop();
        w.lblTimer->hide();
    }
    void loginStarted() override { w.cmdStop->setEnabled(true); }
    void loggedIn() override { w.showURL(w.strURL); }
    void setPauseEnabled(bool enabled) override { w.cmdPause->setEnabled(enabled); }
    QHostAddress controlLocalAddress() override { return w.wsHTTP[0]->localAddress(); }
    bool listenForData(quint16 port) override
    {
        w.abortFtpData();
        return w.wsFTPListen.listen(port, w.wsHTTP[0]->localAddress());
    }
    void connectData(quint16 port) override
    {
        w.abortFtpData();
        w.wsFTPData[0]->connectToHost(w.wsHTTP[0]->peerAddress().toString(), port);
    }
    void refusePassive(const QString& message) override
    {
        platform::ui::messageBox(message, platform::ui::Buttons::Ok, platform::ui::Icon::None, {}, 0, &w);
        w.wsHTTP[0]->close();
    }
    bool openTarget() override
    {
        // Until the opening reply names the size, nothing it sends is cut off.
        w.dl.lngSegStart[1] = engine::FtpLogin::unknownSize;
        return w.openTargetFile();
    }
    void startTransfer() override
    {
        w.ArrangeSegmentBars(1);
        w.dl.run.planned = true;
        w.tmrUpdate.start();
        w.tmrUpdate2.start();
    }
    void fileNotFound() override
    {
        QApplication::beep();
        w.cmdStop->setText(w.strCapClose);
        w.cmdStop->setEnabled(true);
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
    void resumeTransfer() override
    {
        w.cmdPause_Click();
        w.cmdPause_Click();
    }

private:
    frmDownload& w;
};

void frmDownload::wireFtpHandlers()
{
    ftpHost_ = std::make_unique<FtpWindowHost>(*this);
    ftpLogin_ = std::make_unique<engine::FtpLogin>(dl, *ftpHost_);
    EventSocket* control = wsHTTP[0].get();
    connect(control, &EventSocket::dataArrived, this, [this] { ftpControl_DataArrival(0); });
    connect(control, &EventSocket::peerClosed, this, [this] { ftpControl_Close(0); });
    connect(control, &EventSocket::errorOccurred, this,
        [this](int number, const QString& description) { ftpControl_Error(0, number, description); });
    EventSocket* data = wsFTPData[0].get();
    connect(data, &EventSocket::connected, this, [this] { wsFTPData_Connect(0); });
    connect(data, &EventSocket::dataArrived, this, [this] { wsFTPData_DataArrival(0); });
    connect(data, &EventSocket::peerClosed, this, [this] { wsFTPData_Close(0); });
    connect(data, &EventSocket::errorOccurred, this,
        [this](int number, const QString& description) { wsFTPData_Error(0, number, description); });
    connect(&wsFTPListen, &platform::net::ListeningSocket::connectionRequested, this,
        [this](PendingConnection* request) { wsFTPData_ConnectionRequest(0, request); });
}

void frmDownload::ConnectFTPControl()
{
    // Whatever the old login still had open must not write into the file of the new one.
    abortFtpData();
    ftpLogin_->begin({strUserName, strPassword, strFilePath});
    dl.ftp.receivedAtConnect = GetReceivedBytes();
    dl.ftp.reconnectTicket = 0;
    wsHTTP[0]->close();
    wsHTTP[0]->connectToHost(strServer, quint16(intPort));
    // A server that accepts and says nothing is caught like one that stops later.
    armCountdown();
}

void frmDownload::abortFtpData()
{
    for (auto& socket : wsFTPData)
        if (socket)
            socket->close();
    wsFTPListen.close();
}

void frmDownload::ftpControl_DataArrival(int Index)
{
    if (!FTPMODE)
        return;
    const QByteArray chunk = wsHTTP[Index]->readAll();
    if (chunk.isEmpty())
        return;
    ftpLogin_->received(chunk);
    RefreshAll(this);
}

void frmDownload::ftpControl_Close(int Index)
{
    if (!FTPMODE)
        return;
    wsHTTP[Index]->close();
    if (dl.run.failed || dl.run.completed || dl.intFTPState == 550 || ftpLogin_->loginRefused()
        || isPaused() || isFileDownloaded())
        return;
    if (GetReceivedBytes() > dl.ftp.receivedAtConnect)
        dl.ftp.closesWithoutProgress = 0;
    else if (++dl.ftp.closesWithoutProgress >= maxClosesWithoutProgress) {
        failDownload(QStringLiteral("The server keeps closing the connection"));
        return;
    }
    const quint64 ticket = ++nextTicket_;
    dl.ftp.reconnectTicket = ticket;
    QTimer::singleShot(reconnectDelay, this, [this, ticket] {
        const bool ended = !isLoaded() || isPaused() || cmdStop->text() == strCapClose;
        if (dl.ftp.reconnectTicket == ticket && FTPMODE && !ended && !dl.run.failed && !dl.run.completed)
            ConnectFTPControl();
    });
}

void frmDownload::ftpControl_Error(int Index, int number, const QString& description)
{
    if (!FTPMODE)
        return;
    wsHTTP[Index]->close();
    platform::ui::messageBox(SetCaptionfromINI(QStringLiteral("11033"), QStringLiteral("Error was occurred."))
            + QStringLiteral("\r\n") + SetCaptionfromINI(QStringLiteral("11034"), QString())
            + QString::number(number) + QStringLiteral("\r\n") + description,
        platform::ui::Buttons::Ok, platform::ui::Icon::Warning,
        SetCaptionfromINI(QStringLiteral("11035"), QStringLiteral("Error")), 0, this);
}

void frmDownload::wsFTPData_ConnectionRequest(int Index, PendingConnection* request)
{
    // Only the server we log in to may deliver the file; anyone else could slip in data.
    if (request->peerAddress() != wsHTTP[0]->peerAddress()) {
        request->reject();
        return;
    }
    wsFTPListen.close();
    if (wsFTPData[Index]->accept(*request))
        ftpLogin_->dataOpened();
}

void frmDownload::wsFTPData_Connect(int)
{
    ftpLogin_->dataOpened();
}

void frmDownload::wsFTPData_DataArrival(int Index)
{
    char* buffer = readBuffer();
    const qint64 count = wsFTPData[Index]->read(buffer, EventSocket::readChunkSize);
    // Nothing is written through a file that a stop, failure or completion has closed.
    if (count <= 0 || !dl.intFileNum[Index] || dl.run.failed || dl.run.completed)
        return;
    writeSegment(Index, buffer, count);
}

void frmDownload::wsFTPData_Close(int Index)
{
    wsFTPData[Index]->close();
    ftpLogin_->dataEnded();
}

void frmDownload::wsFTPData_Error(int Index, int, const QString& description)
{
    wsFTPData[Index]->close();
    platform::ui::messageBox(
        SetCaptionfromINI(QStringLiteral("11032"), QStringLiteral("FTP Downloading error:")) + description,
        platform::ui::Buttons::Ok, platform::ui::Icon::None, {}, 0, this);
    ftpLogin_->dataEnded();
}
