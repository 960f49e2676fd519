#include "engine/downloadforms.h"
#include "engine/frmdownload.h"
#include "manager/frmmain.h"
#include "manager/frmfile.h"
#include "manager/frmschedule.h"
#include "manager/frmsettings.h"
#include "manager/frmurl.h"
#include "manager/historyfile.h"
#include "manager/settingsholder.h"
#include "platform/paths/paths.h"
#include "platform/ui/moviepanel.h"
#include "platform/ui/prompter.h"
#include "platform/ui/scriptedprompts.h"
#include "platform/ui/skin.h"
#include "shared/cregister.h"
#include "shared/damagedfilenotice.h"
#include "shared/language.h"
#include "shared/modsettings.h"
#include "shared/tray.h"
#include "shared/utilities.h"
#include "tests/manager/storedsettings.h"
#include "tests/support/heldprompts.h"
#include "tests/support/wholefile.h"
#include "tests/support/saveasanswer.h"
#include "tests/support/testenvironment.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QDirIterator>
#include <QHeaderView>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using platform::ui::Answer;
using platform::ui::ScriptedPrompts;

namespace {

// The notification area as the window uses it; onAdd runs when the icon is put there.
class ObservedTray : public platform::ui::TrayBackend {
public:
    struct Log {
        QStringList calls;
        QString toolTip;
        std::function<void()> onAdd;
    };
    explicit ObservedTray(Log& log) : log_(log) {}
    void add(const platform::ui::TrayIconData& data) override
    {
        log_.calls << "add";
        log_.toolTip = data.toolTip;
        if (log_.onAdd)
            log_.onAdd();
    }
    void modify(const platform::ui::TrayIconData&) override { log_.calls << "modify"; }
    void remove() override { log_.calls << "remove"; }
    void balloon(const platform::ui::TrayIconData&, const platform::ui::TrayBalloon&) override {}

private:
    Log& log_;
};

QString historyPath()
{
    return QString::fromStdString(historyFilePath().string());
}

void writeHistory(const std::vector<QStringList>& queue, const std::vector<QStringList>& completed)
{
    QVERIFY(writeHistoryFile(historyFilePath(), queue, completed, "1/2/24"));
}

HistoryRows savedHistory()
{
    std::error_code error;
    return readHistoryFile(historyFilePath(), error).value_or(HistoryRows{});
}

// Cell 1..7 of the first saved queue row; empty while there is none.
QString savedQueueCell(int column)
{
    const HistoryRows saved = savedHistory();
    return saved.queue.empty() ? QString() : saved.queue[0].value(column - 1);
}

QByteArray settingsIniFirstLine()
{
    QFile file(QString::fromStdString(settingsIniPath().string()));
    return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed() : QByteArray();
}

QStringList cells(const QString& name, const QString& percent = "0%")
{
    return {"/tmp/" + name, percent, "N/A", "N/A", "Not Downloaded", "http://127.0.0.1/" + name};
}

QStringList columnOf(const DownloadList& list, engine::Column column)
{
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts << list.row(i)->cell(column);
    return texts;
}

// Points the program folder somewhere else for one scope.
class ProgramFolder {
public:
    explicit ProgramFolder(const QString& dir) : saved_(qgetenv("QUENMAR_PROGRAM_DIR"))
    {
        qputenv("QUENMAR_PROGRAM_DIR", dir.toUtf8());
    }
    ~ProgramFolder() { qputenv("QUENMAR_PROGRAM_DIR", saved_); }

private:
    QByteArray saved_;
};

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
public slots:
    void openUrl(const QUrl& url) { openedUrls << url; }

private slots:
    void init();
    void cleanup();

    void startsWithAllItsParts();
    void startUpOrder();
    void damagedHistoryIsKeptAsideWithWhatCanBeRead_data();
    void damagedHistoryIsKeptAsideWithWhatCanBeRead();
    void everyShutdownRoadSavesTheHistory_data();
    void everyShutdownRoadSavesTheHistory();
    void downloadWindowsShowTheProgramIcon();
    void shutdownStopsDownloadsBeforeSaving();
    void shutdownDuringABulkWalkEndsTheWalk_data();
    void shutdownDuringABulkWalkEndsTheWalk();
    void saveHistoryWritesLanguageAndDropsEmptyFile();
    void listsAreSavedSoonAfterTheyChange();
    void settingsWindowIsLoadedOnceAndKeepsTheSaveAsFolder();
    void settingsOkOnAFreshProfileStoresTheStallIntervals();
    void quitWithUnsavedSettingsAsks();
    void terminationRequestWaitsOnNoQuestion();
    void enterUrlHasNoOwnerAfterAddUrl();
    void popUpMenusOpenOnlyWhereTheyBelong();
    void fixedWindowsOfferNoMaximise();

