/*
 * Shows, stores and arms the download schedule: a no-schedule switch, a start time, today-only or
 * chosen weekdays, and what to do with existing files. Settings flow from storage into the
 * controls (`readStoredValues`), from the controls into the `Schedule*` globals (`Save`) and back
 * into storage (`storeValues`). `cmdOK_Click` is the single check: it judges the globals against
 * the injected clock and arms the shared `ExtraTimer`. `InitTimer` runs the same check with
 * `RunMode` set, which suppresses every message box. Because `Unload` clears `loaded_`, each later
 * showing rereads storage, so edits left by Cancel or Escape are dropped.
 */
#include "manager/frmschedule.h"

#include "engine/downloadforms.h"
#include "engine/secondformskin.h"
#include "manager/schedulearming.h"
#include "platform/ui/prompter.h"
#include "shared/extratimer.h"
#include "shared/language.h"
#include "shared/storedsettings.h"
#include "shared/utilities.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <optional>

// The choice that `choice()` hands to `checkSchedule`. `Save` copies it from the controls, so it
// lags any edit made before OK.
bool ScheduleNoRun = false;
QString ScheduleHour;
QString ScheduleMinute;
QString ScheduleType;
bool ScheduleTodayOnly = false;

namespace {

// Registry value names of the day boxes in dayBoxes() order; Friday's is lower-case.
constexpr std::array<const char*, 7> dayValueNames{"Sat", "Sun", "Mon", "Tue", "Wed", "Thr", "fri"};
// The names IsScheduleDay knows, same order.
constexpr std::array<const char*, 7> dayNames{"Sat", "Sun", "Mon", "Tue", "Wed", "Thr", "Fri"};

// Converts between `QString` and the `std::string` settings store. The store's result is passed on
// so that callers can count failures.
QString storedText(const char* name, const char* defaultText)
{
    return QString::fromStdString(storedSetting(name, defaultText));
}

bool storeText(const char* name, const QString& text)
{
    return storeSetting(name, text.toStdString());
}

// "1" and "True" both count as set; a text that is neither number nor Boolean keeps the default.
bool storedFlag(const char* name, bool defaultValue)
{
    // Example: a stored "-1" reads as the number -1 and counts as set. "yes" is neither a number
    // nor a Boolean, so the default is kept. Whitespace is trimmed and case is ignored.
    const QString text = storedText(name, defaultValue ? "1" : "0").trimmed();
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double number = text.toDouble(&ok);
    return ok ? number != 0 : defaultValue;
}

// Writes "1"/"0" for check boxes but "True"/"False" for options. `storedFlag` reads both forms.
bool storeCheck(const char* name, const QCheckBox* box)
{
    return storeText(name, box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

bool storeOption(const char* name, const QRadioButton* option)
{
    return storeText(name, option->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
}

// Stored values can leave every option of a group cleared, which an exclusive group refuses.
void setOption(QRadioButton* option, QButtonGroup* group, bool selected)
{
    // Order matters when several options of a group are stored as set. For Today=True and
    // SelectDay=True, the later call wins and `optSelDay` ends checked.
    if (selected) {
        option->setChecked(true);
        return;
    }
    // Clearing the checked button of an exclusive group is refused, so exclusivity is lifted just
    // for the clear.
    group->setExclusive(false);
    option->setChecked(false);
    group->setExclusive(true);
}

QComboBox* listOf(const QStringList& items, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    // Stored values may hold any text, so the list takes typed text too.
    box->setEditable(true);
    box->addItems(items);
    return box;
}

} // namespace

// `timer_` is a reference, so the timer must outlive this dialog. The default clock is the current
// local date and time.
frmSchedule::frmSchedule(ExtraTimer& timer, QWidget* parent)
    : QDialog(parent), timer_(timer), clock_([] { return QDateTime::currentDateTime(); })
{
    buildControls();
}

frmSchedule::~frmSchedule() = default;

// Replaces the time source read by `cmdOK_Click` and `ArmNextDay`.
void frmSchedule::setClock(Clock clock)
{
    clock_ = std::move(clock);
}

void frmSchedule::buildControls()
{
    setObjectName(QStringLiteral("frmSchedule"));
    setWindowTitle(QStringLiteral("Schedule Downloads"));

    chkNoSch = new QCheckBox(QStringLiteral("Do not schdeule Downloads"), this);

    // Hours run 1 to 23 with "00" last. Minutes run ":00" to ":55" in steps of 5, giving 12
    // entries.
    QStringList hours;
    for (int h = 1; h <= 23; ++h)
        hours << QString::number(h);
    hours << QStringLiteral("00");
    cmbHour = listOf(hours, this);
    QStringList minutes;
    for (int m = 0; m < 60; m += 5)
        minutes << QStringLiteral(":%1").arg(m, 2, 10, QLatin1Char('0'));
    cmbMinute = listOf(minutes, this);
    cmbType = listOf({QStringLiteral("AM"), QStringLiteral("PM"), QStringLiteral("24HR")}, this);

    optToday = new QRadioButton(QStringLiteral("Today Only"), this);
    optSelDay = new QRadioButton(QStringLiteral("Download at this time in selected days:"), this);
    dayGroup_ = new QButtonGroup(this);
    dayGroup_->addButton(optToday);
    dayGroup_->addButton(optSelDay);

    chkSat = new QCheckBox(QStringLiteral("Saturday"), this);
    chkSun = new QCheckBox(QStringLiteral("Sunday"), this);
    chkMon = new QCheckBox(QStringLiteral("Monday"), this);
    chkTue = new QCheckBox(QStringLiteral("Tuesday"), this);
    chkWed = new QCheckBox(QStringLiteral("Wednesday"), this);
    chkThr = new QCheckBox(QStringLiteral("Thursday"), this);
    chkFri = new QCheckBox(QStringLiteral("Friday"), this);

    fraExisting = new QGroupBox(QStringLiteral("Existing Files:- "), this);
    optOver = new QRadioButton(QStringLiteral("Overwrite"), fraExisting);
    optRes = new QRadioButton(QStringLiteral("Resume"), fraExisting);
    optSkip = new QRadioButton(QStringLiteral("Do not download"), fraExisting);
    existGroup_ = new QButtonGroup(this);
    for (QRadioButton* option : {optOver, optRes, optSkip})
        existGroup_->addButton(option);
    auto* existLayout = new QVBoxLayout(fraExisting);
    for (QRadioButton* option : {optOver, optRes, optSkip})
        existLayout->addWidget(option);

    lblInfo = new QLabel(
        QStringLiteral("The program will start downloading leftover files in the Downloads list at this time"), this);
    lblInfo->setWordWrap(true);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdOK->setDefault(true);

    auto* timeRow = new QHBoxLayout;
    for (QComboBox* list : {cmbHour, cmbMinute, cmbType})
        timeRow->addWidget(list);
    auto* days = new QGridLayout;
    const auto boxes = dayBoxes();
    // Seven boxes at four per row: Saturday to Tuesday on row 0, Wednesday to Friday on row 1.
    for (int i = 0; i < int(boxes.size()); ++i)
        days->addWidget(boxes[std::size_t(i)], i / 4, i % 4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chkNoSch);
    layout->addLayout(timeRow);
    layout->addWidget(optToday);
    layout->addWidget(optSelDay);
    layout->addLayout(days);
    layout->addWidget(fraExisting);
    layout->addWidget(lblInfo);
    layout->addLayout(buttons);

    connect(cmdOK, &QPushButton::clicked, this, &frmSchedule::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSchedule::cmdCancel_Click);
    connect(chkNoSch, &QCheckBox::clicked, this, &frmSchedule::chkNoSch_Click);
    connect(optToday, &QRadioButton::clicked, this, &frmSchedule::optToday_Click);
    connect(optSelDay, &QRadioButton::clicked, this, &frmSchedule::optSelDay_Click);
    // Choosing an hour above 12 switches the type to 24HR (see `cmbHour_Click`).
    connect(cmbHour, &QComboBox::activated, this, &frmSchedule::cmbHour_Click);
}

// Saturday-first order. `dayValueNames` and `dayNames` are indexed the same way.
std::array<QCheckBox*, 7> frmSchedule::dayBoxes() const
{
    return {chkSat, chkSun, chkMon, chkTue, chkWed, chkThr, chkFri};
}

void frmSchedule::Load()
{
    readStoredValues();
    // Copying straight after reading lets the globals hold the stored choice before OK is ever
    // pressed. `chkNoSch_Click` then sets which controls are enabled.
    Save();
    chkNoSch_Click();
    skinSecondForm(this);
    loaded_ = true;
}

// Clearing `loaded_` makes the next `showModally` or `InitTimer` reread storage.
void frmSchedule::Unload()
{
    loaded_ = false;
    hide();
}

void frmSchedule::showModally()
{
    if (!loaded_)
        Load();
    exec();
}

// Escape and the close box both end in `Unload`, the same as Cancel.
void frmSchedule::reject()
{
    Unload();
}

void frmSchedule::closeEvent(QCloseEvent* event)
{
    Unload();
    event->accept();
}

void frmSchedule::readStoredValues()
{
    chkNoSch->setChecked(storedFlag("NoSchedule", true));
    cmbHour->setCurrentText(storedText("SchHour", "1"));
    cmbMinute->setCurrentText(storedText("SchMinute", ":00"));
    cmbType->setCurrentText(storedText("SchType", "AM"));
    setOption(optToday, dayGroup_, storedFlag("Today", true));
    setOption(optSelDay, dayGroup_, storedFlag("SelectDay", false));
    const auto boxes = dayBoxes();
    for (std::size_t i = 0; i < boxes.size(); ++i)
        boxes[i]->setChecked(storedFlag(dayValueNames[i], false));
    setOption(optOver, existGroup_, storedFlag("OverWrite", true));
    setOption(optRes, existGroup_, storedFlag("Resume", false));
    setOption(optSkip, existGroup_, storedFlag("Skip", false));
}

bool frmSchedule::storeValues()
{
    bool stored = storeCheck("NoSchedule", chkNoSch);
    // Each store is called before `&& stored`, so every value is still attempted after an earlier
    // failure. The result is false if any failed.
    stored = storeText("SchHour", cmbHour->currentText()) && stored;
    stored = storeText("SchMinute", cmbMinute->currentText()) && stored;
    stored = storeText("SchType", cmbType->currentText()) && stored;
    stored = storeOption("Today", optToday) && stored;
    stored = storeOption("SelectDay", optSelDay) && stored;
    const auto boxes = dayBoxes();
    for (std::size_t i = 0; i < boxes.size(); ++i)
        stored = storeCheck(dayValueNames[i], boxes[i]) && stored;
    stored = storeOption("OverWrite", optOver) && stored;
    stored = storeOption("Resume", optRes) && stored;
    stored = storeOption("Skip", optSkip) && stored;
    return stored;
}

void frmSchedule::Save()
{
    ScheduleNoRun = chkNoSch->isChecked();
    ScheduleHour = cmbHour->currentText();
    ScheduleMinute = cmbMinute->currentText();
    ScheduleType = cmbType->currentText();
    ScheduleTodayOnly = optToday->isChecked();
    // When no option is checked, which stored values can cause, `ScheduleExistAction` keeps its
    // previous value.
    if (optOver->isChecked())
        ScheduleExistAction = 1;
    else if (optRes->isChecked())
        ScheduleExistAction = 2;
    else if (optSkip->isChecked())
        ScheduleExistAction = 3;
}

bool frmSchedule::Today(qint16 day) const
{
    // A day of 0 is passed on as 7. A day counts when its box is checked and `IsScheduleDay`
    // accepts it.
    const qint16 scheduleDay = day == 0 ? qint16(7) : day;
    const auto boxes = dayBoxes();
    for (std::size_t i = 0; i < boxes.size(); ++i)
        if (boxes[i]->isChecked() && IsScheduleDay(scheduleDay, QLatin1String(dayNames[i])))
            return true;
    return false;
}

ScheduleChoice frmSchedule::choice() const
{
    return {ScheduleNoRun, ScheduleHour, ScheduleMinute, ScheduleType, ScheduleTodayOnly};
}

void frmSchedule::cmdOK_Click()
{
    Save();
    // Cleared first, so that only the Reached case reports a due schedule to `InitTimer`.
    TimeOn = false;
    const SYSTEMTIME now = toSystemTime(clock_());
    const ScheduleCheck check = checkSchedule(choice(), Today(now.wDayOfWeek), now, RunMode);

    // Off stores and closes when interactive but returns untouched in `RunMode`. IncorrectTime
    // returns with nothing stored or armed and the dialog still open. PreviousTime goes on only
    // when the check supplies an arming. Reached sets `TimeOn` and returns without storing or
    // closing.
    switch (check.outcome) {
    case ScheduleOutcome::Off:
        if (RunMode)
            return;
        break;
    case ScheduleOutcome::IncorrectTime:
        if (!RunMode)
            platform::ui::messageBox(SetCaptionfromINI(QStringLiteral("13023"), QStringLiteral("Incorrect Time!!...")),
                                     platform::ui::Buttons::Ok, platform::ui::Icon::Warning);
        return;
    case ScheduleOutcome::PreviousTime:
        if (check.arming)
            break;
        if (!RunMode)
            platform::ui::messageBox(
                SetCaptionfromINI(QStringLiteral("13024"), QStringLiteral("This is a previous time!!...")),
                platform::ui::Buttons::Ok, platform::ui::Icon::Warning);
        return;
    case ScheduleOutcome::Reached:
        TimeOn = true;
        return;
    case ScheduleOutcome::OtherDay:
    case ScheduleOutcome::Waiting:
        break;
    }
    if (check.arming)
        armTimer(timer_, *check.arming);
    // The next timer check reads the stored choice, so an unstored one would be dropped unseen.
    if (!storeValues() && !RunMode) {
        platform::ui::messageBox(QStringLiteral("The schedule could not be stored."), platform::ui::Buttons::Ok,
                                 platform::ui::Icon::Warning);
        return;
    }
    Save();
    Unload();
}

void frmSchedule::cmdCancel_Click()
{
    Unload();
}

bool frmSchedule::InitTimer(bool Startup)
{
    // `RunMode` suppresses every message box in `cmdOK_Click`. It is not cleared here, so later OK
    // presses stay silent too.
    RunMode = true;
    if (!loaded_)
        Load();
    cmdOK_Click();
    // At start the main window does not run a schedule that counts as reached, so a weekly
    // one would otherwise never be armed again.
    if (Startup && TimeOn)
        ArmNextDay();
    // True only when the check found the scheduled time reached.
    return TimeOn;
}

bool frmSchedule::ArmNextDay()
{
    // A today-only or switched-off schedule has no next day to arm, which the false result
    // reports. Otherwise the timer is armed from the clock for the time after midnight.
    if (ScheduleNoRun || ScheduleTodayOnly)
        return false;
    armTimer(timer_, armingAfterMidnight(toSystemTime(clock_())));
    return true;
}

void frmSchedule::chkNoSch_Click()
{
    // When scheduling is off, every time control and day box is disabled. When it is on, the day
    // boxes follow `optToday`.
    const bool off = chkNoSch->isChecked();
    for (QWidget* control : {static_cast<QWidget*>(cmbHour), static_cast<QWidget*>(cmbMinute),
                             static_cast<QWidget*>(cmbType), static_cast<QWidget*>(optToday),
                             static_cast<QWidget*>(optSelDay)})
        control->setEnabled(!off);
    if (off) {
        for (QCheckBox* box : dayBoxes())
            box->setEnabled(false);
    } else {
        optToday_Click();
    }
    RefreshAll(this);
}

void frmSchedule::optToday_Click()
{
    // Day boxes are enabled unless Today Only is selected, so with neither option selected they
    // stay enabled here. `optSelDay_Click` would disable them in that state.
    for (QCheckBox* box : dayBoxes())
        box->setEnabled(!optToday->isChecked());
}

void frmSchedule::optSelDay_Click()
{
    for (QCheckBox* box : dayBoxes())
        box->setEnabled(optSelDay->isChecked());
}

void frmSchedule::cmbHour_Click()
{
    bool ok = false;
    // Example: "15" switches the type to 24HR, while "00" parses as 0 and leaves it unchanged.
    // Text that is not a number is ignored.
    const int hour = cmbHour->currentText().toInt(&ok);
    if (ok && hour > 12)
        cmbType->setCurrentText(QStringLiteral("24HR"));
}
