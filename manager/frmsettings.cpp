/*
 * Runs the settings dialog as one shared window, held by a guarded static pointer, created on
 * first use and deleted when the application quits. Form_Load fills the controls from the stored
 * settings through the settings table, where each row names its control by object name, and fills
 * the file-type and login lists from SettingsHolder. Edits mark the window changed and enable
 * Apply; OK and Apply validate and store the controls through SaveToReg, then write the lists
 * through SaveToINI. Every way of closing asks Form_QueryUnload while changes are unsaved, and
 * unloadWindow marks the window unloaded so the next Load reads the stored values again. While
 * loading_ is set, the boxes that act at once leave the system alone.
 */
#include "manager/frmsettings.h"

#include "manager/frmdir.h"
#include "manager/frmmain.h"
#include "manager/settingsholder.h"
#include "manager/settingslists.h"
#include "manager/windowowner.h"
#include "platform/paths/paths.h"
#include "platform/ui/prompter.h"
#include "platform/ui/skin.h"
#include "shared/clickmonitorswitch.h"
#include "shared/language.h"
#include "shared/modsettings.h"
#include "shared/skinning.h"
#include "shared/startwithsystem.h"
#include "shared/storedsettings.h"
#include "shared/urlnames.h"
#include "shared/utilities.h"

#include <QCoreApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>

using platform::ui::Answer;
using platform::ui::Buttons;
using platform::ui::Icon;

namespace {

// Shown in lblVersion as "4.0".
constexpr int VersionMajor = 4;
constexpr int VersionMinor = 0;
// The login list shows a mask in this column and keeps the real password as its Qt::UserRole data.
constexpr int PasswordColumn = 3;

const QString ApplicationTitle = frmMain::ApplicationTitle;
// Asked by Form_QueryUnload; Yes closes and loses the changes.
const QString UnsavedQuestion = QStringLiteral("settings changed , Are you sure you want to quit with out saving??");

// Clears an option button, which its exclusive group alone would refuse.
void clearOption(QRadioButton* option)
{
    // With auto-exclusion off the last checked option of a group can be unchecked; it is turned
    // back on so the group behaves as before.
    option->setAutoExclusive(false);
    option->setChecked(false);
    option->setAutoExclusive(true);
}

} // namespace

frmSettings::frmSettings(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSettings"));
    setWindowTitle(QStringLiteral("Settings"));
    // Controls must exist before connectHandlers wires them and Form_Load fills them.
    createControls();
    connectHandlers();
    // A new window shows what is stored now.
    SettingsHolder::instance().load();
    // Sets loaded_, so the Load call in instance() that follows does not fill the controls a
    // second time.
    Form_Load();
}

frmSettings::~frmSettings() = default;

QPointer<frmSettings>& frmSettings::window()
{
    // QPointer turns null once the dialog is deleted, so instance() then builds a new one.
    static QPointer<frmSettings> window;
    return window;
}

frmSettings& frmSettings::instance()
{
    if (!window()) {
        window() = new frmSettings;
        // deleteLater at quit is the only place the window is destroyed.
        connect(qApp, &QCoreApplication::aboutToQuit, window(), &QObject::deleteLater);
    }
    // Reads the stored values again only when the window was unloaded since it last loaded, so
    // leftover edits never reappear.
    window()->Load();
    return *window();
}

bool frmSettings::isLoaded()
{
    // Answers false when no window exists, without creating one.
    return window() && window()->loaded_;
}

void frmSettings::Load()
{
    if (!loaded_)
        Form_Load();
}

bool frmSettings::Unload()
{
    // False only when the user refuses to lose changes; an unloaded window is always unloaded.
    if (loaded_ && !Form_QueryUnload())
        return false;
    UnloadDroppingChanges();
    return true;
}

void frmSettings::UnloadDroppingChanges()
{
    // Closes without the question, dropping any edits.
    if (loaded_)
        unloadWindow(QDialog::Rejected);
}

void frmSettings::unloadWindow(int result)
{
    // closing_ makes reject skip the question and stops eventFilter from checking txtMonitorTypes
    // while the window hides.
    closing_ = true;
    loaded_ = false;
    done(result);
}

