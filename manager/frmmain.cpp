#include "manager/frmmain.h"

#include "engine/downloadforms.h"
#include "manager/bulkoperations.h"
#include "manager/frmfile.h"
#include "manager/frmschedule.h"
#include "manager/frmurl.h"
#include "manager/frmzqlocater.h"
#include "manager/settingsholder.h"
#include "manager/historyfile.h"
#include "manager/scheduledrun.h"
#include "manager/listicons.h"
#include "manager/mainmovie.h"
#include "manager/frmsettings.h"
#include "manager/windowowner.h"
#include "platform/ui/moviepanel.h"
#include "platform/ui/skin.h"
#include "platform/ui/skinwalk.h"
#include "shared/cregister.h"
#include "shared/extratimer.h"
#include "shared/fixedwindow.h"
#include "shared/hook.h"
#include "shared/language.h"
#include "shared/modsettings.h"
#include "shared/skinning.h"
#include "shared/tray.h"
#include "shared/utilities.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDate>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QThread>
#include <QUrl>
#include <QWindow>

#include <chrono>
#include <exception>
#include <functional>
#include <utility>

namespace {

constexpr QSize StageSize{630, 528};
// How soon after a change of the lists "History.ini" is written.
constexpr std::chrono::milliseconds HistorySaveDelay{3000};
constexpr QRect QueueListGeometry{16, 175, 600, 185};
// Below the queue list rather than over its last rows.
constexpr QRect CompletedListGeometry{16, 366, 600, 145};

const DownloadListView::ColumnWidths QueueWidths{20, 120, 36, 60, 60, 100, 200};
const DownloadListView::ColumnWidths CompletedWidths{15, 110, 36, 60, 60, 99, 200};

QStringList listHeaders(const QString& fileColumn)
{
    return {QString(), fileColumn, QStringLiteral("%"), QStringLiteral("Size"), QStringLiteral("Recieved"),
            QStringLiteral("Status"), QStringLiteral("URL"), QStringLiteral("Date")};
}

// The date line of every row: the day of the save in the system's short form.
QString today()
{
    return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
}

void logFailure(const QString& description, const QString& method)
{
    WriteErrorLog(QStringLiteral("Error Description: %1, Method: %2").arg(description, method));
}

// A row whose download still runs is kept as a stop leaves it: nothing runs for it when the file
// is read again.
std::vector<QStringList> rowsOf(const DownloadList& list)
{
    std::vector<QStringList> rows;
    for (int i = 0; i < list.count(); ++i) {
        const DownloadListRowHandle row = list.row(i);
        QStringList cells = row->cells();
        if (isRowDownloading(row))
            cells[int(engine::Column::Status) - int(engine::Column::SavePath)] = StoppedRowStatus();
        rows.push_back(cells);
    }
    return rows;
}

QAction* addItem(QMenu* menu, const QString& caption, QObject* receiver, std::function<void()> handler)
{
    QAction* action = menu->addAction(caption);
    QObject::connect(action, &QAction::triggered, receiver, std::move(handler));
    return action;
}

} // namespace

frmMain::frmMain(std::unique_ptr<platform::ui::TrayBackend> trayBackend, QWidget* parent)
    : QMainWindow(parent),
      queueRows_(std::make_unique<DownloadList>(DownloadList::Kind::Queue, listHeaders(QStringLiteral("Filename")),
                                                ImageList2)),
      completedRows_(std::make_unique<DownloadList>(DownloadList::Kind::Completed,
                                                    listHeaders(QStringLiteral("Complete")), ImageList2)),
      urlHistory_(std::make_unique<UrlHistory>(*queueRows_, *completedRows_))
{
    createControls(std::move(trayBackend));
    createMenus();
    engine::setFrontEnd(this);
}

frmMain::~frmMain()
{
    engine::setFrontEnd(nullptr);
}

