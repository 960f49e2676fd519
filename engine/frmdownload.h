#pragma once

#include "engine/frontend.h"
#include "engine/ftplogin.h"
#include "engine/targetfile.h"
#include "engine/transferstate.h"
#include "platform/net/eventsocket.h"
#include "platform/net/listeningsocket.h"
#include "platform/ui/skin.h"
#include "shared/extratimer.h"
#include "shared/tray.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QProgressBar;
class QPushButton;
struct ParsedUrl;

namespace platform::ui {
class SkinLabel;
}

// What the window knows about the download it carries. A new download starts from a fresh
// one; a retry of the same download (time-out, redirect restart) keeps it.
// File positions are 1-based: the byte at offset k is written at position k + 1.
struct DownloadState {
    // This download's answer to the file-exists question, taken when it started, so that a
    // later answer given to another download does not reach it.
    qint32 intExistAction = 0;
    // StartDownload has run for this download; a later run is a retry.
    bool blnStarted = false;

    // Reply headers and FTP replies, shown by "Server Data".
    QString strTranscript;
    qint16 intTimeLeft = 0;

    // HTTP probe
    bool blnProbeFromZero = false;
    bool blnFindLink = false;
    qint16 intRedirects = 0;
    QByteArray strProbeReply;
    qint64 lngContentLength = 0;

    // Segments: 0 for one connection, else 2 to 6. lngSegStart[n] holds the file size.
    quint8 bytSegCount = 0;
    std::array<qint64, 7> lngSegStart{};
    std::array<qint64, 6> lngSegPos{};
    // Every segment's handle is the one descriptor of the target file.
    std::array<std::shared_ptr<engine::TargetFile>, 6> intFileNum;
    std::array<bool, 6> blnSegResume{};
    bool blnKeepPositions = false;

    // FTP login
    QByteArray strFTPReply;
    QString strFTPCode;
    qint16 intFTPState = 0;
    bool blnPortSent = false;
    bool blnPasvDone = false;
    quint16 sngDataPort = 0;

    // Progress and retries
    qint64 lngLastSample = 0;
    double dblElapsed = 0;
    qint16 intRetryCount = 0;

    // --- Transfer machinery (frmdownload_http.cpp, progress.cpp, pauseresume.cpp) ---
    engine::TransferProgress run;
    engine::HttpTransfer http;
    engine::FtpRun ftp;   // frmdownload_ftp.cpp
};

// One download's progress window. The pool (downloadforms.h) keeps one per index for the
// whole run; unloading hides it and keeps the object.
class frmDownload : public QWidget {
    Q_OBJECT
public:
    using SocketArray = std::array<std::unique_ptr<platform::net::EventSocket>, 6>;

    explicit frmDownload(QWidget* parent = nullptr);
    ~frmDownload() override;

    // --- The download record ---
    qint64 intRecievedBytes = 0;
    qint64 intFileSize = 0;
    double intTransferRate = 0;
    int intAssignedIndex = 0;
    QString strSaveTo;
    QString strURL;
    QString strServer;
    QString strFile;
    QString strUserName;
    QString strPassword;
    int intPort = 0;
    QString strFilePath;
    bool HTTPMODE = false;
    bool FTPMODE = false;
    engine::RowHandle lstItem;

    // Fills the parse fields of the record.
    void setParsedUrl(const ParsedUrl& parsed);
    // The URL box shows url with any password masked.
    void showURL(const QString& url);

    // --- Lifecycle ---
    bool isLoaded() const { return loaded_; }
    // Loads the window (skins it) when it is not loaded; it stays hidden until shown.
    void Load();
    // Runs the query-unload (stops a download under way), removes the tray icon and hides.
    void Unload();
    // Reserved by a starter, or carrying a download that has not stopped, failed or completed.
    bool isDownloadRunning() const;
    // Takes the window for a new download: fresh state, controls as designed, counters at 0.
    void beginNewDownload();
    // The file-exists answer for this download (0 overwrite, -1 resume, -2 cancel).
    void setExistAction(qint32 action) { dl.intExistAction = action; }

    // Begins (or, for the same download, retries) the download the record describes.
    void StartDownload();
    void SetCaptions();
    void applySkinOnMe();
    // Stops the progress timers and closes every connection (in FTP mode also the file).
    void CloseConnections();
    void ArrangeSegmentBars(int count);
    // Bytes written so far over all segments; complete when it reaches the size.
    qint64 GetReceivedBytes() const;
    bool isFileDownloaded() const;

    // Stop button and its public twin; StopDown is the stop routine.
    void cmdStop_Click();
    void StopMe() { cmdStop_Click(); }
    void StopDown();

    // Per-download state shared by the window's handlers.
    DownloadState dl;
    QString strCapPause;
    QString strCapResume;
    QString strCapStop;
    QString strCapClose;

