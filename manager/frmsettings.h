#pragma once

// "Settings": every setting of the download manager on ten tabs. The controls are the working
// copy while the window is open; OK and Apply store them in the registry and "Settings.ini" and
// reload the shared settings. Four boxes act at once: start with the system and the click
// monitor on the system, the clipboard and Auto Segment boxes on the settings in memory.

#include "manager/settingsmapping.h"

#include <QDialog>
#include <QPointer>

#include <array>
#include <cstdint>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabBar;
class QTreeWidget;

namespace platform::ui {
class Skin;
}

class frmSettings : public QDialog {
    Q_OBJECT
public:
    // Builds the window, reads the settings holder and loads the window (Form_Load); nothing is
    // stored by loading.
    explicit frmSettings(QWidget* parent = nullptr);
    ~frmSettings() override;

    // The one settings window of the program, loaded (hidden) when it is not.
    static frmSettings& instance();
    static bool isLoaded();
    // Loads the window when it is not loaded: its controls show the stored settings again.
    void Load();
    // Closes the window the way its close box does; false when changes are pending and the user
    // keeps them, the window then stays open.
    bool Unload();
    // Closes the window as Unload does when the user gives up the changes, without asking: the
    // program ends on a termination request, which waits on no question.
    void UnloadDroppingChanges();

    // Writes "Settings.ini" from the two lists and LastSavePath; false when it could not be written.
    bool SaveToINI();
    // Fills both lists, and LastSavePath, from "Settings.ini".
    void LoadfromINI();
    void DoStartUp(const QString& fileName, const QString& Discription);
    void DoNotStartUp(const QString& fileName, const QString& Discription);
    void WriteReg(std::uint32_t Group, const QString& section, const QString& key, const QString& val);

    bool settingsChanged() const { return settingsChanged_; }

    // Tab strip and its frames (frame index = tab position - 1).
    QTabBar* tabMainSettings;
    std::array<QGroupBox*, 10> frameInformation{};

    // Information
    QGroupBox* frameYaltInfo;
    QLabel* lblVersion;
    QLabel* lblLocation;
    QLabel* lblDownloads;
    QLabel* lblBytes;
    // Startup
    QGroupBox* frameStarting;
    QCheckBox* chkStartWin;
    // Monitor
    QGroupBox* frameMonitoring;
    QCheckBox* chkIE;
    QCheckBox* chkClipboard;
    QGroupBox* frameOptions;
    QLineEdit* txtMonitorServer;
    QPushButton* cmdMonitorServerReset;
    QLineEdit* txtMonitorTypes;
    QPushButton* cmdMonitorTypesReset;
    // Save To
    QRadioButton* optSameDir;
    QRadioButton* optFileType;
    QRadioButton* optFileInfo;
    QRadioButton* optLastDir;
    QGroupBox* frameSameDir;
    QLineEdit* txtSameDir;
    QPushButton* cmdSameDirBrowse;
    QGroupBox* frameLastDir;
    QLabel* lblLastDir;
    QGroupBox* frameFileType;
    QLineEdit* txtFileType;
    QLineEdit* txtFileTypeDir;
    QPushButton* cmdFileTypeDirBrowse;
    QPushButton* cmdFileTypeAdd;
    QPushButton* cmdFileTypeRemove;
    QTreeWidget* lstFileType;
    QGroupBox* frameFileInfo;
    QRadioButton* optFileExt;
    QRadioButton* optDate;
    QRadioButton* optServer;
    QLineEdit* txtParentDir;
    QPushButton* cmdParBrowse;
    // Proxy
    QCheckBox* chkFtpPASV;
    QCheckBox* chkUseProxy;
    QGroupBox* frameProxy;
    QCheckBox* chkLoginReq;
    QLineEdit* txtProxyServer;
    QLineEdit* txtProxyPort;
    QCheckBox* chkFTPProxy;
    QGroupBox* frameLoginRequired;
    QCheckBox* chkLogProx;
    QLineEdit* txtUserID;
    QCheckBox* chkPass;
    QLineEdit* txtPass;
    // Connections
    QGroupBox* frameMisc;
    QLineEdit* txtRollback;
    QGroupBox* frameRetrying;
    QCheckBox* chkRetry;
    QLineEdit* txtRetryTime;
    QLineEdit* txtRetries;
    QGroupBox* frameTimeOuts;
    QLineEdit* txtTimeout;
    QCheckBox* chkStopResume;
    QLineEdit* txtTimeResume;
    QLineEdit* txtTimeNoResume;
    // Limits
    QGroupBox* frameAutoDownloading;
    QLineEdit* txtLimitHTTP;
    QLineEdit* txtLimitFTP;
    // Login
    QLineEdit* txtLoginServer;
    QLineEdit* txtLoginUsername;
    QLineEdit* txtLoginPassword;
    QPushButton* cmdLoginAdd;
    QPushButton* cmdLoginDelete;
    QTreeWidget* lstLogin;
    // Download
    QGroupBox* frameNewDown;
    QRadioButton* chkDownloadPrompt;
    QRadioButton* chkDownloadLater;
    QRadioButton* chkDownloadNow;
    QCheckBox* chkPromptDone;
    QCheckBox* chkCloseWindow;
    // Auto Segment
    QCheckBox* chkSegment;
    QGroupBox* frameSegmentSettings;
    std::array<QLabel*, 14> lblSegment{};
    std::array<QLineEdit*, 9> txtSegment{}; // txtSegment1 .. txtSegment9

    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QPushButton* cmdApply;
    QPushButton* cmdHelp;

