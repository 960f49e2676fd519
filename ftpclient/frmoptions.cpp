/*
 * Builds a modal options dialog with a general page and a firewall page, and keeps their values in
 * the FTP settings. The constructor builds the widgets and fills them from the stored values. Only
 * then does it connect the edit signals to setDataChanged, so loading never marks the dialog
 * changed, and Save is enabled only while something has changed. Both pages sit in a StackAll
 * layout, and TabOptions_Click shows the page of the current tab. cmdSave_Click writes every
 * value, rebuilds AutoTypes from the extension rows and adds or removes the start-with-the-system
 * entry; reject asks before discarding changes.
 */
#include "ftpclient/frmoptions.h"

#include "ftpclient/fieldlooks.h"
#include "ftpclient/ftpglobals.h"
#include "ftpclient/ftpsettings.h"
#include "ftpclient/transferrules.h"
#include "platform/protect/protect.h"
#include "platform/ui/prompter.h"
#include "platform/ui/skin.h"
#include "platform/ui/skinlabel.h"
#include "shared/modsettings.h"
#include "shared/skinning.h"
#include "shared/startwithsystem.h"
#include "shared/utilities.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedLayout>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

using platform::ui::Answer;
using platform::ui::Buttons;
using platform::ui::Icon;

// The value the program has always kept its start-with-the-system entry under.
const std::string runValueName = "Tresmond";

// Text written for the two check boxes' switches, in contrast with the 'True'/'False' of
// optionText.
QString switchText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Text written for the two log-file options.
QString optionText(bool chosen)
{
    return chosen ? QStringLiteral("True") : QStringLiteral("False");
}

bool storedSwitch(const FtpSetting& setting)
{
    // A setting that is missing, or that ParseSettingSwitch cannot read, counts as off.
    return ParseSettingSwitch(ReadFtpSetting(setting)).value_or(false);
}

// A file of folder with the extension given (any letter case), the last four characters cut.
QStringList namesWithExtension(const QDir& folder, const QString& extension)
{
    // Matches the part after the last dot and ignores case, so 'EN.BMP' and 'a.old.bmp' both count
    // for 'bmp'. Hidden files are included, and the whole names come back sorted.
    QStringList names;
    for (const QString& file : folder.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (QFileInfo(file).suffix().compare(extension, Qt::CaseInsensitive) == 0)
            names << file;
    }
    return names;
}

} // namespace

frmOptions::frmOptions(platform::ui::Skin& skin, QWidget* parent) : QDialog(parent)
{
    // chkFirewall_Click runs before the firewall values load. setChecked(false) on a box that is
    // already unchecked emits no toggled signal, so this call is what disables the fields when the
    // stored switch is off. setDataChanged(false) at the end leaves Save disabled.
    createControls();
    LoadLanguages();
    chkFirewall_Click();
    LoadFirewallValues();
    LoadGeneralValues();
    watchEdits();
    TabOptions_Click();
    setDataChanged(false);
    skin.applySkin(this, QStringLiteral("secondForm"));
    SkinFormControls(this, skin);
}

void frmOptions::createControls()
{
    setWindowTitle(QStringLiteral("Options"));
    setModal(true);
    // Tab index 0 is the general page and 1 the firewall page; TabOptions_Click relies on this
    // order.
    TabOptions = new QTabBar(this);
    TabOptions->addTab(QStringLiteral("General Settings"));
    TabOptions->addTab(QStringLiteral("Ostrevy Settings"));
    connect(TabOptions, &QTabBar::currentChanged, this, &frmOptions::TabOptions_Click);

    auto* pages = new QWidget(this);
    auto* stack = new QStackedLayout(pages);
    // StackAll keeps every page shown by the layout, so TabOptions_Click sets visibility by hand
    // instead of using the stack's current index.
    stack->setStackingMode(QStackedLayout::StackAll);
    stack->addWidget(createGeneralPage());
    stack->addWidget(createFirewallPage());

    cmdSave = new QPushButton(QStringLiteral("&Save"), this);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    connect(cmdSave, &QPushButton::clicked, this, &frmOptions::cmdSave_Click);
    // Cancel goes through the overridden reject, which asks before discarding changes.
    connect(cmdCancel, &QPushButton::clicked, this, &frmOptions::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TabOptions);
    layout->addWidget(pages, 1);
    layout->addLayout(buttons);
    resize(470, 430);
}