void frmMain::createControls(std::unique_ptr<platform::ui::TrayBackend> trayBackend)
{
    // Every window and tray entry of the program shows its icon, the download windows' too.
    QApplication::setWindowIcon(programIcon());
    auto* stage = new QWidget(this);
    stage->setFixedSize(StageSize);
    setCentralWidget(stage);
    // The stage does not grow, nor does the window around it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    offerNoMaximise(*this);

    Flash = new platform::ui::MoviePanel(stage);
    buildMainMovie(*Flash);
    connect(Flash, &platform::ui::MoviePanel::FSCommand, this, &frmMain::Flash_FSCommand);

    lstMain = new DownloadListView(*queueRows_, QueueWidths, stage);
    lstMain->setObjectName(QStringLiteral("lstMain"));
    lstMain->setAcceptsTextDrops(true);
    connect(lstMain, &DownloadListView::ColumnClick, this, &frmMain::lstMain_ColumnClick);
    connect(lstMain, &DownloadListView::MouseDown, this, &frmMain::lstMain_MouseDown);
    connect(lstMain, &DownloadListView::OLEDragDrop, this, &frmMain::lstMain_OLEDragDrop);

    lstComplete = new DownloadListView(*completedRows_, CompletedWidths, stage);
    lstComplete->setObjectName(QStringLiteral("lstComplete"));
    connect(lstComplete, &DownloadListView::MouseDown, this, &frmMain::lstComplete_MouseDown);

    cmdHide = new QPushButton(QStringLiteral("Hide"), stage);
    cmdHide->hide();
    connect(cmdHide, &QPushButton::clicked, this, &frmMain::cmdHide_Click);

    Skin1 = new platform::ui::Skin(this);
    ExtraTimer1 = new ExtraTimer(this);
    connect(ExtraTimer1, &ExtraTimer::Timer, this, &frmMain::ExtraTimer1_Timer);
    Schedule = new frmSchedule(*ExtraTimer1, this);
    tmrGraph.setInterval(250);
    connect(&tmrGraph, &QTimer::timeout, this, &frmMain::tmrGraph_Timer);
    tmrGraph.start();
    historySave_.setSingleShot(true);
    historySave_.setInterval(HistorySaveDelay);
    connect(&historySave_, &QTimer::timeout, this, &frmMain::saveHistoryInBackground);

    StatusBar = new QStatusBar(this);
    StatusBar->setFont(QFont(QStringLiteral("Arial")));
    StatusBar->setSizeGripEnabled(false);
    StatusBarPanel1 = new QLabel(StatusBar);
    StatusBar->addWidget(StatusBarPanel1, 1);
    setStatusBar(StatusBar);

    Tray1 = trayBackend ? new Tray(std::move(trayBackend), std::chrono::steady_clock::now, this) : new Tray(this);
    Tray1->setTrayImage(programIcon());
    connect(Tray1, &Tray::LeftClick, this, &frmMain::Tray1_LeftClick);
    connect(Tray1, &Tray::RightClick, this, &frmMain::Tray1_RightClick);
}