    void listCommands();
    void commandsThatDoNothing_data();
    void commandsThatDoNothing();
    void windowCommands();
    void userGuideOpensWithTheDesktop();
    void launchFtpClient();
    void launchFtpClientMissing();

    void headerClickSortsAsTextAndFlips();
    void removingRowsLeavesDownloadsHarmless();
    void listsNeverShowAPassword();
    void listMenus();
    void completedDownloadMovesToTheCompletedList();

private:
    std::unique_ptr<frmMain> loadedWindow();

    ObservedTray::Log trayLog;
    QList<QUrl> openedUrls;
};

std::unique_ptr<frmMain> MainWindowTest::loadedWindow()
{
    auto window = std::make_unique<frmMain>(std::make_unique<ObservedTray>(trayLog));
    window->Form_Load();
    return window;
}

void MainWindowTest::init()
{
    QFile::remove(historyPath());
    QFile::remove(QString::fromStdString((platform::dataDir() / "errorlog.txt").string()));
    trayLog = {};
    openedUrls.clear();
    LangFile.clear();
}

void MainWindowTest::cleanup()
{
    setSettingsIniReader({});
    // Each test starts without the settings window of an earlier main window.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<frmSettings*>(window))
            delete window;
}

void MainWindowTest::startsWithAllItsParts()
{
    writeHistory({cells("a.zip", "45%")}, {cells("b.zip", "100%")});
    const QString registry = QString::fromStdString(platform::registryDir().string());
    const auto registryBefore = filesBelow(registry);

    auto window = loadedWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    QCOMPARE(window->windowTitle(), QString("Brisquel"));
    QVERIFY(window->Tray1->IsVisible());
    QVERIFY(trayLog.toolTip.contains("Brisquel"));
    QVERIFY(!window->Splash1.isShown());
    QCOMPARE(LangFile, QString("English.ini"));
    QCOMPARE(filesBelow(registry), registryBefore);

    QCOMPARE(window->Flash->GetVariable("_root.Program"), QString("Zq"));
    QVERIFY(window->Flash->isVisible());
    QCOMPARE(platform::ui::Skin::appliedElement(window.get()), QString("Main"));
    QCOMPARE(platform::ui::Skin::appliedElement(window->Flash->control("IDC_FS_AddURL")), QString("Button"));

    QStringList menus;
    for (QAction* action : window->menuBar()->actions())
        menus << action->text();
    // The tray's and the queue list's menus are pop-ups only.
    QCOMPARE(menus, QStringList({"File", "Downloads", "Options", "Help"}));

    for (DownloadListView* list : {window->lstMain, window->lstComplete}) {
        QVERIFY(list->isVisible());
        QCOMPARE(list->model()->columnCount(), 8);
        QVERIFY(list->isColumnHidden(7));
        QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(list->rows().count(), 1);
    }
    QCOMPARE(window->lstMain->model()->headerData(1, Qt::Horizontal).toString(), QString("Filename"));
    QCOMPARE(window->lstComplete->model()->headerData(1, Qt::Horizontal).toString(), QString("Complete"));
    QCOMPARE(window->lstMain->model()->headerData(4, Qt::Horizontal).toString(), QString("Recieved"));
    QCOMPARE(window->lstMain->rows().row(0)->icon(), 1);
    QCOMPARE(window->lstComplete->rows().row(0)->icon(), 4);
    QCOMPARE(window->lstMain->rows().row(0)->cell(engine::Column::Percent), QString("45%"));
    QCOMPARE(window->lstMain->rows().row(0)->cell(engine::Column::Date), QString("1/2/24"));
    QVERIFY(!window->lstMain->geometry().intersects(window->lstComplete->geometry()));
}

void MainWindowTest::startUpOrder()
{
    writeHistory({cells("a.zip")}, {});
    frmMain* window = nullptr;
    QStringList seen;
    setSettingsIniReader([&] {
        seen << QString("settings: rows %1, schedule %2, tray %3")
                    .arg(window->queueRowCount())
                    .arg(window->Schedule->isLoaded())
                    .arg(window->Tray1->IsVisible());
    });
    // The schedule's start-up check leaves the window in its timer mode.
    trayLog.onAdd = [&] {
        seen << QString("tray: rows %1, schedule checked %2").arg(window->queueRowCount()).arg(window->Schedule->RunMode);
    };

    frmMain main(std::make_unique<ObservedTray>(trayLog));
    window = &main;
    main.Form_Load();
    QCOMPARE(seen, QStringList({"settings: rows 0, schedule 0, tray 0", "tray: rows 1, schedule checked 1"}));
}