QWidget* frmOptions::createGeneralPage()
{
    frameLog = new QGroupBox(this);
    frameLog->setFlat(true);
    chkAddToStartup = new QCheckBox(QStringLiteral("Add Ostrevy To Windows Startup"), frameLog);

    auto* logFile = new QGroupBox(QStringLiteral("Log File"), frameLog);
    txtLogFilename = new QLineEdit(logFile);
    optDeleteLogOnStartup = new QRadioButton(QStringLiteral("Delete Log File on Startup?"), logFile);
    optDeleteLogIfSizeExceeds = new QRadioButton(QStringLiteral("Delete Log File if it Exceeds :"), logFile);
    txtLogFileSize = new QLineEdit(logFile);
    txtLogFileSize->setFixedWidth(70);
    // Only the delete-on-startup button is connected. The two buttons share a parent and so
    // exclude each other, and its toggled signal fires whichever option is chosen.
    connect(optDeleteLogOnStartup, &QRadioButton::toggled, this, &frmOptions::optDeleteLog_Click);
    // Every text change, typed or set in code, is checked as a number by txtLogFileSize_Change.
    connect(txtLogFileSize, &QLineEdit::textChanged, this, &frmOptions::txtLogFileSize_Change);
    auto* name = new QHBoxLayout;
    name->addWidget(new platform::ui::SkinLabel(QStringLiteral("Log Filename"), logFile));
    name->addWidget(txtLogFilename, 1);
    auto* size = new QHBoxLayout;
    size->addWidget(optDeleteLogIfSizeExceeds);
    size->addWidget(txtLogFileSize);
    size->addWidget(new platform::ui::SkinLabel(QStringLiteral("kb"), logFile));
    size->addStretch();
    auto* logLayout = new QVBoxLayout(logFile);
    logLayout->addLayout(name);
    logLayout->addWidget(optDeleteLogOnStartup);
    logLayout->addLayout(size);

    auto* language = new QGroupBox(QStringLiteral("Language"), frameLog);
    cmboLanguage = new QComboBox(language);
    cmboLanguage->setIconSize(QSize(24, 16));
    auto* languageLayout = new QVBoxLayout(language);
    languageLayout->addWidget(cmboLanguage);

    auto* autoTypes = new QGroupBox(QStringLiteral(" Auto Mode Types"), frameLog);
    lstExtFiles = new QTreeWidget(autoTypes);
    lstExtFiles->setHeaderLabels({QStringLiteral("ExName")});
    lstExtFiles->setRootIsDecorated(false);
    lstExtFiles->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // editedExtension_ keeps a row's text from before editing, taken on a double click or when the
    // row becomes current, so a refused edit can be put back.
    connect(lstExtFiles, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { editedExtension_ = item->text(0); });
    connect(lstExtFiles, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            editedExtension_ = item->text(0);
    });
    // An edit is checked once its editor closes, also when nothing was typed.
    connect(lstExtFiles->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        if (QTreeWidgetItem* item = lstExtFiles->currentItem())
            lstExtFiles_AfterLabelEdit(item);
    });
    cmdAdd = new QPushButton(QStringLiteral("Add"), autoTypes);
    cmdRemove = new QPushButton(QStringLiteral("Remove"), autoTypes);
    connect(cmdAdd, &QPushButton::clicked, this, &frmOptions::cmdAdd_Click);
    connect(cmdRemove, &QPushButton::clicked, this, &frmOptions::cmdRemove_Click);
    auto* extensionButtons = new QVBoxLayout;
    extensionButtons->addWidget(new platform::ui::SkinLabel(QStringLiteral("ASCII Extensions are:"), autoTypes));
    extensionButtons->addWidget(cmdAdd);
    extensionButtons->addWidget(cmdRemove);
    extensionButtons->addStretch();
    extensionButtons->addWidget(new platform::ui::SkinLabel(QStringLiteral("Other extensions will be Binary"), autoTypes));
    auto* autoLayout = new QHBoxLayout(autoTypes);
    autoLayout->addWidget(lstExtFiles, 1);
    autoLayout->addLayout(extensionButtons);

    auto* layout = new QVBoxLayout(frameLog);
    layout->addWidget(chkAddToStartup);
    layout->addWidget(logFile);
    layout->addWidget(language);
    layout->addWidget(autoTypes, 1);
    return frameLog;
}