void frmMain::createMenus()
{
    file_mnu = menuBar()->addMenu(QStringLiteral("File"));
    Add_mnu = addItem(file_mnu, QStringLiteral("Add URL"), this, [this] { Add_mnu_Click(); });
    Add_mnu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    file_mnu->addSeparator();
    exit_mnu = addItem(file_mnu, QStringLiteral("Exit"), this, [this] { Form_Unload(); });
    exit_mnu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));

    downloads_mnu = menuBar()->addMenu(QStringLiteral("Downloads"));
    mnu_Redown = addItem(downloads_mnu, QStringLiteral("Re-Download"), this, [this] { mnu_Redown_Click(); });
    downloads_mnu->addSeparator();
    pauseall_mnu = addItem(downloads_mnu, QStringLiteral("Pause All"), this, [this] { PauseAll(); });
    resumeall_mnu = addItem(downloads_mnu, QStringLiteral("Resume All"), this, [this] { ResumeAll(); });
    stopall_mnu = addItem(downloads_mnu, QStringLiteral("Stop All"), this, [this] { stopall_mnu_Click(); });

    options_mnu = menuBar()->addMenu(QStringLiteral("Options"));
    mnuSchedule = addItem(options_mnu, QStringLiteral("Schedule"), this, [this] { mnuSchedule_Click(); });
    settings_mnu = addItem(options_mnu, QStringLiteral("Settings"), this, [this] { Settings(); });

    help_mnu = menuBar()->addMenu(QStringLiteral("Help"));
    About_mnu = addItem(help_mnu, QStringLiteral("About"), this, [this] { About_mnu_Click(); });
    UserGuide_mnu = addItem(help_mnu, QStringLiteral("User's Guide"), this, [this] { OpenUserGuide(); });

    // Pop-ups only, never on the menu bar: the tray icon's and the queue list's.
    TRAYMNU = new QMenu(QStringLiteral("TRAYMNU"), this);
    showstatus_traymnu = addItem(TRAYMNU, QStringLiteral("Show Download Status"), this, [this] { ShowStatus(); });
    TRAYMNU->addSeparator();
    tools_traymnu = TRAYMNU->addMenu(QStringLiteral("Tools"));
    enterurl_traymnu = addItem(tools_traymnu, QStringLiteral("Enter URL"), this, [this] { EnterURL(); });
    settings_traymnu = addItem(tools_traymnu, QStringLiteral("Settings..."), this, [this] { Settings(); });
    tools_traymnu->addSeparator();
    mnuPauseAllTray = addItem(tools_traymnu, QStringLiteral("Pause All"), this, [this] { PauseAll(); });
    mnuresumeAllTray = addItem(tools_traymnu, QStringLiteral("Resume All"), this, [this] { ResumeAll(); });
    TRAYMNU->addSeparator();
    closeYalt_traymnu = addItem(TRAYMNU, QStringLiteral("Close"), this, [this] { CloseYalt(); });

    queue_mnu = new QMenu(QStringLiteral("Queue Menu"), this);
    mnuRefresh = addItem(queue_mnu, QStringLiteral("Refresh"), this, [this] { lstMain->viewport()->update(); });
    mnuClearQueue = addItem(queue_mnu, QStringLiteral("Clear Queue"), this, [this] { queueRows_->clear(); });
    mnuSelectAll = addItem(queue_mnu, QStringLiteral("Select All"), this, [this] {
        lstMain->setFocus();
        lstMain->selectAll();
    });
    mnuDeSelectAll = addItem(queue_mnu, QStringLiteral("De-Select All"), this, [this] {
        lstMain->setFocus();
        lstMain->clearSelection();
    });
    queue_mnu->addSeparator();
    mnuReDownloadURL = addItem(queue_mnu, QStringLiteral("Re-Download URL..."), this, [this] { mnu_Redown_Click(); });
    mnuRemoveSelection = addItem(queue_mnu, QStringLiteral("Remove Selection"), this,
                                 [this] { removeSelection(*lstMain); });

    // Never on the menu bar: only the completed list's pop-up.
    mnuComPopUp = new QMenu(QStringLiteral("complete popup menu"), this);
    mnuComRemoveSelection = addItem(mnuComPopUp, QStringLiteral("Remove selection"), this,
                                    [this] { removeSelection(*lstComplete); });
    mnuComRemoveAll = addItem(mnuComPopUp, QStringLiteral("Remove All"), this, [this] { completedRows_->clear(); });
}

