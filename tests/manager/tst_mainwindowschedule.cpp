/*
 * Drives a loaded main window through its schedule timer ExtraTimer1 and its Schedule dialog, with
 * settings stored first and the dialog's clock fixed so that each check sees a known time. Ticks
 * are raised by emitting the timer's Timer signal. Dialogs are handled from a zero-delay single
 * shot that runs inside the modal loop opened by Flash_FSCommand. The last test covers the bulk
 * menu and the status bar rate text.
 */
#include "engine/downloadforms.h"
#include "engine/frmdownload.h"
#include "manager/frmmain.h"
#include "manager/frmschedule.h"
#include "shared/storedsettings.h"
#include "shared/extratimer.h"
#include "tests/support/downloadtesthelpers.h"
#include "tests/support/testenvironment.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

namespace {

// Accepts every tray call and does nothing, so the window can load without a real tray.
class SilentTray : public platform::ui::TrayBackend {
public:
    void add(const platform::ui::TrayIconData&) override {}
    void modify(const platform::ui::TrayIconData&) override {}
    void remove() override {}
    void balloon(const platform::ui::TrayIconData&, const platform::ui::TrayBalloon&) override {}
};

// Writes each name and value pair to the stored settings, in order.
void storeSchedule(const QList<std::pair<const char*, const char*>>& values)
{
    for (const auto& [name, value] : values)
        storeSetting(name, value);
}

// Returns "<missing>" for a name that has no stored value.
QString storedSchedule(const char* name)
{
    return QString::fromStdString(
        storedSetting(name, "<missing>"));
}

} // namespace

// The main window's schedule timer, schedule command, bulk commands and rate display.
class tst_MainWindowSchedule : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void startupCheckArmsAndTickStartsQueue();
    void scheduleCommandShowsWindowForTheButton();
    void tickWhileTheUserEditsTheScheduleWaitsForTheWindow();
    void waitingTickDoesNotRunAfterShutdown();
    void bulkMenusAndRateDisplay();

private:
    std::unique_ptr<frmMain> loadedWindow();
};

void tst_MainWindowSchedule::cleanup()
{
    // Unloads every download window after each test, so no running download carries into the next
    // one.
    UnloadDownloadWindows();
}

std::unique_ptr<frmMain> tst_MainWindowSchedule::loadedWindow()
{
    // The window takes ownership of the tray backend; Form_Load runs the startup steps, and the
    // first test shows these include arming the schedule timer.
    auto window = std::make_unique<frmMain>(std::make_unique<SilentTray>());
    window->Form_Load();
    return window;
}

void tst_MainWindowSchedule::startupCheckArmsAndTickStartsQueue()
{
    // Chosen days with none ticked: every check waits for the next midnight.
    storeSchedule({{"NoSchedule", "0"}, {"Today", "False"}, {"SelectDay", "True"}});
    auto window = loadedWindow();
    // With chosen days and none ticked, the startup check arms ExtraTimer1 in minutes toward
    // midnight.
    QVERIFY(window->ExtraTimer1->Enabled());
    QCOMPARE(window->ExtraTimer1->IntervalUnit(), qint32(ExtraTimer::Minutes));

    SilentServer server;
    QTemporaryDir dir;
    window->addQueueRow(1, {dir.filePath("a.bin"), "0%", "N/A", "N/A", "Not Downloaded", server.url("http", "a.bin")});
    storeSchedule({{"Today", "True"}, {"SelectDay", "False"}, {"SchHour", "11"}, {"SchType", "PM"}});
    // 22:59:59.5 lies in the last second before 11 PM, which a tick counts as the start time.
    window->Schedule->setClock([] { return QDateTime(QDate(2024, 5, 6), QTime(22, 59, 59, 500)); });
    window->Schedule->Unload();   // the tick loads it again and reads the new values
    emit window->ExtraTimer1->Timer();

    // Today only: after the run the timer is off, and download form 0 holds queue row 1.
    QVERIFY(!window->ExtraTimer1->Enabled());
    QVERIFY(DownloadForms(0).isDownloadRunning());
    QVERIFY(DownloadForms(0).lstItem == window->queueRow(1));
}