QWidget* frmOptions::createFirewallPage()
{
    frameFirewall = new QGroupBox(this);
    frameFirewall->setFlat(true);
    chkFirewall = new QCheckBox(QStringLiteral("Use Ostrevy"), frameFirewall);
    connect(chkFirewall, &QCheckBox::toggled, this, &frmOptions::chkFirewall_Click);
    txtFirewallHostName = new QLineEdit(frameFirewall);
    txtFirewallPort = new QLineEdit(frameFirewall);
    txtFirewallUserName = new QLineEdit(frameFirewall);
    txtFirewallPassword = new QLineEdit(frameFirewall);
    txtFirewallPassword->setEchoMode(QLineEdit::Password);
    comboFirewallType = new QComboBox(frameFirewall);
    comboFirewallType->addItems({QStringLiteral("SOCKS 4"), QStringLiteral("SOCKS 5")});
    auto* fields = new QFormLayout;
    const std::pair<const char*, QWidget*> rows[] = {{"Hostname", txtFirewallHostName}, {"Port", txtFirewallPort},
                                                     {"User Name", txtFirewallUserName},
                                                     {"Password", txtFirewallPassword},
                                                     {"Type", comboFirewallType}};
    for (const auto& [caption, field] : rows)
        fields->addRow(new platform::ui::SkinLabel(QString::fromLatin1(caption), frameFirewall), field);
    auto* layout = new QVBoxLayout(frameFirewall);
    layout->addWidget(chkFirewall);
    layout->addLayout(fields);
    layout->addStretch();
    return frameFirewall;
}

void frmOptions::watchEdits()
{
    // Only user actions are watched: textEdited, clicked and activated do not fire for values set
    // in code. itemChanged does fire for them, which is why this runs after the extension rows are
    // loaded.
    const auto changed = [this] { setDataChanged(true); };
    for (QCheckBox* box : {chkAddToStartup, chkFirewall})
        connect(box, &QCheckBox::clicked, this, changed);
    for (QRadioButton* option : {optDeleteLogOnStartup, optDeleteLogIfSizeExceeds})
        connect(option, &QRadioButton::clicked, this, changed);
    for (QLineEdit* box : {txtLogFilename, txtLogFileSize, txtFirewallHostName, txtFirewallPort, txtFirewallUserName,
                           txtFirewallPassword})
        connect(box, &QLineEdit::textEdited, this, changed);
    for (QComboBox* box : {comboFirewallType, cmboLanguage})
        connect(box, &QComboBox::activated, this, changed);
    connect(lstExtFiles, &QTreeWidget::itemChanged, this, changed);
    for (QPushButton* button : {cmdAdd, cmdRemove})
        connect(button, &QPushButton::clicked, this, changed);
}

void frmOptions::setDataChanged(bool changed)
{
    // The one place where the dirty flag and the Save button's enabled state change, always
    // together.
    dataChanged_ = changed;
    cmdSave->setEnabled(changed);
}