void frmMain::Form_Load()
{
    // The movie panel is the player's window: keep the right button's menu away from it.
    HookWindow(Flash, true);

    Splash1.setFile(GetAppFilePath(QStringLiteral("Sprenkel.spl")));
    Splash1.show();

    QCoreApplication::setApplicationName(ApplicationTitle);
    setWindowTitle(ApplicationTitle);
    Tray1->setTrayToolTip(ApplicationTitle);

    Flash->setGeometry(MainMovieGeometry);
    lstMain->setGeometry(QueueListGeometry);
    lstComplete->setGeometry(CompletedListGeometry);

    if (!Skin1->loadSkin(GetAppFilePath(QStringLiteral("Plemmet.skn"))))
        logFailure(QStringLiteral("The skin file Plemmet.skn could not be loaded"), QStringLiteral("Form_Load"));
    Skin1->applySkin(this, QStringLiteral("Main"));
    ApplySkinToControls(this, *Skin1);
    SkinForm(this);

    Flash->LoadMovie(0, GetAppFilePath(QStringLiteral("Kobrin.swf")));
    Flash->SetVariable(platform::ui::MoviePanel::programVariable, QStringLiteral("Zq"));

    UrlAddedThisRun = false;
    // The settings window loads hidden before the loader reads the registry, so that the loader's
    // defaults, not the window's, are those the program starts with.
    frmSettings::instance();
    try {
        LoadRegSettings();
    } catch (const std::exception& e) {
        // The settings keep their defaults; the program still starts.
        logFailure(QString::fromLocal8Bit(e.what()), QStringLiteral("LoadRegSettings"));
    }
    Schedule->Load();
    frmZqLocater::instance().Load();

    LoadHistory();
    watchListsForHistory();
    if (LangFile.isEmpty())
        LangFile = QStringLiteral("English.ini");

    Schedule->InitTimer(true);
    Tray1->Show(true);
    Splash1.close();
}

void frmMain::Form_Unload()
{
    shutDown(Ending::Command);
}

void frmMain::endOnRequest()
{
    shutDown(Ending::Request);
}

void frmMain::shutDown(Ending ending)
{
    // Downloads pump events while they stop; a second road to shutdown meanwhile must not run it
    // twice. A termination request goes past the Exit command's question: it waits on none.
    if (end_ == EndPhase::Ending || end_ == EndPhase::Ended)
        return;
    if (end_ == EndPhase::Asking && ending != Ending::Request)
        return;
    if (frmSettings::isLoaded()) {
        if (ending == Ending::Request) {
            frmSettings::instance().UnloadDroppingChanges();
        } else {
            // Unsaved settings are given up only when the user says so; otherwise the program runs on.
            end_ = EndPhase::Asking;
            const bool unloaded = frmSettings::instance().Unload();
            // A termination request has ended the program while the question was open.
            if (end_ != EndPhase::Asking)
                return;
            if (!unloaded) {
                end_ = EndPhase::Running;
                return;
            }
        }
    }
    end_ = EndPhase::Ending;
    // Before anything runs events: the prompt of a handed-over link could start it meanwhile.
    frmFile::keepForLater();
    // No browser hands a URL over while the program ends.
    if (frmZqLocater::isLoaded())
        frmZqLocater::instance().Unload();
    // Stopped first, so that what the downloads write while stopping is in the history.
    UnloadDownloadWindows();
    SaveHistory();
    Schedule->Unload();
    Tray1->Show(false);
    if (ending == Ending::FtpClient)
        StartFtpClient();
    end_ = EndPhase::Ended;
    hide();
    // Every event loop ends, those of boxes still open too, and none starts any more: each box
    // returns as if closed, and the program's end runs on from main. Unlike quit(), which a box
    // without a cancelling button refuses. Outside any loop there is nothing to end.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

void frmMain::saveForSuddenEnd()
{
    if (end_ == EndPhase::Ended)
        return;
    frmFile::keepForLater();
    SaveDownloadResumeStates();
    SaveHistory();
}

void frmMain::StartFtpClient()
{
    // Started by path with no arguments, never through a shell; whether it starts does not matter.
    QProcess::startDetached(GetAppFilePath(QStringLiteral("Ostrevy")), {});
}

void frmMain::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    event->accept();
}

void frmMain::SkinForm(QWidget* frm)
{
    if (!frm)
        return;
    platform::ui::skinControlsByKind(*frm, *Skin1, [](platform::ui::ControlKind kind, const QWidget&) {
        // Status bars keep their own look here.
        return kind == platform::ui::ControlKind::StatusBar ? QString() : platform::ui::standardElement(kind);
    });
}