void MainWindowTest::damagedHistoryIsKeptAsideWithWhatCanBeRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("queue");
    QTest::addColumn<QStringList>("completed");

    const QByteArray saved = historyText({cells("a.zip", "45%"), cells("b.zip")}, {cells("c.zip", "100%")}, "1/2/24");
    QTest::newRow("cut short") << saved.left(saved.indexOf("Complete List") + 20) << QStringList{"/tmp/a.zip", "/tmp/b.zip"}
                               << QStringList{};
    QByteArray noise(4096, '\0');
    QRandomGenerator random(4096);
    for (char& byte : noise)
        byte = char(random.bounded(256));
    QTest::newRow("random bytes") << noise << QStringList{} << QStringList{};
    QTest::newRow("one huge line") << QByteArray(10 * 1024 * 1024, 'x') << QStringList{} << QStringList{};
    QByteArray invalid = saved;
    invalid.replace("/tmp/b.zip", QByteArray("/tmp/\xff\x00\x01", 8));
    QTest::newRow("invalid text") << invalid << QStringList{"/tmp/a.zip"} << QStringList{"/tmp/c.zip"};
    QTest::newRow("unreadable") << QByteArray() << QStringList{} << QStringList{};
}

// A History.ini that cannot be read whole is kept aside as it is, never written over nor
// deleted; the rows that can be read are loaded and written anew at once, and the user hears of
// it once, with a line in the error log.
void MainWindowTest::damagedHistoryIsKeptAsideWithWhatCanBeRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, queue);
    QFETCH(QStringList, completed);
    const bool unreadable = QByteArray(QTest::currentDataTag()) == "unreadable";
    if (unreadable) {
        QVERIFY(QDir().mkpath(historyPath())); // a folder where the file should be
    } else {
        QFile file(historyPath());
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    const QDir data(QString::fromStdString(platform::dataDir().string()));
    const auto removeKept = qScopeGuard([&] {
        for (const QString& name : data.entryList({"History.ini.damaged-*"}, QDir::AllEntries | QDir::NoDotAndDotDot))
            QFileInfo(data.filePath(name)).isDir() ? QDir(data.filePath(name)).removeRecursively()
                                                   : QFile::remove(data.filePath(name));
    });
    const DamagedFileNotice notice;
    ScriptedPrompts prompts;
    prompts.answer(Answer::Ok);

    auto window = loadedWindow();
    QCOMPARE(columnOf(window->lstMain->rows(), engine::Column::SavePath), queue);
    QCOMPARE(columnOf(window->lstComplete->rows(), engine::Column::SavePath), completed);
    const QStringList kept = data.entryList({"History.ini.damaged-*"}, QDir::AllEntries | QDir::NoDotAndDotDot);
    QCOMPARE(kept.size(), 1);
    const QString keptPath = data.filePath(kept[0]);
    if (!unreadable)
        QCOMPARE(readWholeFile(keptPath), bytes);
    // What was read is on the disk again at once.
    const HistoryRows saved = savedHistory();
    QCOMPARE(int(saved.queue.size()), queue.size());
    QCOMPARE(int(saved.completed.size()), completed.size());
    QCOMPARE(QFileInfo::exists(historyPath()), !queue.isEmpty() || !completed.isEmpty());

    // Told once, from the event loop, where the file is kept; also at the shutdown's save.
    QTRY_COMPARE_WITH_TIMEOUT(prompts.asked().size(), std::size_t(1), 5000);
    QVERIFY2(prompts.asked()[0].text.contains(keptPath), qPrintable(prompts.asked()[0].text));
    window->lstMain->rows().addRow(1, cells("new.zip"));
    window->Flash_FSCommand(QStringLiteral("IDC_FS_close"), {});
    QCoreApplication::processEvents();
    QCOMPARE(prompts.asked().size(), std::size_t(1));
    QCOMPARE(int(savedHistory().queue.size()), queue.size() + 1);
    QCOMPARE(data.entryList({"History.ini.damaged-*"}, QDir::AllEntries | QDir::NoDotAndDotDot), kept);
    QVERIFY(readWholeFile(QString::fromStdString((platform::dataDir() / "errorlog.txt").string()))
                .contains(keptPath.toUtf8()));
}

void MainWindowTest::everyShutdownRoadSavesTheHistory_data()
{
    QTest::addColumn<QString>("road");
    QTest::newRow("window closed") << "close";
    QTest::newRow("Exit") << "exit";
    QTest::newRow("tray Close") << "tray";
    QTest::newRow("CloseYalt") << "CloseYalt";
    QTest::newRow("IDC_FS_close") << "movie";
}

