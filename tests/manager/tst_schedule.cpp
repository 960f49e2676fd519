/*
 * Tests the schedule. scheduleStartTime turns hour, minute and type into a clock time.
 * checkSchedule decides from a choice and the current time whether the start is waiting, reached,
 * past or on another day, and what to arm the timer with. frmSchedule stores the choice and arms
 * an ExtraTimer from OK or from InitTimer, and runScheduleTick starts queue rows once the time is
 * reached. Every test begins with all schedule settings deleted, and the window's clock reads
 * now_, so moving now_ moves the time that each check sees.
 */
#include "engine/downloadforms.h"
#include "engine/frmdownload.h"
#include "manager/frmschedule.h"
#include "manager/schedulearming.h"
#include "manager/scheduledrun.h"
#include "platform/paths/paths.h"
#include "platform/ui/scriptedprompts.h"
#include "shared/cregister.h"
#include "shared/extratimer.h"
#include "shared/storedsettings.h"
#include "tests/support/downloadtesthelpers.h"
#include "tests/support/fakefrontend.h"
#include "tests/support/testenvironment.h"
#include "tests/support/unreadablehive.h"
#include "tests/support/wholefile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <memory>

using platform::ui::Answer;
using platform::ui::ScriptedPrompts;

// Lets outcomes pass through QTest data columns.
Q_DECLARE_METATYPE(ScheduleOutcome)

namespace {

// 2024-05-05 is a Sunday.
const QDate sunday(2024, 5, 5);
// The day after, a Monday, used as today in most tests.
const QDate monday(2024, 5, 6);

// Stores each pair through storeSetting, converting both strings.
void store(const QList<std::pair<QString, QString>>& values)
{
    for (const auto& [name, value] : values)
        storeSetting(name.toStdString(), value.toStdString());
}

// Returns "<missing>" when nothing is stored under the name.
QString stored(const char* name)
{
    return QString::fromStdString(storedSetting(name, "<missing>"));
}

// "11 PM today only", the worked example.
void storeElevenPm(const QString& today = QStringLiteral("True"))
{
    // "True" gives today only; anything else selects chosen days, with no day ticked until a test
    // stores one.
    store({{"NoSchedule", "0"}, {"SchHour", "11"}, {"SchMinute", ":00"}, {"SchType", "PM"},
           {"Today", today}, {"SelectDay", today == "True" ? "False" : "True"}});
}

} // namespace

class tst_Schedule : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startTime_data();
    void startTime();
    void check_data();
    void check();

    void defaultsStoreWithoutArming();
    void okArmsForTheRestAndStores();
    void timeErrorsFromOkButSilentInTimerMode_data();
    void timeErrorsFromOkButSilentInTimerMode();
    void cancelAndCloseStoreNothing();
    void failedStoreIsToldAndKeepsTheWindowOpen();
    void hourAbove12Switches24Hr();
    void storedValuesSetControls();
    void chosenDays_data();
    void chosenDays();
    void timerPhasesReachStart();
    void scheduledRunStartsWaitingRows();
    void weeklyScheduleRearmsAfterRun();
    void startupAfterTimeKeepsWeeklySchedule();
    void scheduledRunExistRule_data();
    void scheduledRunExistRule();

private:
    void makeWindow(const QDateTime& now);
    void setNow(const QDateTime& now) { now_ = now; }
    QString url(const QString& name) const { return server_->url(QStringLiteral("http"), name); }
    QString path(const QString& name) const { return dir_->filePath(name); }

    std::unique_ptr<FakeFrontEnd> front_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<SilentServer> server_;
    std::unique_ptr<ExtraTimer> timer_;
    // Built from *timer_, and the tests check that same timer after each action, so it must be
    // reset before timer_.
    std::unique_ptr<frmSchedule> schedule_;
    // The time the window's clock returns; tests move it to step time forward.
    QDateTime now_;
};