    // --- Sockets, timers and the file ---
    platform::net::EventSocket WSHead;
    SocketArray wsHTTP;      // after a 200 probe reply; element 0 is also the FTP control connection
    SocketArray wsHTTP1;     // after a 206 probe reply
    SocketArray wsFTPData;   // FTP data connections
    platform::net::ListeningSocket wsFTPListen;   // active FTP: waits for the server's data connection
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
    std::array<QProgressBar*, 6> PVProgressBar;
    QPushButton* cmdPause;
    QPushButton* cmdStop;
    QPushButton* cmdOpen;
    QPushButton* cmdGotoDir;
    QPushButton* cmdHide;
    QPushButton* cmdMore;
    QMenu* mnuMore;
    QAction* interactdata_mnu;

    // --- Transfer machinery (frmdownload_http.cpp, progress.cpp, pauseresume.cpp) ---
    // Prepare file and segments after a 200 (Check_Create) or 206 (Check_Create1) probe reply and
    // start the transfer; FTP calls Check_Create(1) for its one data stream.
    void Check_Create(qint64 fSize);
    void Check_Create1(qint64 fSize);
    // Resume position of a one-connection download of an existing file.
    void SetSegIndecies();
    void RestartWithURL(const QString& URL);
    // Progress displays after bytes were written for segment Index.
    void Update(int Index);
    // Writes bytes for segment i at its write position, never beyond its end; false when the
    // write failed (the download has then failed with a status).
    bool writeSegment(int i, const char* data, qint64 size);
    // Every byte is written: close, count, move the row, announce (once per download).
    void CompleteDownload();
    // Ends the download with a status in the window and the row; Pause and Stop are disabled.
    void failDownload(const QString& status);
    // The pause/resume toggle and its public twin; the stall timer uses it too.
    void cmdPause_Click();
    void Pause_Resume() { cmdPause_Click(); }
    bool isPaused() const;
    // The timers' ticks.
    void tmrUpdate_Timer();
    void tmrUpdate2_Timer();
    void tmrTimeOut_Timer();
    void tmrReconnect_Timer();

private:
    // --- FTP client (frmdownload_ftp.cpp); the replies are handled by engine::FtpLogin ---
    friend class FtpWindowHost;
    void wireFtpHandlers();
    // Closes the data connection and stops listening for one.
    void abortFtpData();
    void ftpControl_DataArrival(int Index);
    void ftpControl_Close(int Index);
    void ftpControl_Error(int Index, int number, const QString& description);
    void wsFTPData_ConnectionRequest(int Index, platform::net::PendingConnection* request);
    void wsFTPData_Connect(int Index);
    void wsFTPData_DataArrival(int Index);
    void wsFTPData_Close(int Index);
    void wsFTPData_Error(int Index, int number, const QString& description);
    std::unique_ptr<engine::FtpLoginHost> ftpHost_;
    std::unique_ptr<engine::FtpLogin> ftpLogin_;
    // --- end of FTP client ---

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void resetControls();
    void startHttp();
    void startFtp();
    // Where the protocol handlers take over: they connect the probe (HTTP) and the control
    // connection (FTP); the events of those sockets belong to the handlers of each protocol.
    void ConnectProbe();
    void ConnectFTPControl();
    // Deletes the target for an overwrite; false (and the user told) when it cannot be deleted.
    bool deleteTarget();
    void closeFiles();

    // --- Transfer machinery ---
    void wireTransferHandlers();
    void wireTransferSocket(SocketArray& sockets, int i);
    SocketArray& transferSockets();
    void armCountdown();
    void releaseFiles();
    // Opens the target (never truncating it) as the handle of every segment of the plan.
    bool openTargetFile();
    void connectSegment(int i);
    void scheduleReconnect(int i);
    void fallBackToOneConnection();
    void refuseSegment(int i, const QString& status);
    void finishSegment(int i);
    void CheckHeadReply(const engine::HttpReply& reply);
    void followRedirect(const QString& location);
    void WSHead_Connect();
    void WSHead_DataArrival();
    void wsHTTP_Connect(SocketArray& sockets, int i);
    void wsHTTP_DataArrival(SocketArray& sockets, int i);
    void wsHTTP_Close(SocketArray& sockets, int i);
    void wsHTTP_Error(SocketArray& sockets, int i, int number, const QString& description);
    // Judges the reply header of segment i; false when its body is not to be written.
    bool startReceiving(int i, const engine::HttpReply& reply);
    void resumeDownload();
    void pauseDownload();
    char* readBuffer();
    // Socket reads land here: one buffer for the window, reused for every chunk.
    QByteArray ioBuffer_;
    quint64 nextTicket_ = 0;

    void cmdOpen_Click();
    void cmdGotoDir_Click();
    void cmdHide_Click();
    void cmdMore_Click();
    void interactdata_mnu_Click();
    void Tray1_LeftClick();
    void Skin1_ButtonClicked(const QString& name);

    bool loaded_ = false;
    bool inUse_ = false;
    bool unloading_ = false;
};
