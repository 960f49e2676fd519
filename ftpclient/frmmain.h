#pragma once

// The FTP client's main window: the interface movie with its panels (quick connect, the local
// and remote file lists, the connection log and the custom-command box), the FTP engine xFtp,
// the local lister and the notification-area icon. Its load handler is the program's start-up
// and its unload handler the shutdown.

#include "ftpclient/commandframe.h"
#include "ftpclient/connectionlog.h"
#include "ftpclient/filerow.h"
#include "ftpclient/frmconnectioninfo.h"
#include "ftpclient/frmfindfiles.h"
#include "ftpclient/operationhost.h"
#include "platform/ftpengine/ftpcontrol.h"
#include "platform/ui/splash.h"
#include "platform/ui/traybackend.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class clsLocalPaths;
class FileListView;
class frmExist;
class frmOptions;
class frmRemoteChangeMode;
class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class Tray;

namespace platform::ui {
class MoviePanel;
class Skin;
}

class frmMain : public QMainWindow, private OperationHost {
    Q_OBJECT
public:
    using FtpResult = platform::ftpengine::FtpResult;

    // The application title: window caption and tray tip.
    static inline const QString ApplicationTitle = QStringLiteral("Brisquel");

    // trayBackend: the notification area to use; nullptr for the desktop's own.
    explicit frmMain(std::unique_ptr<platform::ui::TrayBackend> trayBackend = nullptr, QWidget* parent = nullptr);
    ~frmMain() override;

    // Start-up: splash, lister, skin, movie, panels, log housekeeping, settings, command states,
    // the local folder roots and the home folder, tray. The program shows the window afterwards.
    void Form_Load();
    // Shutdown: closes the secondary windows, disconnects, releases the lister, removes the tray
    // icon and reports Unloaded; nothing is saved.
    void Form_Unload();
    bool isUnloaded() const { return unloaded_; }

    // --- Public members of the window ---
    void ListFilesOnServer();
    QString GetRemoteFolder();
    bool ChangeCurrentRemoteFolder(const QString& sNewRemotePath, bool bInteractive);
    bool ChangeCurrentLocalFolder(const QString& sNewLocalPath);
    void Abort();
    void SkinForm(QWidget* frm);
    // Selects sPathToAdd in CB when the box holds it already, else adds and selects it. Remote
    // folders compare without regard to letter case, local ones (Linux paths) with it.
    void AddPathToComboBox(const QString& sPathToAdd, QComboBox* CB);
    void StatusBarInfo(const QString& sMessage) override;
    void DisplayMessage(const QString& sMessage) override;
    void ListDefinedFilesOnServer(const QString& defineString);
    void UpdateAction(const QString& sMessage);
    void LoadAutoTypes();
    QString StripNulls(QString& OriginalStr);
    // Fills the cover list and box with what the remote pane shows.
    void CopyRemoteListToDelList();
    // Deletes the remote folder Path (relative to the current remote folder, or absolute) with
    // everything in it (RemoteDelete); false when an abort stopped the walk.
    bool DeleteRemoteFolderRec(const QString& Path);
    // The "Apply To All" answer of the file-exists question.
    bool checkAll = false;

    // A command string from the interface movie; the argument is not used.
    void Flash_FSCommand(const QString& command, const QString& args);

    // --- Connection ---
    void ConnectWithProfile();
    void cmdQConnect_Click();
    void DisconnectFromServer();

    // --- Connection log ---
    // Appends text to list, widening its scroll range to the widest line so far; stores numeric
    // itemData with the entry. Returns the entry's index.
    int AddLogListItem(QListWidget* list, const QString& text, const QVariant& itemData = {});
    void WriteLogFile(const QString& text);

    // Enables the Abort command while an engine call may be stopped.
    void SetAbortEnabled(bool enabled);