void tst_Schedule::init()
{
    front_ = std::make_unique<FakeFrontEnd>();
    dir_ = std::make_unique<QTemporaryDir>();
    server_ = std::make_unique<SilentServer>();
    timer_ = std::make_unique<ExtraTimer>();
    // Deleting every schedule value makes each test start from the window's defaults.
    for (const char* name : {"NoSchedule", "SchHour", "SchMinute", "SchType", "Today", "SelectDay", "Sat", "Sun",
                             "Mon", "Tue", "Wed", "Thr", "fri", "OverWrite", "Resume", "Skip"})
        CRegister().REGDeleteSetting(HKEY_LOCAL_MACHINE, SettingsKey, name);
    // Globals shared with the scheduled run, reset so that no test sees the state left by the last
    // one.
    ScheduleRunning = false;
    ScheduleExistAction = 0;
}

void tst_Schedule::cleanup()
{
    // Download windows go first, then the schedule window before the timer it arms.
    UnloadDownloadWindows();
    schedule_.reset();
    timer_.reset();
    server_.reset();
    front_.reset();
}

void tst_Schedule::makeWindow(const QDateTime& now)
{
    now_ = now;
    schedule_ = std::make_unique<frmSchedule>(*timer_);
    // The lambda reads now_ on every call, so setNow or a direct change to now_ takes effect
    // without a new window.
    schedule_->setClock([this] { return now_; });
}

void tst_Schedule::startTime_data()
{
    QTest::addColumn<QString>("hour");
    QTest::addColumn<QString>("minute");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("expected");   // minutes after midnight, -1 for no time
    QTest::newRow("11 PM") << "11" << ":00" << "PM" << 23 * 60;
    QTest::newRow("9:05 AM") << "9" << ":05" << "AM" << 9 * 60 + 5;
    // 12 PM stays at hour 12, noon.
    QTest::newRow("12 PM is noon") << "12" << ":30" << "PM" << 12 * 60 + 30;
    // 12 AM maps to hour 0, so 12:15 AM is 15 minutes after midnight.
    QTest::newRow("12 AM is midnight") << "12" << ":15" << "AM" << 15;
    QTest::newRow("13 24HR") << "13" << ":00" << "24HR" << 13 * 60;
    QTest::newRow("00 24HR") << "00" << ":55" << "24HR" << 55;
    // A minute without the colon reads as minute 0, so "10" and "30" give 10:00.
    QTest::newRow("minute without colon") << "10" << "30" << "AM" << 10 * 60;
    // Hours above 12 are valid only with the 24HR type, and 24 never is.
    QTest::newRow("13 AM") << "13" << ":00" << "AM" << -1;
    QTest::newRow("13 PM") << "13" << ":00" << "PM" << -1;
    QTest::newRow("24 24HR") << "24" << ":00" << "24HR" << -1;
    QTest::newRow("hour not a number") << "ten" << ":00" << "AM" << -1;
    QTest::newRow("hour empty") << "" << ":00" << "24HR" << -1;
    QTest::newRow("minute not a number") << "10" << ":xx" << "AM" << -1;
    // A colon with no digits, or a minute above 59, gives no time.
    QTest::newRow("minute colon only") << "10" << ":" << "AM" << -1;
    QTest::newRow("minute 75") << "10" << ":75" << "24HR" << -1;
}

void tst_Schedule::startTime()
{
    QFETCH(QString, hour);
    QFETCH(QString, minute);
    QFETCH(QString, type);
    QFETCH(int, expected);
    const auto start = scheduleStartTime(hour, minute, type);
    QCOMPARE(start ? start->hour * 60 + start->minute : -1, expected);
}