void MainWindowTest::everyShutdownRoadSavesTheHistory()
{
    QFETCH(QString, road);
    auto window = loadedWindow();
    window->show();
    window->addQueueRow(1, cells("a.zip", "12%"));
    if (road == "close")
        window->close();
    else if (road == "exit")
        window->exit_mnu->trigger();
    else if (road == "tray")
        window->closeYalt_traymnu->trigger();
    else if (road == "CloseYalt")
        window->CloseYalt();
    else
        window->Flash_FSCommand("IDC_FS_close", "");

    QVERIFY(window->isUnloaded());
    QVERIFY(!window->isVisible());
    QCOMPARE(trayLog.calls.last(), QString("remove"));
    const HistoryRows saved = savedHistory();
    QCOMPARE(saved.queue.size(), std::size_t(1));
    QCOMPARE(saved.queue[0].mid(0, 6), cells("a.zip", "12%"));
}

void MainWindowTest::downloadWindowsShowTheProgramIcon()
{
    auto window = loadedWindow();
    QVERIFY(!QApplication::windowIcon().isNull());
    frmDownload& download = DownloadForms(0);
    download.Load();
    download.show();
    download.cmdHide->click();
    QCOMPARE(download.Tray1.TrayImage().cacheKey(), QApplication::windowIcon().cacheKey());
    // Without a notification area (offscreen) the window minimises, so it stays in reach.
    QVERIFY(platform::ui::trayAvailable() ? download.isHidden() : download.isMinimized());
    download.Unload();
}

void MainWindowTest::shutdownStopsDownloadsBeforeSaving()
{
    auto window = loadedWindow();
    const engine::RowHandle row = window->addQueueRow(1, cells("big.iso", "12%"));
    frmDownload& download = DownloadForms(0);
    download.Load();
    download.beginNewDownload();
    download.lstItem = row;
    download.setPhase(engine::DownloadPhase::Transferring, "Downloading");

    window->CloseYalt();
    // Stopping writes the received size into the row; the history must hold it, and the status
    // a stop gives: after the next start nothing runs for the row.
    QVERIFY(!download.isLoaded());
    QCOMPARE(savedHistory().queue.at(0).at(3), FormatSize(0));
    QCOMPARE(savedHistory().queue.at(0).at(4), QString("Paused/Stopped"));
}

void MainWindowTest::shutdownDuringABulkWalkEndsTheWalk_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("Pause All") << "IDC_FS_PauseAll";
    QTest::newRow("Resume All") << "IDC_FS_ResumeAll";
}

void MainWindowTest::shutdownDuringABulkWalkEndsTheWalk()
{
    QFETCH(QString, command);
    auto window = loadedWindow();
    // The close box, pressed while the walk lets events run.
    QTimer::singleShot(0, window.get(), [&] { window->Flash_FSCommand("IDC_FS_close", ""); });
    window->Flash_FSCommand(command, "");
    QVERIFY(window->isUnloaded());
    for (int i = 0; i < DownloadFormCount; ++i)
        QVERIFY2(!DownloadForms(i).isLoaded(), qPrintable(QString::number(i)));
}