    // --- State read by the other parts of the window ---
    QString currentLocalFolder() const { return m_sCurrentLocalFolder; }
    QString currentRemoteFolder() const { return m_sCurrentRemoteFolder; }
    bool autoMode() const { return m_bAutoMode; }
    // The site-profile window while it is open.
    frmConnectionInfo* connectionInfo() const { return m_connectionInfo; }
    frmFindFiles* findFiles() const { return m_findFiles; }
    // The file-exists question, made on first use.
    frmExist* existDialog();
    // The permission window, made on first use (no command of the window opens it).
    frmRemoteChangeMode* remoteChangeMode();

    // --- Controls ---
    platform::ftpengine::FtpControl xFtp;
    std::unique_ptr<clsLocalPaths> m_xLocalPaths;
    platform::ui::MoviePanel* Flash;
    platform::ui::Skin* Skin1;
    platform::ui::Splash Splash1;
    Tray* Tray1;
    QProgressBar* prgStatus;
    QLabel* lblStatus;
    QTimer tmrRefresh;

    QGroupBox* frameQuickConnect;
    QLineEdit* txtQaddress;
    QLineEdit* txtQuser;
    QLineEdit* txtQpassword;
    QLineEdit* txtQport;
    QPushButton* cmdQConnect;
    QGroupBox* frameTransfer;
    QRadioButton* optBinary;
    QRadioButton* optASCII;
    QRadioButton* optAuto;
    QPushButton* cmdConnect;
    QPushButton* cmdDisconnect;
    QPushButton* cmdAbort;

    QGroupBox* FrameMainLists;
    QComboBox* cboLocalPath;
    QPushButton* cmdUpLocal;
    FileListView* lstLocalFileList;
    QPushButton* cmdSend;
    QPushButton* cmdReceive;
    QComboBox* cboRemotePath;
    QPushButton* cmdUpFtp;
    FileListView* lstRemoteFileList;
    // The cover laid over the remote list and its folder box while a delete walks the folders.
    FileListView* lstDel;
    QComboBox* cmbDel;

    QGroupBox* frameCustomCommand;
    QLineEdit* txtCommand;
    QPushButton* cmdCloseCommand;
    QGroupBox* frameLog;
    QListWidget* lstConnectionInfo;

    // --- Menus ---
    QMenu* mnuFile;
    QAction* mnuConnect;
    QAction* mnuDisconnect;
    QAction* mnuExit;
    QMenu* mnuLocal;
    QAction* mnuLocalRefresh;
    QAction* mnuOpenFile;
    QAction* mnuUploadFiles;
    QAction* mnuLocalSynchronize;
    QAction* mnuErase;
    QAction* mnuRecycle;
    QAction* mnuLocalRename;
    QAction* mnuLocalCreateFolder;
    QAction* mnuFindFiles;
    QAction* mnuProperties;
    QAction* mnuLocalUp;
    QMenu* mnuLocalFilters;
    QAction* mnuLocalAllFiles;
    QAction* mnuLocalDefineTypes;
    QMenu* mnuRemote;
    QAction* mnuRemoteRefresh;
    QAction* mnuDownloadFiles;
    QAction* mnuRemoteSynchronize;
    QAction* mnuManualReceive;
    QAction* mnuManualSend;
    QAction* mnuRemoteDelete;
    QAction* mnuRemoteRename;
    QAction* mnuRemoteCreateFolder;
    QAction* mnuMove;
    QAction* mnuRemoteUp;
    QAction* mnuGoToRemoteDirectory;
    QAction* mnuChmod;
    QMenu* mnuRemoteFilters;
    QAction* mnuRemoteAllFiles;
    QAction* mnuRemoteDefineTypes;
    QAction* mnuSendCustomCommand;
    QMenu* mnuFtpCommands;
    QMenu* mnuTools;
    QAction* mnuClearLog;
    QAction* mnuEmptyRecycleBin;
    QAction* mnuOptions;
    QMenu* mnuLocalView;
    QMenu* mnuRemoteView;
    QMenu* mnuHelp;
    QAction* mnuUserGuide;
    QAction* mnuAboutUs;
    QAction* mnuWebsite;
    QMenu* mnuPopup;
    QAction* mnuPopupExit;

signals:
    // The shutdown has finished; the program ends.
    void Unloaded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Construction of the window's parts (frmmain.cpp, frmmain_panels.cpp).
    void createControls(std::unique_ptr<platform::ui::TrayBackend> trayBackend);
    void createQuickConnectPanel(QWidget* stage);
    void createListsPanel(QWidget* stage);
    void createLogPanels(QWidget* stage);
    void createMenus();
    void connectEngine();
    void connectLister();
    void DragWindow();
    void Tray1_LeftClick();
    void Tray1_RightClick();
    void cmdCloseCommand_Click();
    bool ComboContainsPath(const QString& path, const QComboBox* box) const;
    static int CountSelectedItems(const FileListView* list);