void tst_Schedule::check_data()
{
    QTest::addColumn<bool>("todayOnly");
    QTest::addColumn<bool>("scheduledToday");
    QTest::addColumn<QTime>("now");
    QTest::addColumn<bool>("timerMode");
    QTest::addColumn<ScheduleOutcome>("outcome");
    QTest::addColumn<int>("unit");       // -1: nothing armed
    QTest::addColumn<int>("interval");

    // Start 23:00:00 throughout.
    const int minutes = ExtraTimer::Minutes;
    const int seconds = ExtraTimer::Seconds;
    // 22:40:10.5 is 19 minutes 49.5 seconds before 23:00; the minute arming counts only whole
    // minutes, so 19.
    QTest::newRow("OK far ahead arms minutes") << true << false << QTime(22, 40, 10, 500) << false
                                               << ScheduleOutcome::Waiting << minutes << 19;
    // In timer mode with under a minute left, 49.5 seconds become 49 whole seconds less one, so
    // 48.
    QTest::newRow("next check arms seconds less one") << true << false << QTime(22, 59, 10, 500) << true
                                                      << ScheduleOutcome::Waiting << seconds << 48;
    // With 1.5 seconds left, one whole second less one gives 0.
    QTest::newRow("one second left arms 0") << true << false << QTime(22, 59, 58, 500) << true
                                            << ScheduleOutcome::Waiting << seconds << 0;
    // Within the last second, with 0.8 seconds left, the start counts as reached and nothing is
    // armed.
    QTest::newRow("last second reached") << true << false << QTime(22, 59, 59, 200) << true
                                         << ScheduleOutcome::Reached << -1 << 0;
    // A timer tick just after 23:00 still counts as reached, while an OK at the same moment
    // reports a previous time.
    QTest::newRow("late tick reached") << true << false << QTime(23, 0, 0, 400) << true
                                       << ScheduleOutcome::Reached << -1 << 0;
    QTest::newRow("OK just after is previous") << true << false << QTime(23, 0, 0, 400) << false
                                               << ScheduleOutcome::PreviousTime << -1 << 0;
    // Minutes still decide while a whole minute or more is left: 19 minutes 0.5 seconds arms 19
    // minutes, not seconds.
    QTest::newRow("0 s with minutes left arms minutes") << true << false << QTime(22, 40, 59, 500) << false
                                                        << ScheduleOutcome::Waiting << minutes << 19;
    QTest::newRow("previous today only, timer") << true << false << QTime(23, 30, 0) << true
                                                << ScheduleOutcome::PreviousTime << -1 << 0;
    // A past time on a weekly day keeps the schedule in timer mode by arming the 30 minutes to
    // midnight; OK only reports the past time.
    QTest::newRow("previous weekly, timer waits for midnight") << false << true << QTime(23, 30, 0) << true
                                                                << ScheduleOutcome::PreviousTime << minutes << 30;
    QTest::newRow("previous weekly, OK") << false << true << QTime(23, 30, 0) << false
                                         << ScheduleOutcome::PreviousTime << -1 << 0;
    // Another day arms toward the day's end: 13 h 29 min 38.5 s to 23:59:59 gives 809 whole
    // minutes, plus one, so 810.
    QTest::newRow("other day arms past midnight") << false << false << QTime(10, 30, 20, 500) << true
                                                  << ScheduleOutcome::OtherDay << minutes << 810;
    // Past 23:59:59 the check arms 0 minutes, so the next tick falls in the new day.
    QTest::newRow("other day in the last second") << false << false << QTime(23, 59, 59, 500) << true
                                                  << ScheduleOutcome::OtherDay << minutes << 0;
}

void tst_Schedule::check()
{
    QFETCH(bool, todayOnly);
    QFETCH(bool, scheduledToday);
    QFETCH(QTime, now);
    QFETCH(bool, timerMode);
    QFETCH(ScheduleOutcome, outcome);
    QFETCH(int, unit);
    QFETCH(int, interval);

    const ScheduleChoice choice{false, "11", ":00", "PM", todayOnly};
    const ScheduleCheck result = checkSchedule(choice, scheduledToday, toSystemTime(QDateTime(monday, now)), timerMode);
    QCOMPARE(result.outcome, outcome);
    // A case with unit -1 expects nothing armed; otherwise the unit and interval must match
    // exactly.
    QCOMPARE(result.arming.has_value(), unit >= 0);
    if (result.arming)
        QCOMPARE(*result.arming, (TimerArming{unit, interval}));
}