void frmOptions::LoadLanguages()
{
    const QDir folder(GetAppFilePath(QStringLiteral("Lang")));
    // A missing Lang folder leaves the combo empty after one message.
    if (!folder.exists()) {
        platform::ui::messageBox(QStringLiteral("Path not found: ") + folder.path(), Buttons::Ok, Icon::None, {}, 0, this);
        return;
    }
    QHash<QString, QIcon> imglstLanguage;
    // Every .bmp must load. One that does not shows the message and returns before the .ini loop,
    // so no language at all is added.
    for (const QString& file : namesWithExtension(folder, QStringLiteral("bmp"))) {
        const QPixmap picture(folder.filePath(file));
        if (picture.isNull()) {
            platform::ui::messageBox(QStringLiteral("Invalid picture: ") + folder.filePath(file), Buttons::Ok,
                                     Icon::None, {}, 0, this);
            return;
        }
        // chopped(4) drops '.bmp', so 'English.bmp' is filed under 'English'.
        imglstLanguage.insert(file.chopped(4), QIcon(picture));
    }
    for (const QString& file : namesWithExtension(folder, QStringLiteral("ini"))) {
        // An .ini is offered only when a picture has the same base name, matched with case. The
        // entry equal to FtpLanguageFile, ignoring case, becomes the current one.
        const QString key = file.chopped(4);
        const auto picture = imglstLanguage.constFind(key);
        if (picture == imglstLanguage.constEnd())
            continue;
        cmboLanguage->addItem(*picture, key);
        if ((key + QStringLiteral(".ini")).compare(FtpLanguageFile, Qt::CaseInsensitive) == 0)
            cmboLanguage->setCurrentIndex(cmboLanguage->count() - 1);
    }
}

void frmOptions::LoadFirewallValues()
{
    using namespace ftpsettings;
    txtFirewallHostName->setText(ReadFtpSetting(FirewallHostName));
    txtFirewallPort->setText(ReadFtpSetting(FirewallProxyPort));
    // When this turns the box on, the toggled signal runs chkFirewall_Click and enables the
    // fields.
    chkFirewall->setChecked(storedSwitch(FirewallUse));
    txtFirewallUserName->setText(ReadFtpSetting(FirewallUserName));
    // The password is kept sealed; if it cannot be opened, the field is left empty.
    const auto password = platform::protect::openStored(ReadFtpSetting(FirewallPassword).toStdString());
    txtFirewallPassword->setText(QString::fromStdString(password.value_or(std::string())));
    comboFirewallType->setCurrentText(ReadFtpSetting(FirewallType));
}