void frmSettings::connectHandlers()
{
    connect(tabMainSettings, &QTabBar::currentChanged, this, [this] { tabMainSettings_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdApply, &QPushButton::clicked, this, [this] { cmdApply_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });

    connect(chkUseProxy, &QCheckBox::toggled, this, [this] { chkUseProxy_Click(); });
    connect(chkLoginReq, &QCheckBox::toggled, this, [this] { chkLoginReq_Click(); });
    connect(chkLogProx, &QCheckBox::toggled, this, [this] { chkLogProx_Click(); });
    connect(chkPass, &QCheckBox::toggled, this, [this] { chkPass_Click(); });
    connect(chkSegment, &QCheckBox::toggled, this, [this] { chkSegment_Click(); });
    // The option being turned off also emits toggled(false); only the one turned on calls
    // chooseSaveTo, so it runs once per change.
    for (QRadioButton* option : {optSameDir, optFileType, optFileInfo, optLastDir})
        connect(option, &QRadioButton::toggled, this, [this, option](bool on) {
            if (on)
                chooseSaveTo(option);
        });
    connect(chkClipboard, &QCheckBox::toggled, this, [this] { chkClipboard_Click(); });
    connect(chkStartWin, &QCheckBox::toggled, this, [this] { chkStartWin_Click(); });
    connect(chkIE, &QCheckBox::toggled, this, [this] { chkIE_Click(); });

    // Every field of the settings table that tracks its edits; an option counts when it is chosen.
    for (const SettingRow& row : SettingsTable()) {
        if (!row.field.tracksChanges)
            continue;
        QWidget* control = fieldControl(row);
        if (auto* option = qobject_cast<QRadioButton*>(control))
            connect(option, &QRadioButton::toggled, this, [this](bool on) {
                if (on)
                    setSettingsChanged(true);
            });
        else if (auto* box = qobject_cast<QCheckBox*>(control))
            connect(box, &QCheckBox::toggled, this, [this] { setSettingsChanged(true); });
        else if (auto* text = qobject_cast<QLineEdit*>(control))
            connect(text, &QLineEdit::textChanged, this, [this] { setSettingsChanged(true); });
    }

    connect(cmdMonitorServerReset, &QPushButton::clicked, this, [this] { cmdMonitorServerReset_Click(); });
    connect(cmdMonitorTypesReset, &QPushButton::clicked, this, [this] { cmdMonitorTypesReset_Click(); });
    // Focus-out on this box is caught in eventFilter.
    txtMonitorTypes->installEventFilter(this);
    connect(cmdSameDirBrowse, &QPushButton::clicked, this, [this] { cmdSameDirBrowse_Click(); });
    connect(cmdParBrowse, &QPushButton::clicked, this, [this] { cmdParBrowse_Click(); });
    connect(cmdFileTypeDirBrowse, &QPushButton::clicked, this, [this] { cmdFileTypeDirBrowse_Click(); });
    connect(cmdFileTypeAdd, &QPushButton::clicked, this, [this] { cmdFileTypeAdd_Click(); });
    connect(cmdFileTypeRemove, &QPushButton::clicked, this, [this] { cmdFileTypeRemove_Click(); });
    connect(cmdLoginAdd, &QPushButton::clicked, this, [this] { cmdLoginAdd_Click(); });
    connect(cmdLoginDelete, &QPushButton::clicked, this, [this] { cmdLoginDelete_Click(); });
    // Each header click sorts by that column, alternating the order.
    connect(lstLogin->header(), &QHeaderView::sectionClicked, this, [this](int column) { lstLogin_ColumnClick(column); });
}

void frmSettings::Form_Load()
{
    loaded_ = true;
    closing_ = false;
    // loading_ stops chkClipboard, chkStartWin and chkIE from acting on the values set while
    // filling.
    loading_ = true;
    lblLocation->setText(QString::fromStdString(platform::programDir().string()));
    lblVersion->setText(QStringLiteral("%1.%2").arg(VersionMajor).arg(VersionMinor));
    if (LangFile.isEmpty())
        LangFile = QStringLiteral("English.ini");
    LoadFromReg();
    tabMainSettings->setCurrentIndex(0);
    // setCurrentIndex(0) emits nothing when the tab is already 0, so the frame is shown by a
    // direct call.
    tabMainSettings_Click();
    if (txtMonitorTypes->text().isEmpty())
        txtMonitorTypes->setText(DefaultMonitorTypes);
    if (txtMonitorServer->text().isEmpty())
        txtMonitorServer->setText(DefaultMonitorServers);
    // Long lists read from their start.
    for (QLineEdit* box : {txtMonitorTypes, txtMonitorServer, txtSameDir, txtParentDir})
        box->setCursorPosition(0);
    // Filling the controls fires the change-tracking connections; this clears those marks and
    // disables Apply.
    setSettingsChanged(false);
    loading_ = false;

    Skin1->loadSkin(GetAppFilePath(QStringLiteral("Plemmet.skn")));
    Skin1->applySkin(this, QStringLiteral("secondForm"));
    ApplySkinToControls(this, *Skin1);
    // Puts the tab bar below its sibling frames in the stacking order.
    tabMainSettings->lower();
}

void frmSettings::setSettingsChanged(bool changed)
{
    settingsChanged_ = changed;
    cmdApply->setEnabled(changed);
    RefreshAll(this);
}

void frmSettings::tabMainSettings_Click()
{
    // All frames are hidden first; an index of -1, from an empty tab bar, leaves all hidden.
    for (QGroupBox* frame : frameInformation)
        frame->hide();
    const int index = tabMainSettings->currentIndex();
    if (index >= 0 && index < int(frameInformation.size()))
        frameInformation[std::size_t(index)]->show();
}

// --- Loading and storing ---

QWidget* frmSettings::fieldControl(const SettingRow& row) const
{
    // A row without a control name, or a name with no matching child, gives nullptr, and callers
    // skip that row.
    return row.field.control ? findChild<QWidget*>(QLatin1String(row.field.control)) : nullptr;
}

SettingsForm frmSettings::formFromControls() const
{
    SettingsForm form;
    const auto& table = SettingsTable();
    // The form is indexed by table position, cast to Setting, so table order and the Setting
    // values must match.
    for (std::size_t i = 0; i < table.size(); ++i) {
        QWidget* control = fieldControl(table[i]);
        // QAbstractButton covers both options and check boxes; a label's text is read as a value
        // too.
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            form.setOn(Setting(i), button->isChecked());
        else if (auto* box = qobject_cast<QLineEdit*>(control))
            form.setText(Setting(i), box->text());
        else if (auto* label = qobject_cast<QLabel*>(control))
            form.setText(Setting(i), label->text());
    }
    return form;
}

void frmSettings::showForm(const SettingsForm& form)
{
    const auto& table = SettingsTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        QWidget* control = fieldControl(table[i]);
        const Setting setting = Setting(i);
        if (auto* option = qobject_cast<QRadioButton*>(control)) {
            // An off option is cleared explicitly, since setChecked(false) alone is refused in an
            // exclusive group.
            if (form.isOn(setting))
                option->setChecked(true);
            else
                clearOption(option);
        } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
            box->setChecked(form.isOn(setting));
        } else if (auto* text = qobject_cast<QLineEdit*>(control)) {
            text->setText(form.text(setting));
        } else if (auto* label = qobject_cast<QLabel*>(control)) {
            label->setText(form.text(setting));
        }
    }
    // Keeps one save-to option chosen: with none of the other three on, the last-folder option is
    // chosen, which also runs chooseSaveTo.
    if (!optSameDir->isChecked() && !optFileType->isChecked() && !optFileInfo->isChecked())
        optLastDir->setChecked(true);
}