    platform::ui::Skin* Skin1;

    // Handlers a person reaches through the controls; public so that tests drive them.
    void tabMainSettings_Click();
    void cmdOK_Click();
    void cmdApply_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();
    void cmdMonitorServerReset_Click();
    void cmdMonitorTypesReset_Click();
    void txtMonitorTypes_LostFocus();
    void cmdSameDirBrowse_Click();
    void cmdParBrowse_Click();
    void cmdFileTypeDirBrowse_Click();
    void cmdFileTypeAdd_Click();
    void cmdFileTypeRemove_Click();
    void cmdLoginAdd_Click();
    void cmdLoginDelete_Click();
    void lstLogin_ColumnClick(int column);
    // The password a login row keeps beside its masked column.
    static QString loginPassword(int row, const QTreeWidget& list);

    // Asks first when there are changes not stored; No keeps the window open.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    void connectHandlers();
    void Form_Load();
    bool Form_QueryUnload();
    void setSettingsChanged(bool changed);

    void LoadFromReg();
    bool SaveToReg();
    // The control a row of the settings table shows in.
    QWidget* fieldControl(const SettingRow& row) const;
    SettingsForm formFromControls() const;
    void showForm(const SettingsForm& form);
    void fillListsFromHolder();

    void chkUseProxy_Click();
    void chkLoginReq_Click();
    void chkLogProx_Click();
    void chkPass_Click();
    void chkSegment_Click();
    void chooseSaveTo(QRadioButton* option);
    void chkClipboard_Click();
    void chkStartWin_Click();
    void chkIE_Click();

    void browseInto(QLineEdit* box);
    void showControl(const QString& name);
    // The tab a control stands on; past the last tab for none.
    int tabOf(const QWidget* control) const;

    static QPointer<frmSettings>& window();
    // Hides the window; the next use loads it again.
    void unloadWindow(int result);

    bool loaded_ = false;
    bool settingsChanged_ = false;
    bool loading_ = false;
    bool closing_ = false;
    Qt::SortOrder nextLoginOrder_ = Qt::DescendingOrder;
};

// Shows the settings window modally, owned by owner; a loaded window shows the state of its last
// load, and a window already open is brought to the front.
void ShowSettings(QWidget* owner);