void tst_Schedule::defaultsStoreWithoutArming()
{
    makeWindow(QDateTime(monday, QTime(10, 0)));
    // With nothing stored, InitTimer(true) returns false and neither arms nor stores anything.
    QVERIFY(!schedule_->InitTimer(true));
    QVERIFY(!timer_->Enabled());
    QCOMPARE(stored("NoSchedule"), QStringLiteral("<missing>"));   // timer mode stops before storing

    schedule_->Load();
    // The defaults check NoSchedule, which disables the time, option and day controls.
    QVERIFY(!schedule_->cmbHour->isEnabled() && !schedule_->optToday->isEnabled() && !schedule_->chkSun->isEnabled());
    schedule_->RunMode = false;
    schedule_->cmdOK->click();
    QVERIFY(!timer_->Enabled());
    QVERIFY(!schedule_->isLoaded());
    // The defaults, in the order of the names below: no schedule, 1:00 AM, today only, no day
    // ticked, overwrite.
    const QStringList expected{"1", "1", ":00", "AM", "True", "False", "0", "0", "0", "0", "0", "0", "0",
                               "True", "False", "False"};
    QStringList values;
    for (const char* name : {"NoSchedule", "SchHour", "SchMinute", "SchType", "Today", "SelectDay", "Sat", "Sun",
                             "Mon", "Tue", "Wed", "Thr", "fri", "OverWrite", "Resume", "Skip"})
        values << stored(name);
    QCOMPARE(values, expected);
    // OverWrite "True" maps to exist action 1.
    QCOMPARE(ScheduleExistAction, qint16(1));
}

void tst_Schedule::okArmsForTheRestAndStores()
{
    storeElevenPm();
    // Resume on and overwrite off give exist action 2.
    store({{"Resume", "True"}, {"OverWrite", "False"}});
    makeWindow(QDateTime(monday, QTime(22, 40, 10, 500)));
    schedule_->Load();
    schedule_->RunMode = false;
    schedule_->cmdOK_Click();

    QVERIFY(!schedule_->TimeOn);
    QVERIFY(timer_->Enabled());
    QCOMPARE(timer_->IntervalUnit(), qint32(ExtraTimer::Minutes));
    // 19 whole minutes from 22:40:10.5 to 23:00, as in the check cases.
    QCOMPARE(timer_->Interval(), 19);
    QVERIFY(!schedule_->isLoaded());
    QCOMPARE(stored("SchType"), QStringLiteral("PM"));
    QCOMPARE(stored("Resume"), QStringLiteral("True"));
    QCOMPARE(ScheduleExistAction, qint16(2));
}

void tst_Schedule::timeErrorsFromOkButSilentInTimerMode_data()
{
    QTest::addColumn<QString>("hour");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("message");
    // 13 with AM and a non-numeric hour give no start time; 9 AM is already past at the 10:00
    // clock.
    QTest::newRow("13 AM") << "13" << "AM" << "Incorrect Time!!...";
    QTest::newRow("hour not a number") << "x1" << "PM" << "Incorrect Time!!...";
    QTest::newRow("earlier today") << "9" << "AM" << "This is a previous time!!...";
}