void frmSettings::LoadFromReg()
{
    SettingsForm form;
    LoadSettingsForm(form);
    showForm(form);
    // The lists come from the holder, not from the form.
    fillListsFromHolder();
}

bool frmSettings::SaveToReg()
{
    std::vector<InvalidBox> invalid;
    // When validation fails, values is empty and invalid lists the refused boxes, with at least
    // one entry expected since first is dereferenced.
    const auto values = SettingsToStore(formFromControls(), invalid);
    if (!values) {
        // The box the user meets first: the one on the earliest tab.
        const auto first = std::min_element(invalid.begin(), invalid.end(), [this](const InvalidBox& a, const InvalidBox& b) {
            // tabOf gives boxes outside every tab frame the highest number, so they come last; for
            // equal tabs the earlier entry stays first.
            return tabOf(findChild<QWidget*>(a.control)) < tabOf(findChild<QWidget*>(b.control));
        });
        // Switches to the box's tab, focuses it and selects its text before the warning.
        showControl(first->control);
        platform::ui::messageBox(first->message, Buttons::Ok, Icon::Warning, ApplicationTitle, 0, this);
        return false;
    }
    // On a failed write the dialog keeps its changes and Apply stays enabled.
    if (!WriteSettings(*values)) {
        platform::ui::messageBox(QStringLiteral("The settings could not be stored."), Buttons::Ok, Icon::Warning,
                                 ApplicationTitle, 0, this);
        return false;
    }
    // The dialog stays open with its changes when the lists could not be written.
    if (!SaveToINI())
        return false;
    // Apply is disabled only after both the settings and the lists are stored.
    setSettingsChanged(false);
    return true;
}

