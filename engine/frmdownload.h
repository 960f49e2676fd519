#pragma once

// One download's progress window. The pool (downloadforms.h) keeps one per index for the
// whole run; unloading hides it and keeps the object. The window shows the download and
// carries out its lifecycle; the HTTP side is engine::HttpDownload, the FTP side
// engine::FtpDownload, and where the download stands is its phase, changed only by setPhase.

#include "engine/downloadphase.h"
#include "engine/downloadstate.h"
#include "platform/ui/skin.h"
#include "shared/extratimer.h"
#include "shared/tray.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;

namespace engine {
class FtpDownload;
class FtpDownloadHost;
class HttpDownload;
class HttpDownloadHost;
}

namespace platform::ui {
class SkinLabel;
}

class frmDownload : public QWidget, public DownloadRecord {
    Q_OBJECT
public:
    using DownloadPhase = engine::DownloadPhase;

    explicit frmDownload(QWidget* parent = nullptr);
    ~frmDownload() override;

    // --- Where the download stands ---
    DownloadPhase phase() const { return phase_; }
    // The one setter: the captions and buttons follow the phase and the change is logged; a
    // status given is shown in the window and in the row.
    void setPhase(DownloadPhase phase, const QString& status = {});
    bool isLoaded() const { return phase_ != DownloadPhase::Closed; }
    bool isPaused() const { return phase_ == DownloadPhase::Paused; }
    // Reserved by a starter, or carrying a download that has not stopped, failed or completed.
    bool isDownloadRunning() const { return engine::holdsWindow(phase_); }
    // Every byte of the file is written.
    bool isFileDownloaded() const;
    // Bytes written so far over all segments.
    qint64 GetReceivedBytes() const { return dl.receivedBytes(); }

    // --- Lifecycle ---
    // Loads the window (skins it) when it is not loaded; it stays hidden until shown.
    void Load();
    // Runs the query-unload (stops a download under way), removes the tray icon and hides.
    void Unload();
    // Takes the window for a new download: fresh state, controls as designed, counters at 0.
    void beginNewDownload();
    // The file-exists answer for this download (0 overwrite, -1 resume, -2 cancel).
    void setExistAction(qint32 action) { dl.intExistAction = action; }
    // The URL box shows url with any password masked.
    void showURL(const QString& url);

    // Begins (or, for the same download, retries or restarts after redirects) the download the
    // record describes.
    void StartDownload();
    void SetCaptions();
    void applySkinOnMe();
    // Stops the progress timers and closes every connection (in FTP mode also the file).
    void CloseConnections();
    // Writes the resume state of the download as it stands, touching no control and stopping
    // nothing (an FTP download resumes from the file's length, which needs none).
    void writeResumeState();
    void ArrangeSegmentBars(int count);

    // --- What the user and the main window do to a download ---
    // Pause acts on a download under way, Resume only on a paused one; the Pause button and
    // Pause_Resume toggle between them.
    void Pause();
    void Resume();
    void cmdPause_Click();
    void Pause_Resume() { cmdPause_Click(); }
    // Stop button and its public twin; StopDown is the stop routine.
    void cmdStop_Click();
    void StopMe() { cmdStop_Click(); }
    void StopDown();
    // Ends the download with a status in the window and the row.
    void failDownload(const QString& status);

    // --- Progress ---
    // Progress displays after bytes were written for segment Index; at most every few
    // hundredths of a second, the bytes of the meantime shown at its end.
    void Update(int Index);
    // Every byte is written: close, count, move the row, announce (once per download).
    void CompleteDownload();
    void tmrUpdate_Timer();
    void tmrUpdate2_Timer();
    void tmrTimeOut_Timer();
    void tmrReconnect_Timer();

    engine::HttpDownload& http() { return *http_; }
    engine::FtpDownload& ftp() { return *ftp_; }