void MainWindowTest::saveHistoryWritesLanguageAndDropsEmptyFile()
{
    writeHistory({cells("a.zip")}, {});
    frmMain window(std::make_unique<ObservedTray>(trayLog));
    LangFile = "Deutsch.ini";
    QVERIFY(window.SaveHistory());
    QVERIFY(!QFile::exists(historyPath()));
    // Per user, in our own registry, never in a settings file of the home folder.
    QCOMPARE(CRegister().REGGetSetting(HKEY_CURRENT_USER, "\\Software\\Quenmar\\Brisquel\\Language\\", "Name"),
             std::string("Deutsch.ini"));
    QCOMPARE(CRegister().REGGetSetting(HKEY_LOCAL_MACHINE, "\\Software\\Quenmar\\Brisquel\\Language\\", "Name"),
             std::string());
    QVERIFY(!QFile::exists(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Quenmar/Brisquel.conf"));
}

void MainWindowTest::listsAreSavedSoonAfterTheyChange()
{
    auto window = loadedWindow();
    const engine::RowHandle row = window->addQueueRow(1, cells("a.zip", "12%"));
    QTRY_COMPARE_WITH_TIMEOUT(savedQueueCell(1), QString("/tmp/a.zip"), 10000);
    QCOMPARE(savedHistory().queue.at(0).mid(0, 6), cells("a.zip", "12%"));

    // A download that changes its row all the time does not put the save off. While it runs the
    // file keeps the row as a stop leaves it, which is what a restart after a crash finds.
    frmDownload& download = DownloadForms(0);
    download.Load();
    download.beginNewDownload();
    download.lstItem = row;
    download.setPhase(engine::DownloadPhase::Transferring, "Downloading");
    int percent = 12;
    QTimer progress;
    connect(&progress, &QTimer::timeout, this, [&] { row->setCell(engine::Column::Percent, QString("%1%").arg(++percent)); });
    progress.start(100);
    QTRY_VERIFY_WITH_TIMEOUT(savedQueueCell(2) != "12%", 10000);
    progress.stop();
    QCOMPARE(savedQueueCell(5), QString("Paused/Stopped"));
    QCOMPARE(row->cell(engine::Column::Status), QString("Downloading"));

    window->lstComplete->rows().addRow(4, cells("b.zip", "100%"));
    QTRY_COMPARE_WITH_TIMEOUT(savedHistory().completed.size(), std::size_t(1), 10000);
    window->CloseYalt();
}

void MainWindowTest::settingsWindowIsLoadedOnceAndKeepsTheSaveAsFolder()
{
    QTemporaryDir folders;
    QVERIFY(QDir().mkpath(folders.filePath("new")) && QDir().mkpath(folders.filePath("newer")));
    const QString old = folders.filePath("old/a.zip");
    QFile ini(QString::fromStdString(settingsIniPath().string()));
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(old.toUtf8() + "\r\nLogins:\r\n");
    ini.close();
    // As the program wires it: the loader and OK read "Settings.ini" into the settings holder.
    SettingsHolder::install();

    auto window = loadedWindow();
    QVERIFY(frmSettings::isLoaded());
    frmSettings* settings = &frmSettings::instance();
    QVERIFY(!settings->isVisible());
    QCOMPARE(LastSavePath, old);
    store("Timeout", "77"); // stored after the window loaded

    // The save-as prompt chooses another folder.
    const QString chosen = folders.filePath("new/b.zip");
    answerSaveAs(chosen);
    frmFile::prompt("http://127.0.0.1/b.zip", window.get());
    frmFile::instance().cmdCancel->click();
    QCOMPARE(LastSavePath, chosen);

    struct Seen {
        QWidget* window = nullptr;
        QString lastDir;
        QString timeout;
    };
    const auto open = [&](const std::function<void()>& command, bool ok) {
        Seen seen;
        onNextModal([&, ok](QWidget* modal) {
            seen = {modal, settings->lblLastDir->text(), settings->txtTimeout->text()};
            (ok ? settings->cmdOK : settings->cmdCancel)->click();
        });
        command();
        return seen;
    };

    // Shown as loaded at start-up, not loaded again: the folder chosen since is not lost.
    Seen seen = open([&] { window->settings_mnu->trigger(); }, false);
    QCOMPARE(seen.window, settings);
    QCOMPARE(seen.timeout, QString("60"));
    QCOMPARE(seen.lastDir, folders.filePath("new"));
    QCOMPARE(LastSavePath, chosen);

    // Closed, it loads again at the next showing: the stored values, the folder still the chosen one.
    const QString newer = folders.filePath("newer/c.zip");
    LastSavePath = newer;
    seen = open([&] { window->Flash_FSCommand("IDC_FS_Settings", ""); }, true);
    QCOMPARE(seen.window, settings);
    QCOMPARE(seen.timeout, QString("77"));
    QCOMPARE(seen.lastDir, folders.filePath("newer"));
    QCOMPARE(LastSavePath, newer);
    QCOMPARE(settingsIniFirstLine(), newer.toUtf8());
    QCOMPARE(lastSaveFolder(), folders.filePath("newer"));

    seen = open([&] { window->settings_traymnu->trigger(); }, false);
    QCOMPARE(seen.window, settings);
    QCOMPARE(LastSavePath, newer);
    window->CloseYalt();
    QVERIFY(!frmSettings::isLoaded());
    QFile::remove(QString::fromStdString(settingsIniPath().string()));
}

// The settings window loads at start-up before the loader fills the settings; pressing OK in it
// unchanged must not store the empty globals of that moment.
void MainWindowTest::settingsOkOnAFreshProfileStoresTheStallIntervals()
{
    const QString registry = QString::fromStdString(platform::registryDir().string());
    QDir(registry).removeRecursively();
    QDir().mkpath(registry);
    // As in a program that has just started.
    TimeResume = 0;
    TimeNoResume = 0;
    SettingsHolder::install();

    auto window = loadedWindow();
    frmSettings& settings = frmSettings::instance();
    QString shown;
    onNextModal([&](QWidget*) {
        shown = settings.txtTimeResume->text() + ' ' + settings.txtTimeNoResume->text();
        settings.cmdOK->click();
    });
    window->settings_mnu->trigger();
    QCOMPARE(shown, QString("5 10"));
    QCOMPARE(stored("TimeResume"), std::string("300"));
    QCOMPARE(stored("TimeNoResume"), std::string("600"));
    QCOMPARE(TimeResume, qint16(300));
    QCOMPARE(TimeNoResume, qint16(600));
    window->CloseYalt();
}

void MainWindowTest::quitWithUnsavedSettingsAsks()
{
    auto window = loadedWindow();
    frmSettings& settings = frmSettings::instance();
    settings.show();
    settings.txtRetries->setText("9");
    {
        ScriptedPrompts script;
        script.answer(Answer::No);
        window->CloseYalt();
        QCOMPARE(script.asked().at(0).text, QString("settings changed , Are you sure you want to quit with out saving??"));
        QCOMPARE(script.asked().at(0).title, QString("Brisquel"));
    }
    // No: the program runs on with the changes still in the window.
    QVERIFY(!window->isUnloaded());
    QVERIFY(window->Tray1->IsVisible());
    QVERIFY(settings.isVisible());
    QCOMPARE(settings.txtRetries->text(), QString("9"));
    {
        ScriptedPrompts script;
        script.answer(Answer::Yes);
        window->Flash_FSCommand("IDC_FS_close", "");
    }
    QVERIFY(window->isUnloaded());
    QVERIFY(!settings.isVisible() && !frmSettings::isLoaded());
    QVERIFY(stored("Retries") != "9");
}

void MainWindowTest::terminationRequestWaitsOnNoQuestion()
{
    auto window = loadedWindow();
    frmSettings& settings = frmSettings::instance();
    settings.show();
    settings.txtRetries->setText("9");
    {
        // Exit asks; the request that comes while the question is open ends the program all the
        // same, dropping the change, and asks nothing itself.
        HeldPrompts person(Answer::No, [&] { window->endOnRequest(); });
        window->exit_mnu->trigger();
        QCOMPARE(person.asked().size(), std::size_t(1));
    }
    QVERIFY(window->isUnloaded());
    QVERIFY(!settings.isVisible() && !frmSettings::isLoaded());
    QVERIFY(stored("Retries") != "9");
    QCOMPARE(trayLog.calls.last(), QString("remove"));
}

void MainWindowTest::enterUrlHasNoOwnerAfterAddUrl()
{
    auto window = loadedWindow();
    QWidget* owner = nullptr;
    bool modal = false;
    onNextModal([&](QWidget* shown) {
        owner = shown->parentWidget();
        modal = shown->isModal();
        qobject_cast<QDialog*>(shown)->reject();
    });
    window->Add_mnu->trigger();
    QCOMPARE(owner, window.get());
    QVERIFY(modal);

    window->enterurl_traymnu->trigger();
    frmURL& add = frmURL::instance();
    QVERIFY(add.isVisible());
    QCOMPARE(add.parentWidget(), nullptr);
    QVERIFY(!add.isModal());
    add.reject();
}

void MainWindowTest::popUpMenusOpenOnlyWhereTheyBelong()
{
    auto window = loadedWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    for (QAction* entry : window->menuBar()->actions())
        QVERIFY(entry->menu() != window->TRAYMNU && entry->menu() != window->queue_mnu);

    emit window->Tray1->RightClick();
    QTRY_VERIFY(window->TRAYMNU->isVisible());
    window->TRAYMNU->hide();
    emit window->lstMain->MouseDown(Qt::RightButton, window->lstMain->mapToGlobal(QPoint(10, 10)));
    QTRY_VERIFY(window->queue_mnu->isVisible());
    window->queue_mnu->hide();
}

void MainWindowTest::fixedWindowsOfferNoMaximise()
{
    auto window = loadedWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    frmDownload& download = DownloadForms(0);
    download.Load();
    download.show();
    for (QWidget* fixed : std::initializer_list<QWidget*>{window.get(), &download}) {
        const Qt::WindowFlags flags = fixed->windowFlags();
        QVERIFY2(!flags.testFlag(Qt::WindowMaximizeButtonHint), fixed->metaObject()->className());
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint) && flags.testFlag(Qt::WindowCloseButtonHint));
        QCOMPARE(fixed->minimumSize(), fixed->maximumSize());
    }
    download.Unload();
}