int frmSettings::tabOf(const QWidget* control) const
{
    for (std::size_t i = 0; i < frameInformation.size(); ++i) {
        // Example: a box inside frameInformation[2] gives 2; a null control or one in no frame
        // gives the frame count.
        if (control && frameInformation[i]->isAncestorOf(control))
            return int(i);
    }
    return int(frameInformation.size());
}

void frmSettings::showControl(const QString& name)
{
    auto* control = findChild<QWidget*>(name);
    if (!control)
        return;
    // The tab is switched only when the control lies inside one of the tab frames.
    if (const int tab = tabOf(control); tab < int(frameInformation.size()))
        tabMainSettings->setCurrentIndex(tab);
    control->setFocus();
    if (auto* box = qobject_cast<QLineEdit*>(control))
        box->selectAll();
}

bool frmSettings::SaveToINI()
{
    std::vector<FileTypeRow> fileTypes;
    for (int i = 0; i < lstFileType->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lstFileType->topLevelItem(i);
        // Column 0 holds the type, column 1 the folder.
        fileTypes.push_back({item->text(0), item->text(1)});
    }
    std::vector<engine::SavedLogin> logins;
    for (int i = 0; i < lstLogin->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lstLogin->topLevelItem(i);
        // Column 0 is icon only; the password is read from the hidden data, never from the masked
        // text.
        logins.push_back({item->text(1), item->text(2), loginPassword(i, *lstLogin)});
    }
    // The holder keeps the lists only once they are stored: no download uses an unsaved login.
    SettingsHolder& holder = SettingsHolder::instance();
    // The swaps put the new lists into the holder and keep the old ones here, so a failed write
    // swaps back and restores them exactly.
    std::swap(holder.fileTypes, fileTypes);
    std::swap(holder.logins, logins);
    if (holder.saveToIni())
        return true;
    std::swap(holder.fileTypes, fileTypes);
    std::swap(holder.logins, logins);
    platform::ui::messageBox(QStringLiteral("Settings.ini could not be written: the file types and logins are not saved."),
                             Buttons::Ok, Icon::Warning, ApplicationTitle, 0, this);
    return false;
}

void frmSettings::LoadfromINI()
{
    // Reloads the holder from its file, so unsaved list edits in the window are replaced.
    SettingsHolder::instance().loadFromIni();
    fillListsFromHolder();
}

void frmSettings::fillListsFromHolder()
{
    const SettingsHolder& holder = SettingsHolder::instance();
    lstFileType->clear();
    for (const FileTypeRow& rule : holder.fileTypes)
        lstFileType->addTopLevelItem(new QTreeWidgetItem({rule.type, rule.folder}));
    lstLogin->clear();
    const QIcon icon = style()->standardIcon(QStyle::SP_DriveNetIcon);
    for (const engine::SavedLogin& login : holder.logins) {
        // Same row layout that SaveToINI and cmdLoginAdd_Click use: empty text with an icon,
        // server, user, mask.
        auto* item = new QTreeWidgetItem({QString(), login.server, login.user, PasswordMask(login.password)});
        item->setIcon(0, icon);
        item->setData(PasswordColumn, Qt::UserRole, login.password);
        lstLogin->addTopLevelItem(item);
    }
}