void tst_Schedule::timeErrorsFromOkButSilentInTimerMode()
{
    QFETCH(QString, hour);
    QFETCH(QString, type);
    QFETCH(QString, message);
    store({{"NoSchedule", "0"}, {"SchHour", hour}, {"SchType", type}});
    makeWindow(QDateTime(monday, QTime(10, 0)));

    {
        // Scoped so that the prompts answering OK end before the second ScriptedPrompts below is
        // made.
        ScriptedPrompts prompts;
        prompts.answer(Answer::Ok);
        schedule_->Load();
        schedule_->RunMode = false;
        schedule_->cmdOK_Click();
        QCOMPARE(prompts.asked().size(), std::size_t(1));
        QCOMPARE(prompts.asked()[0].text, message);
        QCOMPARE(prompts.asked()[0].icon, platform::ui::Icon::Warning);
    }
    // A refused OK leaves the window loaded, the timer off and the stored hour unchanged.
    QVERIFY(schedule_->isLoaded());
    QVERIFY(!timer_->Enabled());
    QCOMPARE(stored("SchHour"), hour);   // as stored before, nothing written

    // In timer mode the same bad or past time makes InitTimer return false without arming; this
    // ScriptedPrompts has no answer queued.
    ScriptedPrompts silent;
    QVERIFY(!schedule_->InitTimer(false));
    QVERIFY(!timer_->Enabled());
}

void tst_Schedule::cancelAndCloseStoreNothing()
{
    makeWindow(QDateTime(monday, QTime(10, 0)));
    schedule_->Load();
    // An unconfirmed change followed by Cancel, then a close of the shown window: neither path
    // stores or arms anything.
    schedule_->chkNoSch->setChecked(false);
    schedule_->cmdCancel->click();
    QVERIFY(!schedule_->isLoaded());
    schedule_->Load();
    schedule_->show();
    schedule_->close();
    QVERIFY(!schedule_->isLoaded());
    QCOMPARE(stored("NoSchedule"), QStringLiteral("<missing>"));
    QVERIFY(!timer_->Enabled());
}

void tst_Schedule::failedStoreIsToldAndKeepsTheWindowOpen()
{
    storeElevenPm();
    makeWindow(QDateTime(monday, QTime(22, 40, 10, 500)));
    schedule_->Load();
    schedule_->RunMode = false;
    // While this is alive, storing fails, so OK warns once and the window stays loaded.
    const UnreadableHive unreadable;
    ScriptedPrompts prompts;
    prompts.answer(Answer::Ok);
    schedule_->cmdOK_Click();
    QCOMPARE(prompts.asked().size(), std::size_t(1));
    QCOMPARE(prompts.asked()[0].icon, platform::ui::Icon::Warning);
    QVERIFY(schedule_->isLoaded());
}

void tst_Schedule::hourAbove12Switches24Hr()
{
    makeWindow(QDateTime(monday, QTime(10, 0)));
    schedule_->Load();
    QCOMPARE(schedule_->cmbType->currentText(), QStringLiteral("AM"));
    // Index 11 holds "12" and index 12 holds "13"; activated is raised by hand because
    // setCurrentIndex does not emit it.
    schedule_->cmbHour->setCurrentIndex(11);   // "12"
    emit schedule_->cmbHour->activated(11);
    QCOMPARE(schedule_->cmbType->currentText(), QStringLiteral("AM"));
    schedule_->cmbHour->setCurrentIndex(12);   // "13"
    emit schedule_->cmbHour->activated(12);
    // Only an hour above 12 switches the type to 24HR.
    QCOMPARE(schedule_->cmbType->currentText(), QStringLiteral("24HR"));
}