void MainWindowTest::listCommands()
{
    auto window = loadedWindow();
    QWidget* queue = window->lstMain;
    QWidget* done = window->lstComplete;

    window->Flash_FSCommand("IDC_FS_HideB", "any argument");
    QVERIFY(queue->isHidden());
    QVERIFY(!done->isHidden());
    window->Flash_FSCommand("IDC_FS_ShowB", "");
    QVERIFY(!queue->isHidden());
    window->Flash_FSCommand("IDC_FS_HideC", "");
    QVERIFY(done->isHidden());
    window->Flash_FSCommand("IDC_FS_ShowC", "");
    QVERIFY(!done->isHidden());

    // About hides both; closing it shows both, also one hidden before.
    window->Flash_FSCommand("IDC_FS_HideB", "");
    window->Flash_FSCommand("IDC_FS_about", "");
    QVERIFY(queue->isHidden() && done->isHidden());
    QVERIFY(window->Flash->aboutPageShown());
    window->Flash_FSCommand("IDC_FS_closeAbout", "");
    QVERIFY(!queue->isHidden() && !done->isHidden());
    QVERIFY(!window->Flash->aboutPageShown());

    window->About_mnu->trigger();
    QVERIFY(queue->isHidden() && done->isHidden());
}

void MainWindowTest::commandsThatDoNothing_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("other case") << "idc_fs_close";
    QTest::newRow("trailing blank") << "IDC_FS_close ";
    QTest::newRow("leading blank") << " IDC_FS_HideB";
    QTest::newRow("unknown") << "IDC_FS_Format";
    QTest::newRow("empty") << "";
}