void tst_MainWindowSchedule::scheduleCommandShowsWindowForTheButton()
{
    auto window = loadedWindow();
    // Set beforehand, so the check below proves that the command clears it.
    window->Schedule->RunMode = true;
    bool shown = false;
    // The zero-delay shot runs inside the dialog's modal event loop, because Flash_FSCommand does
    // not return until the dialog closes.
    QTimer::singleShot(0, this, [&] {
        if (auto* dialog = qobject_cast<frmSchedule*>(QApplication::activeModalWidget())) {
            shown = dialog == window->Schedule && !dialog->RunMode;
            dialog->cmdCancel->click();
        }
    });
    window->Flash_FSCommand("IDC_FS_Schedule", "");
    QVERIFY(shown);
    QVERIFY(!window->Schedule->isVisible());
}

void tst_MainWindowSchedule::tickWhileTheUserEditsTheScheduleWaitsForTheWindow()
{
    storeSchedule({{"NoSchedule", "0"}, {"Today", "True"}, {"SelectDay", "False"}, {"SchHour", "11"},
                   {"SchMinute", ":00"}, {"SchType", "PM"}});
    auto window = loadedWindow();
    window->Schedule->setClock([] { return QDateTime(QDate(2024, 5, 6), QTime(22, 40, 10, 500)); });
    window->Schedule->Unload();
    bool openAfterTick = false;
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<frmSchedule*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->cmbMinute->setCurrentText(":30");   // not confirmed
        // The tick arrives while the dialog is open; it must neither read the unconfirmed :30 nor
        // close the dialog.
        emit window->ExtraTimer1->Timer();
        openAfterTick = dialog->isVisible();
        dialog->cmdCancel->click();
    });
    window->Flash_FSCommand("IDC_FS_Schedule", "");

    QVERIFY(openAfterTick);
    // Cancel stored nothing, so the minute is still :00.
    QCOMPARE(storedSchedule("SchMinute"), QStringLiteral(":00"));
    // The tick ran once the window closed, on the stored choice: 19 minutes to 11 PM.
    QVERIFY(window->ExtraTimer1->Enabled());
    QCOMPARE(window->ExtraTimer1->IntervalUnit(), qint32(ExtraTimer::Minutes));
    // From 22:40:10.5 to 23:00 is 19 minutes 49.5 seconds, and only the whole minutes, 19, are
    // armed.
    QCOMPARE(window->ExtraTimer1->Interval(), 19);
}

void tst_MainWindowSchedule::waitingTickDoesNotRunAfterShutdown()
{
    storeSchedule({{"NoSchedule", "0"}, {"Today", "True"}, {"SelectDay", "False"}, {"SchHour", "11"},
                   {"SchMinute", ":00"}, {"SchType", "PM"}});
    auto window = loadedWindow();
    SilentServer server;
    QTemporaryDir dir;
    window->addQueueRow(1, {dir.filePath("a.bin"), "0%", "N/A", "N/A", "Not Downloaded", server.url("http", "a.bin")});
    window->Schedule->setClock([] { return QDateTime(QDate(2024, 5, 6), QTime(22, 59, 59, 500)); });
    window->Schedule->Unload();
    QTimer::singleShot(0, this, [&] {
        if (!QApplication::activeModalWidget())
            return;
        emit window->ExtraTimer1->Timer();   // the start time, reached while the window is open
        // The window shuts down while the tick from the line above is still waiting for the dialog
        // to close.
        window->CloseYalt();
    });
    window->Flash_FSCommand("IDC_FS_Schedule", "");

    // The window is unloaded and no download form runs, so the waiting tick was dropped along with
    // the window.
    QVERIFY(window->isUnloaded());
    for (int i = 0; i < DownloadFormCount; ++i)
        QVERIFY(!DownloadForms(i).isDownloadRunning());
}

void tst_MainWindowSchedule::bulkMenusAndRateDisplay()
{
    auto window = loadedWindow();
    // Pause all is expected to load every download form.
    window->pauseall_mnu->trigger();
    for (int i = 0; i < DownloadFormCount; ++i)
        QVERIFY(DownloadForms(i).isLoaded());

    window->addQueueRow(1, {"/nowhere/a.bin", "0%", "N/A", "N/A", "Not Downloaded", "http://127.0.0.1:9/a.bin"});
    // Form 3's rate of 123456 is shown divided by 1000, as 123.456. QTRY polls for up to 5000 ms
    // because the panel text changes later, not at this assignment.
    DownloadForms(3).intTransferRate = 123456;
    QTRY_COMPARE_WITH_TIMEOUT(window->StatusBarPanel1->text(), QStringLiteral("Total Transfer Rate: 123.456 Kbps"),
                              5000);
    // Reset so that the rate does not leak into later tests.
    DownloadForms(3).intTransferRate = 0;
}

QUENMAR_TEST_MAIN(tst_MainWindowSchedule)
#include "tst_mainwindowschedule.moc"