void tst_Schedule::storedValuesSetControls()
{
    // "1" and "True" both select; the later of two selected options wins.
    store({{"NoSchedule", "0"}, {"Today", "1"}, {"SelectDay", "True"}, {"Sun", "1"}, {"fri", "1"},
           {"OverWrite", "False"}, {"Resume", "0"}, {"Skip", "1"}});
    makeWindow(QDateTime(monday, QTime(10, 0)));
    schedule_->Load();
    // Today and SelectDay both select, and the later one, chosen days, ends up checked.
    QVERIFY(schedule_->optSelDay->isChecked() && !schedule_->optToday->isChecked());
    QVERIFY(schedule_->chkSun->isChecked() && schedule_->chkFri->isChecked() && !schedule_->chkMon->isChecked());
    // The day boxes are enabled because chosen days is on.
    QVERIFY(schedule_->chkMon->isEnabled());
    // Skip "1" gives exist action 3, with the other two rules off.
    QCOMPARE(ScheduleExistAction, qint16(3));
    QVERIFY(!ScheduleTodayOnly);
    // Today takes a day index from 0 for Sunday to 6 for Saturday.
    QVERIFY(schedule_->Today(0));    // Sunday
    QVERIFY(schedule_->Today(5));    // Friday
    QVERIFY(!schedule_->Today(1));
    QVERIFY(!schedule_->Today(6));

    // Switching to today only disables the day boxes; checking no schedule then disables the
    // remaining controls.
    schedule_->optToday->click();
    QVERIFY(!schedule_->chkSun->isEnabled());
    schedule_->chkNoSch->click();
    QVERIFY(!schedule_->cmbHour->isEnabled() && !schedule_->optSelDay->isEnabled());
}

void tst_Schedule::chosenDays_data()
{
    QTest::addColumn<QString>("dayValue");   // the one ticked box, "" for none
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("interval");       // minutes armed
    // At 22:40:10.5: 19 minutes to 23:00, 80 to just after midnight.
    QTest::newRow("Sunday on a Sunday") << "Sun" << sunday << 19;
    // On a Monday a Sunday schedule arms toward midnight: 1 h 19 min 48.5 s to 23:59:59 gives 79
    // whole minutes, plus one, so 80.
    QTest::newRow("Sunday on a Monday") << "Sun" << monday << 80;
    QTest::newRow("Friday on a Friday") << "fri" << QDate(2024, 5, 10) << 19;
    // Thursday and Friday are stored under the keys "Thr" and "fri".
    QTest::newRow("Thursday on a Thursday") << "Thr" << QDate(2024, 5, 9) << 19;
    // With no day ticked no day matches, so every day arms toward midnight.
    QTest::newRow("no day ticked") << "" << sunday << 80;
}

void tst_Schedule::chosenDays()
{
    QFETCH(QString, dayValue);
    QFETCH(QDate, date);
    QFETCH(int, interval);
    storeElevenPm(QStringLiteral("False"));
    if (!dayValue.isEmpty())
        store({{dayValue, "1"}});
    makeWindow(QDateTime(date, QTime(22, 40, 10, 500)));

    for (bool timerMode : {false, true}) {
        // Switched off before each round, so the Enabled check below proves that this round armed
        // it.
        timer_->setEnabled(false);
        schedule_->Load();
        schedule_->RunMode = false;
        // OK and the timer-mode check must arm the same interval; InitTimer returns false because
        // the start is not yet reached.
        if (timerMode)
            QVERIFY(!schedule_->InitTimer(false));
        else
            schedule_->cmdOK_Click();
        QVERIFY(timer_->Enabled());
        QCOMPARE(timer_->IntervalUnit(), qint32(ExtraTimer::Minutes));
        QCOMPARE(timer_->Interval(), interval);
    }
}