void frmOptions::LoadGeneralValues()
{
    using namespace ftpsettings;
    chkAddToStartup->setChecked(storedSwitch(AddToStartup));
    txtLogFilename->setText(ReadFtpSetting(LogFileName));
    SetOption(optDeleteLogOnStartup, storedSwitch(DeleteLogOnStartup));
    SetOption(optDeleteLogIfSizeExceeds, storedSwitch(DeleteLogIfSizeExceeds));
    // Called directly so the size box's enabled state follows the loaded options, whatever
    // SetOption does with signals.
    optDeleteLog_Click();
    txtLogFileSize->setText(ReadFtpSetting(LogFileSize));
    const QString types = ReadFtpSetting(AutoModeTypes);
    // The stored list is split on ';' with empty parts skipped, so 'txt;;htm' gives two editable
    // rows. AutoTypes is rebuilt from the same text.
    for (const QString& type : types.split(u';', Qt::SkipEmptyParts)) {
        auto* item = new QTreeWidgetItem(lstExtFiles, {type});
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    AutoTypes = SplitAutoTypes(types);
}

void frmOptions::chkFirewall_Click()
{
    const bool on = chkFirewall->isChecked();
    for (QWidget* field : std::initializer_list<QWidget*>{txtFirewallHostName, txtFirewallPort, txtFirewallUserName,
                                                         txtFirewallPassword, comboFirewallType})
        SetFieldEnabled(field, on);
}

void frmOptions::optDeleteLog_Click()
{
    // The size limit only applies while delete-on-startup is not chosen.
    SetFieldEnabled(txtLogFileSize, !optDeleteLogOnStartup->isChecked());
}

void frmOptions::txtLogFileSize_Change()
{
    // Text that ParseSettingNumber rejects is replaced by the stored size if that parses,
    // otherwise by the default. For example, typing 'x' over a stored '200' puts '200' back. The
    // setText call re-enters this method once with the new text.
    if (ParseSettingNumber(txtLogFileSize->text().trimmed()))
        return;
    const QString stored = ReadFtpSetting(ftpsettings::LogFileSize);
    txtLogFileSize->setText(ParseSettingNumber(stored.trimmed()) ? stored : FtpSettingDefault(ftpsettings::LogFileSize));
}

void frmOptions::cmdAdd_Click()
{
    // The new empty row goes on top and opens for editing. editedExtension_ is cleared so
    // lstExtFiles_AfterLabelEdit finds no earlier text to restore.
    auto* item = new QTreeWidgetItem({QString()});
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    lstExtFiles->insertTopLevelItem(0, item);
    lstExtFiles->setFocus();
    lstExtFiles->setCurrentItem(item);
    editedExtension_.clear();
    lstExtFiles->editItem(item, 0);
}

void frmOptions::cmdRemove_Click()
{
    // Deleting a QTreeWidgetItem also takes it out of the tree; with no current row, nothing
    // happens.
    if (QTreeWidgetItem* item = lstExtFiles->currentItem())
        delete item;
}

void frmOptions::lstExtFiles_AfterLabelEdit(QTreeWidgetItem* item)
{
    const QString text = item->text(0);
    // Empty text and a single space are refused. Any other text, even two spaces, is accepted and
    // remembered as the row's last good value.
    if (!text.isEmpty() && text != QLatin1String(" ")) {
        editedExtension_ = text;
        return;
    }
    platform::ui::messageBox(QStringLiteral("Please enter extention"), Buttons::Ok, Icon::None, {}, 0, this);
    // Signals are blocked so that restoring or deleting the row emits no itemChanged and does not
    // mark the dialog changed.
    const QSignalBlocker quiet(lstExtFiles);
    // A row just added had no text to go back to: it goes, so no empty extension is kept.
    if (editedExtension_.isEmpty())
        delete item;
    else
        item->setText(0, editedExtension_);
}

void frmOptions::TabOptions_Click()
{
    frameLog->setVisible(TabOptions->currentIndex() == 0);
    frameFirewall->setVisible(TabOptions->currentIndex() == 1);
}

void frmOptions::cmdSave_Click()
{
    QStringList extensions;
    // Extensions are saved in list order, top row first.
    for (int i = 0; i < lstExtFiles->topLevelItemCount(); ++i)
        extensions << lstExtFiles->topLevelItem(i)->text(0);
    const QString types = extensions.join(u';');
    using namespace ftpsettings;
    WriteFtpSetting(AddToStartup, switchText(chkAddToStartup->isChecked()));
    WriteFtpSetting(LogFileName, txtLogFilename->text());
    WriteFtpSetting(DeleteLogOnStartup, optionText(optDeleteLogOnStartup->isChecked()));
    WriteFtpSetting(DeleteLogIfSizeExceeds, optionText(optDeleteLogIfSizeExceeds->isChecked()));
    WriteFtpSetting(LogFileSize, txtLogFileSize->text());
    WriteFtpSetting(AutoModeTypes, types);
    AutoTypes = SplitAutoTypes(types);
    // The start-with-the-system entry is set to this program's file name, resolved through
    // GetAppFilePath, and removed when the box is off.
    if (chkAddToStartup->isChecked()) {
        const QString program = GetAppFilePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        registerStartUp(program.toStdString(), runValueName);
    } else {
        unregisterStartUp(runValueName);
    }

    WriteFtpSetting(FirewallHostName, txtFirewallHostName->text());
    WriteFtpSetting(FirewallProxyPort, txtFirewallPort->text());
    WriteFtpSetting(FirewallUse, switchText(chkFirewall->isChecked()));
    WriteFtpSetting(FirewallUserName, txtFirewallUserName->text());
    // Never stored in the clear: without the key the old value stays.
    if (const auto sealed = platform::protect::seal(txtFirewallPassword->text().toStdString()))
        WriteFtpSetting(FirewallPassword, QString::fromStdString(*sealed));
    WriteFtpSetting(FirewallType, comboFirewallType->currentText());
    setDataChanged(false);
    accept();
}

void frmOptions::reject()
{
    // Both Cancel and Escape end here. With changes pending, any answer but Yes keeps the dialog
    // open.
    if (dataChanged_
        && platform::ui::messageBox(QStringLiteral("Do you want quit??"), Buttons::YesNo, Icon::Critical, {}, 0, this)
               != Answer::Yes)
        return;
    QDialog::reject();
}

void frmOptions::Unload()
{
    // Closes as rejected without asking, because the flag is cleared before QDialog::reject.
    setDataChanged(false);
    QDialog::reject();
}