    // Whether an engine call runs now.
    bool engineBusy() const;

    // Ending (frmmain.cpp). Whether a command or an engine call runs now.
    bool operationRunning() const;
    // An ending (the shutdown, or the launch of the download manager) asked for while an
    // operation runs: the operation is stopped without a question, and ending runs once it has
    // unwound, so nothing of it runs against what the ending releases. False when no operation
    // runs and the ending goes ahead now.
    bool endAfterOperation(void (frmMain::*ending)());
    void endWhenUnwound();
    // Closes the questions on the screen, as their close boxes do.
    void closeQuestions();
    // An ending is under way: nothing more is asked or shown.
    bool ending() const { return pendingEnding_ || unloading_; }
    // Runs work as one command of the window (frmmain.cpp): nothing (a status says so) while
    // another command or an engine call runs; otherwise the hourglass, the Abort command, the
    // outcome told and the panes listed again as frame says. The outcome, or busyError.
    FtpResult runCommand(const CommandFrame& frame, const std::function<FtpResult()>& work);
    void reportOutcome(const CommandFrame& frame, const FtpResult& result);
    void tmrRefresh_Timer();

    // Connection (frmmain_connection.cpp).
    void ApplyFirewallSettings();
    void connectTail();
    void ConnectToServer();
    void SetConnectedState(bool connected);
    bool answeredDisconnectFirst();
    void xFtp_Disconnected();
    void xFtp_AccountNeeded(QString& answer);
    void xFtp_PasswordRetry(QString& answer);
    void txtQport_Change();

    // Remote pane (frmmain_remote.cpp).
    void xFtp_ListingEntry(const QList<platform::ftpengine::FtpFolderItem>& entries);
    FtpResult listRemoteFolder();
    void ClearRemoteList();
    // Lists the server's current folder afresh in the remote pane.
    void showRemoteFolder();
    void RefreshRemoteList();
    void UpdateRemoteCommands();
    void RenameSelectedRemoteFile();
    void CreateRemoteFolderPrompt();
    void MoveSelectedRemoteItems();
    void cboRemotePath_Click(const QString& folder);
    void cmdUpFtp_Click();
    void lstRemoteFileList_DblClick();
    void mnuRemoteRefresh_Click();
    void mnuRemoteAllFiles_Click();
    void mnuRemoteDefineTypes_Click();

    // Local pane (frmmain_local.cpp).
    void m_xLocalPaths_UpdateLocalEntry(const QString& sname, const QDateTime& dtDate, qint64 lSize, qint16 nAttrib);
    void m_xLocalPaths_AddToLocalPaths(const QString& sPathToAdd);
    void m_xLocalPaths_LogicalDriveFound(const QString& sDriveToAdd);
    void ClearLocalList();
    // Lists the current local folder, only the entries that match mask when one is given.
    void listLocalFolder(const QString& mask = {});
    // The rows the lister reported, into the list in one insert.
    void showPendingLocalRows();
    void RefreshLocalList();
    void mnuLocalRefresh_Click();
    void UpdateLocalCommands();
    void GoToLocalFolder(const QString& path);
    void cboLocalPath_Click(const QString& folder);
    void cmdUpLocal_Click();
    void lstLocalFileList_DblClick();
    void mnuOpenFile_Click();
    void mnuErase_Click();
    void mnuRecycle_Click();
    void mnuLocalRename_Click();
    void mnuLocalCreateFolder_Click();
    void mnuFindFiles_Click();
    void mnuProperties_Click();
    void mnuLocalAllFiles_Click();
    void mnuLocalDefineTypes_Click();
    void mnuEmptyRecycleBin_Click();
    QString localPathOf(const FileRow& row) const;