void MainWindowTest::commandsThatDoNothing()
{
    QFETCH(QString, command);
    auto window = loadedWindow();
    window->show();
    window->addQueueRow(1, cells("a.zip"));
    window->Flash_FSCommand(command, "IDC_FS_close");
    QVERIFY(!window->isUnloaded());
    QVERIFY(window->isVisible());
    QVERIFY(window->lstMain->isVisible());
    QVERIFY(!QFile::exists(historyPath()));
}

void MainWindowTest::windowCommands()
{
    auto window = loadedWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->Flash_FSCommand("IDC_FS_drag", ""); // the window system moves it; nothing else changes
    QVERIFY(window->isVisible());
    window->Flash_FSCommand("IDC_FS_minimize", "");
    QVERIFY(window->isMinimized());

    window->showNormal();
    window->Flash_FSCommand("IDC_FS_tray", "");
    // Hidden to the notification area, or minimised where the desktop has none.
    QVERIFY(window->isHidden() || window->isMinimized());
    QVERIFY(window->Tray1->IsVisible());
    window->showstatus_traymnu->trigger();
    QVERIFY(window->isVisible());
    QVERIFY(!window->isUnloaded());
}

void MainWindowTest::userGuideOpensWithTheDesktop()
{
    QDesktopServices::setUrlHandler("file", this, "openUrl");
    auto window = loadedWindow();
    window->Flash_FSCommand("IDC_FS_UserGuide", "");
    window->UserGuide_mnu->trigger();
    QDesktopServices::unsetUrlHandler("file");
    const QUrl help = QUrl::fromLocalFile(GetAppFilePath("ZqHelp.chm"));
    QCOMPARE(openedUrls, QList<QUrl>({help, help}));
}

void MainWindowTest::launchFtpClient()
{
    QTemporaryDir programDir;
    const QString marker = programDir.filePath("started");
    QFile client(programDir.filePath("Ostrevy"));
    QVERIFY(client.open(QIODevice::WriteOnly));
    client.write(QString("#!/bin/sh\necho \"$#\" > '%1'\n").arg(marker).toUtf8());
    client.close();
    client.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    auto window = loadedWindow();
    window->addQueueRow(1, cells("a.zip"));
    ProgramFolder folder(programDir.path());
    window->Flash_FSCommand("IDC_FS_launchFTP", "");

    QVERIFY(window->isUnloaded());
    QCOMPARE(savedHistory().queue.size(), std::size_t(1));
    QCOMPARE(trayLog.calls.last(), QString("remove"));
    // The client ran, with no arguments.
    const auto argumentCount = [&] { return readWholeFile(marker).trimmed(); };
    QTRY_COMPARE_WITH_TIMEOUT(argumentCount(), QByteArray("0"), 10000);
}

void MainWindowTest::launchFtpClientMissing()
{
    QTemporaryDir programDir;
    auto window = loadedWindow();
    window->addQueueRow(1, cells("a.zip"));
    ProgramFolder folder(programDir.path());
    window->Flash_FSCommand("IDC_FS_launchFTP", "");
    QVERIFY(window->isUnloaded());
    QCOMPARE(savedHistory().queue.size(), std::size_t(1));
    QCOMPARE(trayLog.calls.last(), QString("remove"));
}

