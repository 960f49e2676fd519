// The download window's FTP side: it shows what engine::FtpDownload reports and tells the user
// what it asks to be told.

#include "engine/frmdownload.h"

#include "engine/failurebox.h"
#include "engine/ftpdownload.h"
#include "platform/ui/prompter.h"
#include "platform/ui/skinlabel.h"
#include "shared/language.h"
#include "shared/modsettings.h"
#include "shared/utilities.h"

#include <QApplication>

// Adapts engine::FtpDownload's callbacks to the window: each one sets the phase, writes a label or
// a row cell, or calls the window's own routine, reaching private members through friendship.
class FtpWindowHost final : public engine::FtpDownloadHost {
public:
    explicit FtpWindowHost(frmDownload& window) : w(window) {}

    void connecting() override
    {
        // A new connection clears any Pause hold left by an earlier login.
        w.pauseHeld_ = false;
        w.setPhase(frmDownload::DownloadPhase::Connecting);
        // A server that never greets is timed as one that stops later.
        w.armCountdown();
    }
    void loginStarted() override
    {
        w.setPhase(frmDownload::DownloadPhase::Probing);
        // The login gets its own time, counted from the greeting.
        w.armCountdown();
    }
    void loggedIn() override { w.showURL(w.strURL); }
    void repliesHandled() override { RefreshAll(&w); }
    void setStatus(const QString& text) override { w.lblStatus->setText(text); }
    void setRowStatus(const QString& text) override { w.setRowCell(engine::Column::Status, text); }
    void setResumeText(const QString& text) override { w.lblResume->setText(text); }
    void showSize(qint64 size) override
    {
        // intFileSize keeps the number; the row's Size cell copies the formatted label, so both
        // show the same text.
        w.intFileSize = size;
        w.lblFileSize->setText(FormatSize(double(size)));
        w.setRowCell(engine::Column::Size, w.lblFileSize->text());
    }
    void armCountdown() override { w.armCountdown(); }
    void stopCountdown() override { w.stopCountdown(); }
    void setPauseEnabled(bool enabled) override
    {
        // Disabling holds Pause off; showPhase rewrites the buttons, so the hold takes effect at
        // once.
        w.pauseHeld_ = !enabled;
        w.showPhase();
    }
    void armStallTimer() override { w.armStallTimer(TimeNoResume); }
    void refusePassive(const QString& message) override
    {
        platform::ui::messageBox(message, platform::ui::Buttons::Ok, platform::ui::Icon::None, {}, 0, &w);
    }
    void transferStarted() override
    {
        // An FTP transfer runs over one connection: one bar, with lblPer moved beside it, and then
        // the progress timers start.
        w.ArrangeSegmentBars(1);
        w.startProgress();
    }
    void written() override { w.Update(0); }
    void complete() override { w.CompleteDownload(); }
    void fileNotFound() override
    {
        QApplication::beep();
        w.failDownload(SetCaptionfromINI(QStringLiteral("11042"), QStringLiteral("File Not Found")));
    }
    void failed(const QString& status) override { w.failDownload(status); }
    // Closing the connections also stops the progress timers and closes the FTP file handle before
    // the next attempt.
    void reconnecting() override { w.CloseConnections(); }
    void connectionFailed(int number, const QString& description) override
    {
        engine::showErrorOccurred(w.dl, &w, engine::socketErrorDetail(number, description));
    }
    void dataConnectionFailed(const QString& description) override
    {
        engine::tellFailureOnce(w.dl, &w,
            SetCaptionfromINI(QStringLiteral("11032"), QStringLiteral("FTP Downloading error:")) + description,
            platform::ui::Icon::None);
    }
    bool deleteTarget() override { return w.deleteTarget(); }

private:
    frmDownload& w;
};

void frmDownload::wireFtp()
{
    // The host is made first because FtpDownload is handed it by reference.
    ftpHost_ = std::make_unique<FtpWindowHost>(*this);
    ftp_ = std::make_unique<engine::FtpDownload>(*this, dl, *ftpHost_);
}

void frmDownload::startFtp()
{
    // A start that FtpDownload refuses leaves blnStarted unset, so the next StartDownload is not
    // treated as a retry.
    if (!ftp_->start())
        return;
    dl.blnStarted = true;
    // The row shows the target path only once the start has succeeded.
    setRowCell(engine::Column::SavePath, strSaveTo);
}