bool frmMain::SaveHistory()
{
    // The per-user application setting "Language", "Name" of the application title, kept in the
    // current user's hive with our other per-user values.
    CRegister().REGSaveSetting(HKEY_CURRENT_USER, "\\Software\\Quenmar\\" + ApplicationTitle.toStdString() + "\\Language\\",
                               "Name", LangFile.toStdString());
    return saveHistoryFile();
}

void frmMain::watchListsForHistory()
{
    for (const DownloadList* list : {queueRows_.get(), completedRows_.get()}) {
        connect(list, &DownloadList::rowsInserted, this, &frmMain::listsChanged);
        connect(list, &DownloadList::rowsRemoved, this, &frmMain::listsChanged);
        connect(list, &DownloadList::modelReset, this, &frmMain::listsChanged);
        connect(list, &DownloadList::layoutChanged, this, &frmMain::listsChanged);
        connect(list, &DownloadList::dataChanged, this, &frmMain::listsChanged);
    }
}

void frmMain::listsChanged()
{
    // The first change sets the time; later ones do not put it off, so a running download that
    // changes its row all the time is saved as well.
    if (!ending() && !historySave_.isActive())
        historySave_.start();
}

bool frmMain::saveHistoryFile()
{
    historySave_.stop();
    finishHistoryWrite();
    if (!setAsideStillDamagedHistory())
        return false;
    const bool written = writeHistoryFile(historyFilePath(), rowsOf(*queueRows_), rowsOf(*completedRows_), today());
    noteHistoryWritten(written);
    return written;
}

void frmMain::saveHistoryInBackground()
{
    // One write at a time, in the order of the changes: the changes meanwhile go with the next.
    if (historyWrite_.valid() && historyWrite_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        historySave_.start();
        return;
    }
    finishHistoryWrite();
    if (!setAsideStillDamagedHistory())
        return;
    historyWrite_ = std::async(std::launch::async, [file = historyFilePath(), queue = rowsOf(*queueRows_),
                                                    completed = rowsOf(*completedRows_), date = today()] {
        return writeHistoryFile(file, queue, completed, date);
    });
}

bool frmMain::setAsideStillDamagedHistory()
{
    if (!historyToSetAside_ || setDamagedHistoryAside(*historyToSetAside_))
        return true;
    if (!std::exchange(historyWriteFailing_, true))
        logFailure(QStringLiteral("History.ini could not be read whole nor set aside; it is left as it was"),
                   QStringLiteral("SaveHistory"));
    return false;
}

void frmMain::finishHistoryWrite()
{
    if (historyWrite_.valid())
        noteHistoryWritten(historyWrite_.get());
}

void frmMain::noteHistoryWritten(bool written)
{
    if (written) {
        historyWriteFailing_ = false;
        return;
    }
    // Told once while it keeps failing, not at every change of a running download.
    if (!std::exchange(historyWriteFailing_, true))
        logFailure(QStringLiteral("History.ini could not be written; the previous file is kept"),
                   QStringLiteral("SaveHistory"));
}

bool frmMain::setDamagedHistoryAside(platform::DamageRecovery recovery)
{
    const std::filesystem::path file = historyFilePath();
    const std::filesystem::path keptAs = platform::setAsideDamagedFile(file);
    if (keptAs.empty()) {
        historyToSetAside_ = recovery;
        return false;
    }
    historyToSetAside_.reset();
    platform::reportDamagedFile({file, keptAs, recovery});
    return true;
}

void frmMain::LoadHistory()
{
    std::error_code error;
    const auto rows = readHistoryFile(historyFilePath(), error);
    if (!rows && error == std::errc::no_such_file_or_directory)
        return;
    if (!rows)
        logFailure(QStringLiteral("History.ini could not be read: %1").arg(QString::fromStdString(error.message())),
                   QStringLiteral("LoadHistory"));
    // What cannot be read whole is kept aside, never written over nor deleted.
    const bool setAside = (rows && rows->whole)
        || setDamagedHistoryAside(rows ? platform::DamageRecovery::ReadablePartKept
                                       : platform::DamageRecovery::StartsAnew);
    if (!setAside)
        logFailure(QStringLiteral("History.ini could not be read whole nor set aside; it is left as it was"),
                   QStringLiteral("LoadHistory"));
    if (!rows)
        return;
    queueRows_->clear();
    completedRows_->clear();
    for (const QStringList& row : rows->queue)
        queueRows_->addRow(1, row);
    for (const QStringList& row : rows->completed)
        completedRows_->addRow(4, row);
    // The rows that could be read are on the disk again at once, not only at the next change.
    if (!rows->whole && setAside)
        saveHistoryFile();
}