QString frmSettings::loginPassword(int row, const QTreeWidget& list)
{
    const QTreeWidgetItem* item = list.topLevelItem(row);
    // An out-of-range row gives an empty password.
    return item ? item->data(PasswordColumn, Qt::UserRole).toString() : QString();
}

// --- Buttons and closing ---

void frmSettings::cmdOK_Click()
{
    // On failure the dialog stays open; SaveToReg has already shown the reason.
    if (!SaveToReg())
        return;
    LoadRegSettings();
    // The lists are rebuilt from the holder, which now holds what was stored.
    fillListsFromHolder();
    // Accepted ends the exec call in ShowSettings.
    unloadWindow(QDialog::Accepted);
}

void frmSettings::cmdApply_Click()
{
    if (!SaveToReg())
        return;
    LoadRegSettings();
    fillListsFromHolder();
}

void frmSettings::cmdCancel_Click()
{
    reject();
}

// Escape, the close box and Cancel all end here.
void frmSettings::reject()
{
    // Once closing_ is set no question is asked; otherwise a refused question keeps the window
    // open.
    if (!closing_ && !Form_QueryUnload())
        return;
    unloadWindow(QDialog::Rejected);
}

bool frmSettings::Form_QueryUnload()
{
    // Without changes nothing is asked.
    if (!settingsChanged_)
        return true;
    return platform::ui::messageBox(UnsavedQuestion, Buttons::YesNo, Icon::None, ApplicationTitle, 0, this) == Answer::Yes;
}

void frmSettings::cmdHelp_Click()
{
    // The help file opens with whatever the system uses for that file type.
    QDesktopServices::openUrl(QUrl::fromLocalFile(GetAppFilePath(QStringLiteral("ZqHelp.chm"))));
}

// --- Enabling rules ---

void frmSettings::chkUseProxy_Click()
{
    const bool on = chkUseProxy->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{frameProxy, txtProxyServer, txtProxyPort, chkFTPProxy, chkLogProx,
                                                      txtUserID, txtPass, chkPass})
        w->setEnabled(on);
    setSettingsChanged(true);
}

void frmSettings::chkLoginReq_Click()
{
    // Enabling the frame enables or disables every control inside it; no change is marked here.
    frameLoginRequired->setEnabled(chkLoginReq->isChecked());
    RefreshAll(this);
}

void frmSettings::chkLogProx_Click()
{
    const bool on = chkLogProx->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{txtUserID, txtPass, chkPass})
        w->setEnabled(on);
    setSettingsChanged(true);
}

void frmSettings::chkPass_Click()
{
    txtPass->setEnabled(chkPass->isChecked());
    RefreshAll(this);
}

void frmSettings::chkSegment_Click()
{
    const bool on = chkSegment->isChecked();
    frameSegmentSettings->setEnabled(on);
    for (QLineEdit* box : txtSegment)
        box->setEnabled(on);
    for (QLabel* label : lblSegment)
        label->setEnabled(on);
    // The Segment global follows the box at once, before any save: 1 on, 0 off.
    Segment = on ? 1 : 0;
    setSettingsChanged(true);
}

void frmSettings::chooseSaveTo(QRadioButton* option)
{
    // Exactly the frame of the chosen option is visible.
    frameSameDir->setVisible(option == optSameDir);
    frameFileType->setVisible(option == optFileType);
    frameFileInfo->setVisible(option == optFileInfo);
    frameLastDir->setVisible(option == optLastDir);
    setSettingsChanged(true);
}

// --- Boxes that act at once ---

void frmSettings::chkClipboard_Click()
{
    if (!loading_)
        ClipboardMonitoring = chkClipboard->isChecked();
    setSettingsChanged(true);
}

void frmSettings::chkStartWin_Click()
{
    if (loading_)
        return;
    const QString path = QCoreApplication::applicationFilePath();
    if (chkStartWin->isChecked())
        DoStartUp(path, ApplicationTitle);
    else
        DoNotStartUp(path, ApplicationTitle);
    // The actual registration is read back after the attempt. Example: checking the box when
    // registering fails gives registered false, so the box is unchecked with its signals blocked,
    // which keeps this handler from running again, and the start-with-system warning is shown.
    const bool registered = isStartUpRegistered(ApplicationTitle.toStdString());
    if (registered != chkStartWin->isChecked()) {
        const QSignalBlocker blocker(chkStartWin);
        chkStartWin->setChecked(registered);
        platform::ui::messageBox(registered ? QStringLiteral("Zq could not be removed from the programs that start with the system.")
                                            : QStringLiteral("Zq could not be set to start with the system."),
                                 Buttons::Ok, Icon::Warning, ApplicationTitle, 0, this);
    }
    setSettingsChanged(true);
}