void tst_Schedule::timerPhasesReachStart()
{
    // The worked example, tick by tick, through the timer's own count.
    storeElevenPm();
    makeWindow(QDateTime(monday, QTime(22, 40, 10, 500)));
    schedule_->Load();
    schedule_->RunMode = false;
    schedule_->cmdOK_Click();
    QCOMPARE(timer_->Interval(), 19);

    int fired = 0;
    bool reached = false;
    connect(timer_.get(), &ExtraTimer::Timer, this, [&] {
        ++fired;
        // Each fire runs the timer-mode check, which rearms the timer until it returns true.
        reached = schedule_->InitTimer(false);
    });
    timer_->setEnabled(false);   // ticks are driven by hand
    // Each step moves the clock one second and ticks the timer once; the bound 30 s past 23:00
    // stops the loop if the start is never reached.
    while (!reached && now_.time() < QTime(23, 0, 30)) {
        now_ = now_.addSecs(1);
        timer_->tick();
    }
    QVERIFY(reached);
    QVERIFY(now_.time() < QTime(23, 0, 0) && now_.time() >= QTime(22, 59, 59));
    // 19 minutes of steps reach 22:59:10.5, which arms 48 seconds; 48 more steps reach 22:59:58.5,
    // which arms 0; the next step, 22:59:59.5, is in the last second and reaches the start.
    QCOMPARE(fired, 3);   // at 22:59:10, 22:59:58, 22:59:59
}

void tst_Schedule::scheduledRunStartsWaitingRows()
{
    // Five rows that differ only in their percent cell; the run must start exactly three of them.
    const QStringList percents{"0%", "0 %", "45%", "100%", "0%"};
    for (int i = 0; i < percents.size(); ++i) {
        const QString name = QStringLiteral("f%1.bin").arg(i);
        front_->addQueueRow(1, {path(name), percents[i], "N/A", "N/A", "Not Downloaded", url(name)});
    }
    storeElevenPm();
    // 22:59:59.3 is in the last second before 23:00, so a single tick reaches the start.
    makeWindow(QDateTime(monday, QTime(22, 59, 59, 300)));
    timer_->setEnabled(true);

    runScheduleTick(*schedule_, *timer_, nullptr);

    // The run clears ScheduleRunning again once it has started the rows.
    QVERIFY(!ScheduleRunning);
    QVERIFY(!timer_->Enabled());   // today only: done
    std::vector<int> started;
    for (int i = 0; i < DownloadFormCount; ++i)
        if (DownloadForms(i).isDownloadRunning())
            started.push_back(DownloadForms(i).lstItem->queuePosition());
    std::sort(started.begin(), started.end());
    // Sorted queue positions of the rows whose download form runs.
    QCOMPARE(started, (std::vector<int>{1, 3, 5}));

    // A new OK after the run arms again; the first check does not start the queue early.
    UnloadDownloadWindows();
    setNow(QDateTime(monday.addDays(1), QTime(22, 40, 10, 500)));
    schedule_->Load();
    schedule_->RunMode = false;
    // A fresh OK on the next day arms 19 minutes again.
    schedule_->cmdOK_Click();
    QVERIFY(!schedule_->TimeOn);
    QCOMPARE(timer_->Interval(), 19);
    setNow(QDateTime(monday.addDays(1), QTime(22, 59, 10, 500)));
    // At 22:59:10.5, with 49.5 s left, the tick arms 48 seconds and starts nothing.
    runScheduleTick(*schedule_, *timer_, nullptr);
    QVERIFY(timer_->Enabled());
    QCOMPARE(timer_->Interval(), 48);
    for (int i = 0; i < DownloadFormCount; ++i)
        QVERIFY(!DownloadForms(i).isDownloadRunning());
}

void tst_Schedule::weeklyScheduleRearmsAfterRun()
{
    storeElevenPm(QStringLiteral("False"));
    store({{"Mon", "1"}});
    // 22:59:59.6 on a chosen Monday is in the last second, so the tick reaches the start and runs.
    makeWindow(QDateTime(monday, QTime(22, 59, 59, 600)));
    timer_->setEnabled(true);
    runScheduleTick(*schedule_, *timer_, nullptr);

    QVERIFY(timer_->Enabled());
    QCOMPARE(timer_->IntervalUnit(), qint32(ExtraTimer::Minutes));
    // 59 whole minutes to 23:59:59 and one more; a check still in the old day arms 0 minutes.
    QCOMPARE(timer_->Interval(), 60);

    // Just after midnight on Tuesday: not a chosen day, so on to Wednesday's midnight.
    setNow(QDateTime(monday.addDays(1), QTime(0, 0, 30)));
    runScheduleTick(*schedule_, *timer_, nullptr);
    // From 00:00:30 to 23:59:59 is 23 h 59 min 29 s: 1439 whole minutes, plus one.
    QCOMPARE(timer_->Interval(), 23 * 60 + 59 + 1);
    // The next Monday just after midnight arms for the time of that day.
    setNow(QDateTime(monday.addDays(7), QTime(0, 0, 30)));
    runScheduleTick(*schedule_, *timer_, nullptr);
    // From 00:00:30 to 23:00 is 22 h 59 min 30 s, which gives 1379 whole minutes; no minute is
    // added when aiming at the start time.
    QCOMPARE(timer_->Interval(), 22 * 60 + 59);
}

