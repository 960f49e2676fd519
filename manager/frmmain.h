#pragma once

// The download manager's main window: the interface movie, the queue and completed lists, the
// notification-area icon and the skin every other window borrows. Its load handler is the
// program's start-up and its unload handler the shutdown. It is the engine's front end.

#include "engine/frontend.h"
#include "manager/totalrate.h"
#include "manager/downloadlistview.h"
#include "manager/urlhistory.h"
#include "platform/textfile/damagedfile.h"
#include "platform/ui/splash.h"
#include "platform/ui/traybackend.h"

#include <QMainWindow>
#include <QTimer>

#include <future>
#include <memory>
#include <optional>

class ExtraTimer;
class frmSchedule;
class QAction;
class QLabel;
class QMenu;
class QMimeData;
class QPushButton;
class QStatusBar;
class Tray;

namespace platform::ui {
class MoviePanel;
class Skin;
}

class frmMain : public QMainWindow, public engine::FrontEnd {
    Q_OBJECT
public:
    // The application title: window caption, tray tip and the per-user settings' application name.
    static inline const QString ApplicationTitle = QStringLiteral("Brisquel");

    // trayBackend: the notification area to use; nullptr for the desktop's own.
    explicit frmMain(std::unique_ptr<platform::ui::TrayBackend> trayBackend = nullptr, QWidget* parent = nullptr);
    ~frmMain() override;

    // Start-up: skin, movie, settings, history and tray. The program shows the window afterwards.
    void Form_Load();
    // Shutdown: stops the downloads, saves the history, removes the tray icon and ends the program.
    void Form_Unload();
    // A termination request (logout, SIGTERM): the shutdown without any question. Settings not
    // applied are dropped, and a handed-over link whose question is open stays in the queue.
    void endOnRequest();
    // The process ends from under the event loop (the display is gone): the queue, the completed
    // list and the downloads' resume state are written as they stand, with no event run.
    void saveForSuddenEnd();
    // True once a shutdown has ended the program (every event loop is told to end).
    bool isUnloaded() const { return end_ == EndPhase::Ended; }

    void SkinForm(QWidget* frm);
    // Writes both lists to "History.ini" and the language file name to the per-user settings.
    // False when the file could not be written; the previous file is then kept. The lists are
    // also written a few seconds after they change, so that a crash loses little.
    bool SaveHistory();
    // Fills both lists from "History.ini" when it exists.
    void LoadHistory();

    // What the tray items "Close", "Enter URL", "Pause All", "Resume All", "Settings..." and
    // "Show Download Status" do.
    void CloseYalt();
    void EnterURL();
    void PauseAll();
    void ResumeAll();
    void Settings();
    void ShowStatus();

    // The URLs of both lists, queue rows first: the add-URL window's history.
    UrlHistory& urlHistory() { return *urlHistory_; }

    // A command string from the interface movie; the argument is ignored.
    void Flash_FSCommand(const QString& command, const QString& args);

    // --- engine::FrontEnd ---
    int queueRowCount() const override;
    engine::RowHandle addQueueRow(int icon, const QStringList& cells) override;
    engine::RowHandle queueRow(int position) override;
    void moveToCompleted(const engine::RowHandle& row) override;
    void setMovieVariable(const QString& name, const QString& value) override;
    void skinForm(QWidget* window) override;
    std::vector<engine::SavedLogin> savedLogins() const override;

    // --- Controls ---
    platform::ui::MoviePanel* Flash;
    platform::ui::Skin* Skin1;
    platform::ui::Splash Splash1;
    DownloadListView* lstMain;
    DownloadListView* lstComplete;
    QStatusBar* StatusBar;
    QLabel* StatusBarPanel1;   // total transfer rate
    ExtraTimer* ExtraTimer1;   // schedule timer
    QTimer tmrGraph;           // total transfer rate, every 250 ms
    frmSchedule* Schedule;     // the schedule window, owned by this one
    Tray* Tray1;
    QPushButton* cmdHide;