void frmSettings::chkIE_Click()
{
    if (loading_)
        return;
    bool on = chkIE->isChecked();
    // A failed switch resets the box to the monitor's actual state, signals blocked; the message
    // says "off" when it stayed on and "on" when it stayed off.
    if (!IECapClicks(on)) {
        on = IsClickMonitorRegistered();
        const QSignalBlocker blocker(chkIE);
        chkIE->setChecked(on);
        platform::ui::messageBox(QStringLiteral("The click monitor could not be switched %1.").arg(chkIE->isChecked() ? "off" : "on"),
                                 Buttons::Ok, Icon::Warning, ApplicationTitle, 0, this);
    }
    // The resulting state is stored and put in ClickCapture at once, whether or not the switch
    // worked.
    storeSetting(settingRow(Setting::ClickCapture).name, on ? "True" : "False");
    ClickCapture = on;
    setSettingsChanged(true);
}

void frmSettings::DoStartUp(const QString& fileName, const QString& Discription)
{
    registerStartUp(fileName.toStdString(), Discription.toStdString());
}

void frmSettings::DoNotStartUp(const QString& fileName, const QString& Discription)
{
    Q_UNUSED(fileName);
    // Unregistering needs only the description; the path is not used.
    unregisterStartUp(Discription.toStdString());
}

void frmSettings::WriteReg(std::uint32_t Group, const QString& section, const QString& key, const QString& val)
{
    ::WriteReg(Group, section.toStdString(), key.toStdString(), val.toStdString());
}

// --- Monitor tab ---

void frmSettings::cmdMonitorServerReset_Click()
{
    // The question joins two language captions with a blank line and uses a third as title; only
    // Yes restores the default list.
    const QString question = SetCaptionfromINI(QStringLiteral("11020"), {}) + QStringLiteral("\n\n")
        + SetCaptionfromINI(QStringLiteral("11021"), {});
    if (platform::ui::messageBox(question, Buttons::YesNo, Icon::Question, SetCaptionfromINI(QStringLiteral("11022"), {}), 0, this)
        == Answer::Yes)
        txtMonitorServer->setText(DefaultMonitorServers);
}

void frmSettings::cmdMonitorTypesReset_Click()
{
    const QString question = SetCaptionfromINI(QStringLiteral("11023"), {}) + QStringLiteral("\n\n")
        + SetCaptionfromINI(QStringLiteral("11021"), {});
    if (platform::ui::messageBox(question, Buttons::YesNo, Icon::Question, SetCaptionfromINI(QStringLiteral("11022"), {}), 0, this)
        == Answer::Yes)
        txtMonitorTypes->setText(DefaultMonitorTypes);
}

void frmSettings::txtMonitorTypes_LostFocus()
{
    // These characters only raise a message; the text is left in the box. The caption is both text
    // and title.
    static const QString forbidden = QStringLiteral("/\\:*<>|\"");
    const QString text = txtMonitorTypes->text();
    if (std::any_of(forbidden.begin(), forbidden.end(), [&](QChar ch) { return text.contains(ch); })) {
        const QString message = SetCaptionfromINI(QStringLiteral("11029"), {});
        platform::ui::messageBox(message, Buttons::Ok, Icon::Critical, message, 0, this);
    }
}

void frmSettings::showEvent(QShowEvent* event)
{
    // The save-as prompt may have chosen another folder since the window loaded.
    lblLastDir->setText(QString::fromStdString(parentFolderOf(LastSavePath.toStdString())));
    QDialog::showEvent(event);
}

bool frmSettings::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtMonitorTypes && event->type() == QEvent::FocusOut) {
        // Only the focus moving to another control of this window leaves the box.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus lost to another window or a popup is skipped, as it is while closing.
        if (!closing_ && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            txtMonitorTypes_LostFocus();
    }
    // The event is passed on, never consumed.
    return QDialog::eventFilter(watched, event);
}