void tst_Schedule::startupAfterTimeKeepsWeeklySchedule()
{
    storeElevenPm(QStringLiteral("False"));
    store({{"Mon", "1"}});
    // Started after 11 PM on a chosen Monday, startup still arms toward midnight instead of
    // dropping the weekly schedule.
    for (const QTime& start : {QTime(23, 0, 5), QTime(23, 30, 0)}) {
        // A fresh timer for each round, so Enabled cannot be left over from the previous round.
        timer_ = std::make_unique<ExtraTimer>();
        makeWindow(QDateTime(monday, start));
        schedule_->Load();
        schedule_->InitTimer(true);
        QVERIFY2(timer_->Enabled(), qPrintable(start.toString()));
        QCOMPARE(timer_->IntervalUnit(), qint32(ExtraTimer::Minutes));
        // No whole hour is left, so the result is the minutes to 23:59:59 plus one: 23:00:05 gives
        // 59 + 1 = 60, and 23:30:00 gives 29 + 1 = 30.
        QCOMPARE(timer_->Interval(), 60 * 0 + (59 - start.minute()) + 1);
    }
}

void tst_Schedule::scheduledRunExistRule_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<bool>("fileKept");
    QTest::addColumn<bool>("downloading");
    // The intExistAction the run gives download form 0: 0 for overwrite, -1 for resume, -2 for
    // skip.
    QTest::addColumn<int>("action");
    QTest::newRow("overwrite") << "OverWrite" << false << true << 0;
    QTest::newRow("resume") << "Resume" << true << true << -1;
    QTest::newRow("do not download") << "Skip" << true << false << -2;
}

void tst_Schedule::scheduledRunExistRule()
{
    QFETCH(QString, rule);
    QFETCH(bool, fileKept);
    QFETCH(bool, downloading);
    QFETCH(int, action);

    const QString target = path(QStringLiteral("exists.bin"));
    // A 100-byte file already at the target makes the exist rule apply.
    QVERIFY(writeWholeFile(target, QByteArray(100, 'x')));
    front_->addQueueRow(1, {target, "0%", "N/A", "N/A", "Not Downloaded", url("exists.bin")});
    storeElevenPm();
    // OverWrite is turned off first and the case's rule on, so only one rule is set.
    store({{"OverWrite", "False"}, {rule, "True"}});
    makeWindow(QDateTime(monday, QTime(22, 59, 59, 500)));

    // Rejects the exist question if it shows; the stored rule must answer without it.
    ExistQuestion question([](frmExist& q) { q.reject(); });
    runScheduleTick(*schedule_, *timer_, nullptr);
    // Lets queued events run before the checks.
    QCoreApplication::processEvents();
    QVERIFY(!question.shown);
    QCOMPARE(DownloadForms(0).dl.intExistAction, action);
    QCOMPARE(DownloadForms(0).isDownloadRunning(), downloading);
    // Overwrite leaves no file at the target, while resume and skip keep it.
    QCOMPARE(QFile::exists(target), fileKept);
}

QUENMAR_TEST_MAIN(tst_Schedule)
#include "tst_schedule.moc"