    // Transfers (frmmain_transfers.cpp).
    void UploadSelectedItems();
    void DownloadSelectedItems();
    // The extensions sent as ASCII when the automatic type is chosen.
    std::optional<QStringList> autoTypesChosen() const;
    void ResetProgress() override;
    bool askYesNo(const QString& question) override;
    ExistAnswer askFileExists(const QString& source, const QString& destination) override;
    void xFtp_TransferProgress(const QString& firstName, const QString& secondName, qint64 totalBytes,
                               qint64 bytesDone, int percent);
    void xFtp_ReceivingFile(const QString& name);
    void xFtp_SendingFile(const QString& name);
    void xFtp_ScanningFolder(const QString& name);
    void xFtp_FileSkipped(const QString& firstName, const QString& secondName, int reasonCode);
    void xFtp_LocalFileExists(const QString& name, int& answer);
    void xFtp_OperationResult(std::uint32_t resultCode);

    // Recursive remote delete (frmmain_delete.cpp).
    void DeleteSelectedRemoteItems();
    void showDeleteCover(bool shown);

    // Folder synchronisation (frmmain_sync.cpp).
    void mnuDirSyncDown_Click();
    void mnuSyncDirUp_Click();
    void SyncLocalFromRemote();
    void SyncRemoteFromLocal();

    // Raw commands (frmmain_commands.cpp).
    void SendFixedCommand(const QString& word);
    // Asks in the platform's input box; nullopt (after saying so) when nothing was typed.
    std::optional<QString> askForCommand(const QString& prompt);
    void mnuCWD_Click();
    void mnuQUOTE_Click();
    void mnuGoToRemoteDirectory_Click();
    void mnuManualReceive_Click();
    void mnuManualSend_Click();
    void mnuSendCustomCommand_Click();
    void txtCommand_KeyDown();

    // Movie commands and the Help menu (frmmain_movie.cpp).
    void LaunchDownloadManager();
    void mnuOptions_Click();
    void mnuUserGuide_Click();
    void mnuAboutUs_Click();
    void closeAbout();

    // Connection log (frmmain_log.cpp).
    void xFtp_LogLine(const QString& text);
    void mnuClearLog_Click();

    QString m_sCurrentLocalFolder;
    // Rows of the running local scan, shown when it ends.
    std::vector<FileRow> pendingLocalRows_;
    QString m_sCurrentRemoteFolder;
    QString m_sAddress;
    QString m_sPort;
    QString m_sUserName;
    QString m_sPassword;
    bool m_bIsAnonymous = false;
    bool m_bPassive = false;
    bool m_bAutoMode = false;

    LogFileWriter logFile_;
    QPointer<frmConnectionInfo> m_connectionInfo;
    QPointer<frmFindFiles> m_findFiles;
    QPointer<frmExist> m_exist;
    QPointer<frmOptions> m_options;
    // The folder items of the last synchronisation.
    QList<platform::ftpengine::FtpFolderItem> m_colRemoteItems;
    QPointer<frmRemoteChangeMode> m_remoteChangeMode;
    // True while a command runs its engine calls; set only through runCommand.
    bool m_commandRunning = false;
    // The ending that waits for the running operation to unwind, and the timer that watches it.
    void (frmMain::*pendingEnding_)() = nullptr;
    QTimer endingTimer_;
    bool unloading_ = false;
    bool unloaded_ = false;
};