void frmMain::CloseYalt()
{
    Form_Unload();
}

void frmMain::EnterURL()
{
    frmURL& add = frmURL::instance();
    // Modeless and without owner, also after "Add URL" showed it owned by this window.
    setWindowOwner(add, nullptr);
    add.show();
    add.raise();
    add.activateWindow();
}

void frmMain::PauseAll()
{
    PauseAllDownloads(this, [this] { return ending(); });
}

void frmMain::ResumeAll()
{
    ResumeAllDownloads(this, [this] { return ending(); });
}

void frmMain::Settings()
{
    ShowSettings(this);
}

void frmMain::ShowStatus()
{
    show();
    raise();
    activateWindow();
}

void frmMain::Add_mnu_Click()
{
    frmURL& add = frmURL::instance();
    // Already open from the tray: brought to the front as it is.
    if (add.isVisible()) {
        add.raise();
        add.activateWindow();
        return;
    }
    setWindowOwner(add, this);
    add.exec();
}

void frmMain::mnu_Redown_Click()
{
    ReDownloadSelected(*lstMain);
}

void frmMain::stopall_mnu_Click()
{
    StopAllDownloads(this);
}

void frmMain::mnuSchedule_Click()
{
    Schedule->RunMode = false;
    Schedule->showModally();
    if (std::exchange(scheduleTickWaiting_, false))
        ExtraTimer1_Timer();
}

void frmMain::ExtraTimer1_Timer()
{
    // Ticks that arrive while the downloads stop for shutdown start nothing.
    if (ending())
        return;
    // The check runs on the window's controls: while the user edits them it would store the
    // unconfirmed choice and close the window, so the tick waits until the window closes.
    if (Schedule->isVisible()) {
        scheduleTickWaiting_ = true;
        return;
    }
    runScheduleTick(*Schedule, *ExtraTimer1, this);
}

void frmMain::tmrGraph_Timer()
{
    totalRate_.update();
    StatusBarPanel1->setText(totalRate_.text());
}

void frmMain::About_mnu_Click()
{
    lstMain->hide();
    lstComplete->hide();
    Flash->showAboutPage(true);
}

void frmMain::closeAbout()
{
    lstMain->show();
    lstComplete->show();
    Flash->showAboutPage(false);
}

void frmMain::OpenUserGuide()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(GetAppFilePath(QStringLiteral("ZqHelp.chm"))));
}

void frmMain::cmdHide_Click()
{
    hideToTray(*this, *Tray1);
}

void frmMain::Tray1_LeftClick()
{
    showNormal();
    raise();
    activateWindow();
}

void frmMain::Tray1_RightClick()
{
    TRAYMNU->popup(QCursor::pos());
}