    // Per-download state shared by the window's handlers.
    DownloadState dl;
    QString strCapPause = QStringLiteral("&Pause");
    QString strCapResume = QStringLiteral("&Resume");
    QString strCapStop = QStringLiteral("&Stop");
    QString strCapClose = QStringLiteral("&Close");

    // --- Timers and tray ---
    QTimer tmrUpdate;
    QTimer tmrUpdate2;
    QTimer tmrTimeOut;
    ExtraTimer tmrReconnect;
    Tray Tray1;
    platform::ui::Skin Skin1;

    // --- Controls ---
    QGroupBox* fraFileInfo;
    QLabel* lblSaveToCaption;
    QLineEdit* txtSaveTo;
    QLabel* lblURLCaption;
    QLineEdit* txtURL;
    QLabel* lblStatusCaption;
    platform::ui::SkinLabel* lblStatus;
    QLabel* lblFileSizeCaption;
    platform::ui::SkinLabel* lblFileSize;
    QLabel* lblRecievedCaption;
    platform::ui::SkinLabel* lblRecievedSize;
    QLabel* lblTransferRateCaption;
    platform::ui::SkinLabel* lblTransferRate;
    QLabel* lblElapsedCaption;
    platform::ui::SkinLabel* lblElapsedTime;
    QLabel* lblTimeRemainingCaption;
    platform::ui::SkinLabel* lblTimeRemaining;
    platform::ui::SkinLabel* lblResume;
    platform::ui::SkinLabel* lblTimer;
    platform::ui::SkinLabel* lblPer;
    QProgressBar* ProgressBar1;
    std::array<QProgressBar*, engine::maxSegments> PVProgressBar;
    QPushButton* cmdPause;
    QPushButton* cmdStop;
    QPushButton* cmdOpen;
    QPushButton* cmdGotoDir;
    QPushButton* cmdHide;
    QPushButton* cmdMore;
    QMenu* mnuMore;
    QAction* interactdata_mnu;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    friend class HttpWindowHost;
    friend class FtpWindowHost;

    void buildControls();
    void resetControls();
    // Stops a download under way, removes the tray icon; the window is then not loaded.
    void queryUnload();
    // Writes the captions, the enabled buttons and the file buttons of the phase.
    void showPhase();
    void startHttp();
    void startFtp();
    // Deletes the target for an overwrite; false (and the user told) when it cannot be deleted.
    bool deleteTarget();
    void closeFiles();
    void armCountdown();
    void stopCountdown();
    // The stall check every `seconds`, when the settings ask for it; its period starts now.
    void armStallTimer(qint16 seconds);
    // The countdown ran out: retry while retries remain.
    void timedOut();
    void pauseDownload();
    void resumeDownload();
    // Restores the window from the tray or from a minimised state.
    void restoreWindow();
    // Lays out the bars of a plan and starts the progress timers: the transfer runs.
    void startProgress();
    // Writes the percent displays and every segment's bar from the received counts.
    void showProgress();

    // --- HTTP (frmdownload_http.cpp): what engine::HttpDownload shows and asks ---
    void wireHttp();

    // --- FTP (frmdownload_ftp.cpp): what engine::FtpDownload shows and asks ---
    void wireFtp();

    void cmdOpen_Click();
    void cmdGotoDir_Click();
    void cmdHide_Click();
    void cmdMore_Click();
    void interactdata_mnu_Click();
    void Tray1_LeftClick();
    void Skin1_ButtonClicked(const QString& name);

    DownloadPhase phase_ = DownloadPhase::Closed;
    // Shows the progress that Update held back.
    QTimer displayCatchUp_;
    // An FTP login holds Pause off from its restart request to the opening reply.
    bool pauseHeld_ = false;
    std::unique_ptr<engine::HttpDownloadHost> httpHost_;
    std::unique_ptr<engine::HttpDownload> http_;
    std::unique_ptr<engine::FtpDownloadHost> ftpHost_;
    std::unique_ptr<engine::FtpDownload> ftp_;
};