// --- Save To tab ---

void frmSettings::browseInto(QLineEdit* box)
{
    frmDir& picker = frmDir::instance();
    // The one shared picker is owned by this window while it runs modally; the box takes its
    // strDirPath once exec returns.
    setWindowOwner(picker, this);
    picker.exec();
    box->setText(picker.strDirPath);
}

void frmSettings::cmdSameDirBrowse_Click()
{
    browseInto(txtSameDir);
}

void frmSettings::cmdParBrowse_Click()
{
    browseInto(txtParentDir);
    // Of the three browse buttons, only this one marks the window changed directly.
    setSettingsChanged(true);
}

void frmSettings::cmdFileTypeDirBrowse_Click()
{
    browseInto(txtFileTypeDir);
}

void frmSettings::cmdFileTypeAdd_Click()
{
    const QString type = txtFileType->text();
    const QString folder = txtFileTypeDir->text();
    // An empty type or folder does nothing, without a message.
    if (type.isEmpty() || folder.isEmpty())
        return;
    // FileTypeRuleRefusal returns a message when the rule is refused; nothing is added then.
    if (const auto refusal = FileTypeRuleRefusal(type, folder)) {
        platform::ui::messageBox(*refusal, Buttons::Ok, Icon::Warning, ApplicationTitle, 0, this);
        return;
    }
    lstFileType->addTopLevelItem(new QTreeWidgetItem({type, folder}));
    txtFileType->clear();
    txtFileTypeDir->clear();
}

void frmSettings::cmdFileTypeRemove_Click()
{
    QTreeWidgetItem* item = lstFileType->currentItem();
    // Acts only on a current item that is also selected.
    if (lstFileType->topLevelItemCount() == 0 || !item || !item->isSelected())
        return;
    // Deleting the item removes it from the tree.
    delete item;
}

// --- Login tab ---

void frmSettings::cmdLoginAdd_Click()
{
    const QString server = txtLoginServer->text();
    const QString user = txtLoginUsername->text();
    const QString password = txtLoginPassword->text();
    const auto refuse = [this](const QString& message) {
        platform::ui::messageBox(message, Buttons::Ok, Icon::Warning, ApplicationTitle, 0, this);
    };
    // Checked in order server, user, password, showing only the first failure; whitespace-only
    // counts as empty, though the untrimmed text is what is stored.
    if (server.trimmed().isEmpty())
        return refuse(SetCaptionfromINI(QStringLiteral("11017"), {}));
    if (user.trimmed().isEmpty())
        return refuse(SetCaptionfromINI(QStringLiteral("11018"), {}));
    if (password.trimmed().isEmpty())
        return refuse(SetCaptionfromINI(QStringLiteral("11019"), {}));
    if (const auto refusal = LoginRefusal(server, user, password))
        return refuse(*refusal);
    auto* item = new QTreeWidgetItem({QString(), server, user, PasswordMask(password)});
    item->setIcon(0, style()->standardIcon(QStyle::SP_DriveNetIcon));
    item->setData(PasswordColumn, Qt::UserRole, password);
    lstLogin->addTopLevelItem(item);
    txtLoginServer->clear();
    txtLoginUsername->clear();
    txtLoginPassword->clear();
    setSettingsChanged(true);
}

void frmSettings::cmdLoginDelete_Click()
{
    lstLogin->setFocus();
    // Deletes every selected row and marks the window changed even when nothing was selected.
    qDeleteAll(lstLogin->selectedItems());
    setSettingsChanged(true);
}

void frmSettings::lstLogin_ColumnClick(int column)
{
    lstLogin->sortItems(column, nextLoginOrder_);
    // The next header click, on any column, uses the opposite order.
    nextLoginOrder_ = nextLoginOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
}

void ShowSettings(QWidget* owner)
{
    frmSettings& window = frmSettings::instance();
    // A window already showing is brought to the front rather than run by a second exec.
    if (window.isVisible()) {
        window.raise();
        window.activateWindow();
        return;
    }
    // instance() has already reloaded the values if the window was unloaded; exec then runs it
    // modally until unloadWindow ends it.
    setWindowOwner(window, owner);
    window.exec();
}