void frmMain::Flash_FSCommand(const QString& command, const QString&)
{
    using Action = void (*)(frmMain&);
    struct Entry {
        QLatin1StringView command;
        Action action;
    };
    static const Entry table[] = {
        {QLatin1StringView("IDC_FS_tray"), [](frmMain& w) { w.cmdHide->click(); }},
        {QLatin1StringView("IDC_FS_minimize"), [](frmMain& w) { w.showMinimized(); }},
        {QLatin1StringView("IDC_FS_close"), [](frmMain& w) { w.Form_Unload(); }},
        {QLatin1StringView("IDC_FS_drag"),
         [](frmMain& w) {
             if (QWindow* handle = w.windowHandle())
                 handle->startSystemMove();
         }},
        {QLatin1StringView("IDC_FS_launchFTP"), [](frmMain& w) { w.shutDown(Ending::FtpClient); }},
        {QLatin1StringView("IDC_FS_ShowB"), [](frmMain& w) { w.lstMain->show(); }},
        {QLatin1StringView("IDC_FS_ShowC"), [](frmMain& w) { w.lstComplete->show(); }},
        {QLatin1StringView("IDC_FS_HideB"), [](frmMain& w) { w.lstMain->hide(); }},
        {QLatin1StringView("IDC_FS_HideC"), [](frmMain& w) { w.lstComplete->hide(); }},
        {QLatin1StringView("IDC_FS_AddURL"), [](frmMain& w) { w.Add_mnu_Click(); }},
        {QLatin1StringView("IDC_FS_ReDownload"), [](frmMain& w) { w.mnu_Redown_Click(); }},
        {QLatin1StringView("IDC_FS_PauseAll"), [](frmMain& w) { w.PauseAll(); }},
        {QLatin1StringView("IDC_FS_ResumeAll"), [](frmMain& w) { w.ResumeAll(); }},
        {QLatin1StringView("IDC_FS_StopAll"), [](frmMain& w) { w.stopall_mnu_Click(); }},
        {QLatin1StringView("IDC_FS_Schedule"), [](frmMain& w) { w.mnuSchedule_Click(); }},
        {QLatin1StringView("IDC_FS_Settings"), [](frmMain& w) { w.Settings(); }},
        {QLatin1StringView("IDC_FS_UserGuide"), [](frmMain& w) { w.OpenUserGuide(); }},
        {QLatin1StringView("IDC_FS_about"), [](frmMain& w) { w.About_mnu_Click(); }},
        {QLatin1StringView("IDC_FS_closeAbout"), [](frmMain& w) { w.closeAbout(); }},
    };
    for (const Entry& entry : table) {
        if (command == entry.command) {
            entry.action(*this);
            return;
        }
    }
}

void frmMain::lstMain_ColumnClick(int column)
{
    queueRows_->sort(column, nextSortOrder_);
    nextSortOrder_ = nextSortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
}

void frmMain::lstMain_MouseDown(Qt::MouseButton button, const QPoint& globalPos)
{
    if (button == Qt::RightButton)
        queue_mnu->popup(globalPos);
}

void frmMain::lstMain_OLEDragDrop(const QMimeData* data)
{
    if (!data || !data->hasText())
        return;
    frmURL::instance().DownLoadURL(data->text());
}

void frmMain::lstComplete_MouseDown(Qt::MouseButton button, const QPoint& globalPos)
{
    if (button == Qt::RightButton)
        mnuComPopUp->popup(globalPos);
}

void frmMain::removeSelection(DownloadListView& list)
{
    list.setFocus();
    // Only the rows go; downloads still running for them carry on, writing nowhere.
    list.rows().removeRowsAt(list.selectedRows());
    list.viewport()->update();
}

int frmMain::queueRowCount() const
{
    return queueRows_->count();
}

engine::RowHandle frmMain::addQueueRow(int icon, const QStringList& cells)
{
    return queueRows_->addRow(icon, cells);
}

engine::RowHandle frmMain::queueRow(int position)
{
    return queueRows_->row(position - 1);
}

void frmMain::moveToCompleted(const engine::RowHandle& row)
{
    const int index = queueRows_->indexOf(row.get());
    if (index < 0)
        return;
    // The date belongs to the history save, so it stays behind.
    QStringList cells;
    for (int column = int(engine::Column::SavePath); column < int(engine::Column::Date); ++column)
        cells << row->cell(engine::Column(column));
    completedRows_->addRow(4, cells);
    queueRows_->removeRowAt(index);
}

void frmMain::setMovieVariable(const QString& name, const QString& value)
{
    Flash->SetVariable(name, value);
}

void frmMain::skinForm(QWidget* window)
{
    SkinForm(window);
}

std::vector<engine::SavedLogin> frmMain::savedLogins() const
{
    return SettingsHolder::instance().logins;
}
