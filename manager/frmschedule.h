#pragma once

// "Schedule Downloads": the time of day at which the queue starts, the days, and what a
// scheduled start does with files that exist. Its OK handler is also the timer's check.

#include <QDateTime>
#include <QDialog>
#include <QString>

#include <array>
#include <functional>

class ExtraTimer;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
struct ScheduleChoice;

// Filled from the window's controls by frmSchedule::Save.
extern bool ScheduleNoRun;
extern QString ScheduleHour;
extern QString ScheduleMinute;
extern QString ScheduleType;
extern bool ScheduleTodayOnly;

class frmSchedule : public QDialog {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    // timer is the main window's ExtraTimer1, which the check arms.
    explicit frmSchedule(ExtraTimer& timer, QWidget* parent = nullptr);
    ~frmSchedule() override;

    // Tests set "now"; the local clock otherwise.
    void setClock(Clock clock);

    // The last check found the start time reached.
    bool TimeOn = false;
    // The check runs for the timer (silent) rather than for the OK button.
    bool RunMode = false;

    bool isLoaded() const { return loaded_; }
    // Form_Load: reads the stored values into the controls.
    void Load();
    // Hides the window; nothing is stored.
    void Unload();
    // Loads the window when needed and shows it modally.
    void showModally();

    void Save();
    // day: 0 Sunday .. 6 Saturday.
    bool Today(qint16 day) const;
    // Timer mode check; true when the queue is to start now.
    bool InitTimer(bool Startup);
    // A schedule on chosen weekdays arms the timer for the next day after its run. False when
    // the schedule is off or for today only.
    bool ArmNextDay();

    void cmdOK_Click();
    void cmdCancel_Click();
    void chkNoSch_Click();
    void optToday_Click();
    void optSelDay_Click();
    void cmbHour_Click();

    QCheckBox* chkNoSch;
    QComboBox* cmbHour;
    QComboBox* cmbMinute;
    QComboBox* cmbType;
    QRadioButton* optToday;
    QRadioButton* optSelDay;
    QCheckBox* chkSat;
    QCheckBox* chkSun;
    QCheckBox* chkMon;
    QCheckBox* chkTue;
    QCheckBox* chkWed;
    QCheckBox* chkThr;
    QCheckBox* chkFri;
    QGroupBox* fraExisting;
    QRadioButton* optOver;
    QRadioButton* optRes;
    QRadioButton* optSkip;
    QLabel* lblInfo;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

    // Escape, like the frame's close box, stores nothing.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    // Day boxes in the order the check tests them: Saturday first.
    std::array<QCheckBox*, 7> dayBoxes() const;
    void readStoredValues();
    // False when any value could not be stored.
    bool storeValues();
    ScheduleChoice choice() const;

    ExtraTimer& timer_;
    Clock clock_;
    QButtonGroup* dayGroup_;
    QButtonGroup* existGroup_;
    bool loaded_ = false;
};