void MainWindowTest::headerClickSortsAsTextAndFlips()
{
    auto window = loadedWindow();
    for (const QString percent : {"9%", "100%", "45%"})
        window->addQueueRow(1, cells("f" + percent, percent));
    const engine::RowHandle nine = window->queueRow(1);
    QHeaderView* header = window->lstMain->horizontalHeader();

    emit header->sectionClicked(2);
    QCOMPARE(columnOf(window->lstMain->rows(), engine::Column::Percent), QStringList({"100%", "45%", "9%"}));
    QCOMPARE(nine->queuePosition(), 3);
    emit header->sectionClicked(2);
    QCOMPARE(columnOf(window->lstMain->rows(), engine::Column::Percent), QStringList({"9%", "45%", "100%"}));
    // The order flips whichever column is clicked.
    emit header->sectionClicked(1);
    QCOMPARE(columnOf(window->lstMain->rows(), engine::Column::Percent), QStringList({"100%", "45%", "9%"}));
}

void MainWindowTest::removingRowsLeavesDownloadsHarmless()
{
    auto window = loadedWindow();
    const engine::RowHandle first = window->addQueueRow(1, cells("a.zip"));
    const engine::RowHandle running = window->addQueueRow(1, cells("b.zip"));
    const engine::RowHandle last = window->addQueueRow(1, cells("c.zip"));

    window->lstMain->selectionModel()->select(window->lstMain->model()->index(1, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    window->mnuRemoveSelection->trigger();
    QCOMPARE(window->queueRowCount(), 2);
    QVERIFY(!running->isAlive());
    QCOMPARE(running->queuePosition(), 0);

    // The download's later writes go nowhere.
    running->setCell(engine::Column::Percent, "50%");
    running->setIcon(4);
    window->moveToCompleted(running);
    QCOMPARE(columnOf(window->lstMain->rows(), engine::Column::Percent), QStringList({"0%", "0%"}));
    QCOMPARE(window->lstComplete->rows().count(), 0);
    QCOMPARE(last->queuePosition(), 2);
    last->setCell(engine::Column::Percent, "7%");
    QCOMPARE(window->queueRow(2)->cell(engine::Column::Percent), QString("7%"));
    QVERIFY(first->isAlive());
}

void MainWindowTest::listMenus()
{
    auto window = loadedWindow();
    for (int i = 0; i < 3; ++i) {
        window->addQueueRow(1, cells(QString("q%1").arg(i)));
        window->lstComplete->rows().addRow(4, cells(QString("c%1").arg(i), "100%"));
    }
    window->mnuSelectAll->trigger();
    QCOMPARE(window->lstMain->selectedRows(), std::vector<int>({0, 1, 2}));
    window->mnuDeSelectAll->trigger();
    QVERIFY(window->lstMain->selectedRows().empty());
    window->mnuClearQueue->trigger();
    QCOMPARE(window->queueRowCount(), 0);

    window->lstComplete->selectionModel()->select(window->lstComplete->model()->index(0, 0),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    window->mnuComRemoveSelection->trigger();
    QCOMPARE(columnOf(window->lstComplete->rows(), engine::Column::SavePath), QStringList({"/tmp/c1", "/tmp/c2"}));
    window->mnuComRemoveAll->trigger();
    QCOMPARE(window->lstComplete->rows().count(), 0);
    QVERIFY(!window->lstComplete->acceptDrops());
}

void MainWindowTest::completedDownloadMovesToTheCompletedList()
{
    auto window = loadedWindow();
    window->addQueueRow(1, cells("a.zip"));
    const engine::RowHandle row = window->addQueueRow(1, cells("b.zip"));
    row->setCell(engine::Column::Date, "old date");
    row->setCell(engine::Column::Percent, "100%");
    window->moveToCompleted(row);

    QVERIFY(!row->isAlive());
    QCOMPARE(window->queueRowCount(), 1);
    const DownloadListRowHandle done = window->lstComplete->rows().row(0);
    QCOMPARE(done->icon(), 4);
    QCOMPARE(done->cells().mid(0, 6), QStringList({"/tmp/b.zip", "100%", "N/A", "N/A", "Not Downloaded",
                                                   "http://127.0.0.1/b.zip"}));
    QCOMPARE(done->cell(engine::Column::Date), QString());
    QCOMPARE(done->queuePosition(), 0);
}

void MainWindowTest::listsNeverShowAPassword()
{
    auto window = loadedWindow();
    QStringList row = cells("f.bin");
    row[5] = QStringLiteral("ftp://joe:secret@127.0.0.1/f.bin");
    window->lstMain->rows().addRow(1, row);
    const QModelIndex url = window->lstMain->model()->index(0, int(engine::Column::Url));
    QCOMPARE(url.data(Qt::DisplayRole).toString(), QString("ftp://joe:***@127.0.0.1/f.bin"));
    QVERIFY(!url.data(Qt::ToolTipRole).toString().contains("secret"));
    // Re-download still has the whole URL.
    QCOMPARE(window->lstMain->rows().row(0)->cell(engine::Column::Url), row[5]);
}

QUENMAR_TEST_MAIN(MainWindowTest)
#include "tst_frmmain.moc"