    // --- Menus ---
    QMenu* file_mnu;
    QAction* Add_mnu;
    QAction* exit_mnu;
    QMenu* downloads_mnu;
    QAction* mnu_Redown;
    QAction* pauseall_mnu;
    QAction* resumeall_mnu;
    QAction* stopall_mnu;
    QMenu* options_mnu;
    QAction* mnuSchedule;
    QAction* settings_mnu;
    QMenu* help_mnu;
    QAction* About_mnu;
    QAction* UserGuide_mnu;
    QMenu* TRAYMNU;
    QAction* showstatus_traymnu;
    QMenu* tools_traymnu;
    QAction* enterurl_traymnu;
    QAction* settings_traymnu;
    QAction* mnuPauseAllTray;
    QAction* mnuresumeAllTray;
    QAction* closeYalt_traymnu;
    QMenu* queue_mnu;
    QAction* mnuRefresh;
    QAction* mnuClearQueue;
    QAction* mnuSelectAll;
    QAction* mnuDeSelectAll;
    QAction* mnuReDownloadURL;
    QAction* mnuRemoveSelection;
    QMenu* mnuComPopUp;
    QAction* mnuComRemoveSelection;
    QAction* mnuComRemoveAll;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // A History.ini that could not be read whole at start and could not be set aside then: it
    // is set aside before the next save, never written over.
    std::optional<platform::DamageRecovery> historyToSetAside_;
    // Written a few seconds after the lists change, off the window's thread: with many rows the
    // write and its flush would hold up every window.
    QTimer historySave_;
    std::future<bool> historyWrite_;
    bool historyWriteFailing_ = false;

    void createControls(std::unique_ptr<platform::ui::TrayBackend> trayBackend);
    void createMenus();
    void watchListsForHistory();
    // Keeps a History.ini that cannot be read whole aside and tells the user; false when it
    // could not be moved.
    bool setDamagedHistoryAside(platform::DamageRecovery recovery);
    void listsChanged();
    // "History.ini" alone, atomically.
    bool saveHistoryFile();
    void saveHistoryInBackground();
    // Before a save: the file still to be set aside goes first; false (told once) when it cannot.
    bool setAsideStillDamagedHistory();
    // Waits for a write in the background and tells its failure.
    void finishHistoryWrite();
    void noteHistoryWritten(bool written);
    enum class Ending { Command, FtpClient, Request };
    void shutDown(Ending ending);
    // From the first step of a shutdown on, nothing new starts.
    bool ending() const { return end_ != EndPhase::Running; }
    void OpenUserGuide();
    void StartFtpClient();

    void Add_mnu_Click();
    void mnu_Redown_Click();
    void stopall_mnu_Click();
    void mnuSchedule_Click();
    void ExtraTimer1_Timer();
    void tmrGraph_Timer();
    void About_mnu_Click();
    void closeAbout();
    void cmdHide_Click();
    void Tray1_LeftClick();
    void Tray1_RightClick();

    void lstMain_ColumnClick(int column);
    void lstMain_MouseDown(Qt::MouseButton button, const QPoint& globalPos);
    void lstMain_OLEDragDrop(const QMimeData* data);
    void lstComplete_MouseDown(Qt::MouseButton button, const QPoint& globalPos);
    void removeSelection(DownloadListView& list);

    std::unique_ptr<DownloadList> queueRows_;
    std::unique_ptr<DownloadList> completedRows_;
    std::unique_ptr<UrlHistory> urlHistory_;
    TotalRate totalRate_;
    Qt::SortOrder nextSortOrder_ = Qt::AscendingOrder;
    bool scheduleTickWaiting_ = false;
    // Running; the Exit command's question is open; stopping and saving; ended.
    enum class EndPhase { Running, Asking, Ending, Ended };
    EndPhase end_ = EndPhase::Running;
};
