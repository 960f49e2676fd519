/*
 * Builds and runs the modal dialog that picks, edits, saves and deletes FTP site profiles. Two
 * trees, one for the standard folder and one for the private folder, sit in a stack behind a tab
 * bar. Clicking a node reads that profile file into the fields and records its path in
 * m_vProfilePath. Save writes the fields to a file in the private folder, and Delete removes the
 * selected private file; both then rebuild the trees from disk. ShowForm seeds the fields, blocks
 * in exec() and copies the edited values back only when Connect cleared m_bCancelled.
 */
#include "ftpclient/frmconnectioninfo.h"

#include "ftpclient/ftpskinning.h"
#include "ftpclient/fieldlooks.h"
#include "ftpclient/portbox.h"
#include "ftpclient/siteprofile.h"
#include "platform/ui/moviepanel.h"
#include "platform/ui/prompter.h"
#include "platform/ui/skin.h"
#include "shared/skinning.h"
#include "shared/utilities.h"

#include <QCheckBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cerrno>
#include <system_error>
#include <unistd.h>

namespace {

using platform::ui::Answer;
using platform::ui::Buttons;
using platform::ui::Icon;

// Data role that marks the root "Profiles" node. Profile nodes store nothing under it, so their
// value reads as an empty string and never equals rootKey.
constexpr int keyRole = Qt::UserRole;
const QString rootKey = QStringLiteral("r");

// unlink returns nonzero on failure and sets errno, which is wrapped in the generic category so
// message() gives readable text. An empty error_code means the file was removed. QFile::encodeName
// converts the path to the local 8-bit file name encoding first.
std::error_code deleteFile(const QString& path)
{
    if (::unlink(QFile::encodeName(path).constData()) != 0)
        return {errno, std::generic_category()};
    return {};
}

// Any tree other than the standard one maps to the private folder.
QString folderOf(const QTreeWidget* tree, const QTreeWidget* standard)
{
    return tree == standard ? StandardProfilesFolder() : PrivateProfilesFolder();
}

} // namespace

// The order matters: the controls must exist before the trees are filled and the stack is synced
// with the tab. Skinning runs last so it reaches every widget created above.
frmConnectionInfo::frmConnectionInfo(platform::ui::Skin& skin, platform::ui::MoviePanel& movie, QWidget* parent)
    : QDialog(parent)
{
    createControls();
    movie.SetVariable(platform::ui::MoviePanel::connectedVariable, QStringLiteral("0"));
    EnsureProfileFolders();
    LoadProfileLists();
    // addTab emitted currentChanged before the connection further down existed, so the stack is
    // synced with index 0 by a direct call.
    TabProfiles_Click();
    skin.applySkin(this, QStringLiteral("secondForm"));
    ApplyFtpSkinToControls(this, skin);
    SkinFormControls(this, skin);
}

void frmConnectionInfo::createControls()
{
    setWindowTitle(QStringLiteral("Connection information"));
    setModal(true);

    TabProfiles = new QTabBar(this);
    TabProfiles->setObjectName(QStringLiteral("TabProfiles"));
    TabProfiles->addTab(QStringLiteral("Standard"));
    TabProfiles->addTab(QStringLiteral("Private"));
    TabProfiles->setExpanding(false);
    profileTrees = new QStackedWidget(this);
    // Each tree's handlers capture the tree itself, so tree_NodeClick knows which folder the
    // clicked name belongs to.
    auto makeTree = [this](const char* name) {
        auto* tree = new QTreeWidget(profileTrees);
        tree->setObjectName(QString::fromLatin1(name));
        tree->setHeaderHidden(true);
        tree->setToolTip(QStringLiteral("Current saved profiles"));
        tree->setRootIsDecorated(true);
        profileTrees->addWidget(tree);
        connect(tree, &QTreeWidget::itemClicked, this, [this, tree](QTreeWidgetItem* node) { tree_NodeClick(tree, node); });
        // A double-click on a profile connects with it straight away.
        connect(tree, &QTreeWidget::itemDoubleClicked, this, [this, tree](QTreeWidgetItem* node) {
            tree_NodeClick(tree, node);
            // Double-clicking the root only selects it. A profile goes through cmdConnect, so the
            // same accept path clears m_bCancelled.
            if (node->data(0, keyRole).toString() != rootKey)
                cmdConnect->click();
        });
        return tree;
    };
    tvlStandard = makeTree("tvlStandard");
    tvlPrivate = makeTree("tvlPrivate");
    profileTrees->setMinimumWidth(190);
    connect(TabProfiles, &QTabBar::currentChanged, this, [this] { TabProfiles_Click(); });

    auto lineEdit = [this](const char* name, const QString& text = {}) {
        auto* box = new QLineEdit(text, this);
        box->setObjectName(QString::fromLatin1(name));
        return box;
    };
    txtProfileName = lineEdit("txtProfileName");
    txtHost = lineEdit("txtHost");
    txtUserName = lineEdit("txtUserName");
    txtPassword = lineEdit("txtPassword");
    txtPassword->setEchoMode(QLineEdit::Password);
    // The port box starts at 21, and its length is capped at 5 because ports go up to 65535.
    txtPort = lineEdit("txtPort", QStringLiteral("21"));
    txtPort->setMaxLength(5);
    txtPort->setMaximumWidth(70);
    // Every edit, including setText calls made in code, passes through txtPort_Change, which may
    // rewrite the text.
    connect(txtPort, &QLineEdit::textChanged, this, [this] { txtPort_Change(); });
    chkPassiveMode = new QCheckBox(QStringLiteral("Passive Mode"), this);
    chkPassiveMode->setObjectName(QStringLiteral("chkPassiveMode"));

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Profile Name"), txtProfileName);
    fields->addRow(QStringLiteral("Host Address :"), txtHost);
    fields->addRow(QStringLiteral("User Name :"), txtUserName);
    fields->addRow(QStringLiteral("Password :"), txtPassword);
    auto* portRow = new QHBoxLayout;
    portRow->addWidget(txtPort);
    portRow->addSpacing(12);
    portRow->addWidget(chkPassiveMode);
    portRow->addStretch();
    fields->addRow(QStringLiteral("Port :"), portRow);

    auto* loginType = new QGroupBox(QStringLiteral("Login Type"), this);
    loginType->setObjectName(QStringLiteral("frameLoginType"));
    optNormal = new QRadioButton(QStringLiteral("Normal"), loginType);
    optNormal->setObjectName(QStringLiteral("optNormal"));
    optAnonymous = new QRadioButton(QStringLiteral("Anonymous"), loginType);
    optAnonymous->setObjectName(QStringLiteral("optAnonymous"));
    auto* loginLayout = new QHBoxLayout(loginType);
    loginLayout->addWidget(optNormal);
    loginLayout->addWidget(optAnonymous);
    loginLayout->addStretch();
    // Radio buttons sharing a parent are auto-exclusive, so one switch emits toggled twice: on for
    // one button, off for the other. The on check makes each handler run once per switch.
    connect(optNormal, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            optNormal_Click();
    });
    connect(optAnonymous, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            optAnonymous_Click();
    });

    // autoDefault is off, so Enter never triggers these buttons. cmdConnect is the only default
    // button, so Enter means connect.
    auto button = [this](const char* name, const QString& caption, void (frmConnectionInfo::*handler)()) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    cmdSave = button("cmdSave", QStringLiteral("Save Site"), &frmConnectionInfo::cmdSave_Click);
    cmdDelete = button("cmdDelete", QStringLiteral("Delete Site"), &frmConnectionInfo::cmdDelete_Click);
    cmdNew = button("cmdNew", QStringLiteral("New Site"), &frmConnectionInfo::cmdNew_Click);
    cmdCancel = new QPushButton(QStringLiteral("C&ancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    // The close box and Escape call reject without touching the flag. ShowForm sets the flag to
    // true before exec, so those exits also count as cancelled.
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        m_bCancelled = true;
        reject();
    });
    cmdConnect = new QPushButton(QStringLiteral("&Connect"), this);
    cmdConnect->setObjectName(QStringLiteral("cmdConnect"));
    cmdConnect->setDefault(true);
    connect(cmdConnect, &QPushButton::clicked, this, [this] {
        m_bCancelled = false;
        accept();
    });
    // Delete stays disabled until a profile node is clicked.
    cmdDelete->setEnabled(false);

    auto* left = new QVBoxLayout;
    left->setSpacing(0);
    left->addWidget(TabProfiles);
    left->addWidget(profileTrees, 1);
    auto* right = new QVBoxLayout;
    right->addLayout(fields);
    right->addWidget(loginType);
    auto* siteButtons = new QHBoxLayout;
    siteButtons->addWidget(cmdSave);
    siteButtons->addWidget(cmdDelete);
    siteButtons->addWidget(cmdNew);
    right->addLayout(siteButtons);
    right->addStretch();
    auto* body = new QHBoxLayout;
    body->addLayout(left, 2);
    body->addSpacing(8);
    body->addLayout(right, 3);
    auto* closing = new QHBoxLayout;
    closing->addStretch();
    closing->addWidget(cmdConnect);
    closing->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(closing);
    resize(560, 330);
}

bool frmConnectionInfo::ShowForm(QString& sAddress, QString& sPort, QString& sUserName, QString& sPassword,
                                 bool& bIsAnonymous, bool& bPassive)
{
    // The flag is reset to true so that every way out except Connect reports a cancel.
    m_bCancelled = true;
    txtHost->setText(sAddress);
    // An empty port falls back to 21.
    txtPort->setText(sPort.isEmpty() ? QStringLiteral("21") : sPort);
    txtUserName->setText(sUserName);
    txtPassword->setText(sPassword);
    // Checking Anonymous fires optAnonymous_Click. That replaces the user name and clears the
    // password that were just set above.
    if (bIsAnonymous)
        optAnonymous->setChecked(true);
    else
        optNormal->setChecked(true);
    chkPassiveMode->setChecked(bPassive);
    RefreshAll(this);
    // Blocks until Connect, Cancel, the close box or Escape ends the dialog.
    exec();
    RefreshAll(this);
    if (m_bCancelled)
        return false;
    // The values are trimmed, so leading and trailing spaces are dropped from the password too.
    sAddress = txtHost->text().trimmed();
    sPort = txtPort->text().trimmed();
    sUserName = txtUserName->text().trimmed();
    sPassword = txtPassword->text().trimmed();
    bIsAnonymous = optAnonymous->isChecked();
    bPassive = chkPassiveMode->isChecked();
    return true;
}

// Both trees are cleared and rebuilt as a root "Profiles" node with one child per profile file
// name. Because it also runs after a save or delete, any selection in the trees is lost.
void frmConnectionInfo::LoadProfileLists()
{
    for (QTreeWidget* tree : {tvlPrivate, tvlStandard}) {
        tree->clear();
        auto* root = new QTreeWidgetItem(tree, {QStringLiteral("Profiles")});
        root->setData(0, keyRole, rootKey);
        for (const QString& file : ProfileFileNames(folderOf(tree, tvlStandard)))
            new QTreeWidgetItem(root, {file});
        root->setExpanded(true);
    }
}

void frmConnectionInfo::TabProfiles_Click()
{
    profileTrees->setCurrentWidget(TabProfiles->currentIndex() == 0 ? tvlStandard : tvlPrivate);
}

// A null node is ignored. The root node only disables Delete.
void frmConnectionInfo::tree_NodeClick(QTreeWidget* tree, QTreeWidgetItem* node)
{
    if (!node)
        return;
    if (node->data(0, keyRole).toString() == rootKey) {
        cmdDelete->setEnabled(false);
        return;
    }
    const auto path = ProfileFilePath(folderOf(tree, tvlStandard), node->text(0));
    // An empty result from ProfileFilePath leaves the fields and the recorded path unchanged.
    if (!path)
        return;
    m_vProfilePath = *path;
    const SiteProfile profile = ReadProfile(m_vProfilePath);
    txtProfileName->setText(profile.name);
    txtHost->setText(profile.host);
    txtUserName->setText(profile.user);
    txtPassword->setText(profile.password);
    // Setting the port also runs txtPort_Change.
    txtPort->setText(profile.port);
    chkPassiveMode->setChecked(profile.passive);
    // The match is exact and case-sensitive, so "Anonymous" does not count.
    const bool anonymous = profile.user == QLatin1String("anonymous");
    if (tree == tvlPrivate) {
        SetOption(optNormal, true);
        SetOption(optAnonymous, anonymous);
    } else {
        // A standard profile with a user name and no password shows neither option chosen.
        SetOption(optAnonymous, anonymous);
        SetOption(optNormal, !txtPassword->text().isEmpty());
    }
    // Delete is enabled for nodes of either tree, but cmdDelete_Click always acts on the private
    // tree's current item.
    cmdDelete->setEnabled(true);
    RefreshAll(this);
}

// Anonymous login disables the credential boxes, forces the user name and clears the password. A
// later save therefore stores no password.
void frmConnectionInfo::optAnonymous_Click()
{
    SetFieldEnabled(txtUserName, false);
    SetFieldEnabled(txtPassword, false);
    txtUserName->setText(QStringLiteral("anonymous"));
    txtPassword->setText(QString());
    RefreshAll(this);
}

// The boxes are re-enabled, but their text, such as "anonymous", is kept.
void frmConnectionInfo::optNormal_Click()
{
    SetFieldEnabled(txtUserName, true);
    SetFieldEnabled(txtPassword, true);
    RefreshAll(this);
}

void frmConnectionInfo::cmdNew_Click()
{
    // New profiles can only be saved in the private folder, so the private tab is shown.
    TabProfiles->setCurrentIndex(1);
    txtProfileName->clear();
    txtHost->clear();
    txtPassword->clear();
    txtUserName->clear();
    txtPort->setText(QStringLiteral("21"));
    // Checking Normal runs optNormal_Click, which re-enables the credential boxes.
    optNormal->setChecked(true);
    chkPassiveMode->setChecked(false);
    cmdDelete->setEnabled(false);
    txtProfileName->setFocus();
    RefreshAll(this);
}

void frmConnectionInfo::cmdSave_Click()
{
    // The saved file lands in the private folder, so that tab is shown even when the checks below
    // stop the save.
    TabProfiles->setCurrentIndex(1);
    const QString name = txtProfileName->text();
    if (txtHost->text().isEmpty() || name.isEmpty()) {
        platform::ui::messageBox(QStringLiteral("Please check Site name and Server Address!"), Buttons::Ok,
                                 Icon::Warning);
        return;
    }
    // The name becomes a file name: nothing that would leave the folder or break the line.
    if (!IsValidProfileName(name)) {
        platform::ui::messageBox(QStringLiteral("The site name can not be \".\" or \"..\", nor hold \"/\", \"\\\" "
                                                "or a line break. Please choose another name."),
                                 Buttons::Ok, Icon::Warning);
        return;
    }
    // The name passed the check above. The file name is the name plus ".Profile", so "Home" is
    // saved as "Home.Profile".
    m_vProfilePath = *ProfileFilePath(PrivateProfilesFolder(), name + QStringLiteral(".Profile"));
    SiteProfile profile;
    profile.name = name;
    profile.host = txtHost->text();
    profile.user = txtUserName->text();
    profile.passive = chkPassiveMode->isChecked();
    // A password is stored only when the box is non-empty and Normal is chosen.
    if (!txtPassword->text().isEmpty() && optNormal->isChecked())
        profile.password = txtPassword->text();
    profile.port = txtPort->text();
    // The trees are rebuilt even when writing fails, so they reflect what is on disk.
    if (!WriteProfile(m_vProfilePath, profile)) {
        LoadProfileLists();
        platform::ui::messageBox(QStringLiteral("The profile could not be saved to ") + m_vProfilePath,
                                 Buttons::Ok, Icon::Critical);
        return;
    }
    LoadProfileLists();
    // Rebuilding the trees dropped the selection, so there is nothing left to delete.
    cmdDelete->setEnabled(false);
    platform::ui::messageBox(QStringLiteral("Profile Saved"), Buttons::Ok, Icon::Information);
    RefreshAll(this);
}

void frmConnectionInfo::cmdDelete_Click()
{
    // Only the private tree is consulted, whichever tab is shown.
    const QTreeWidgetItem* node = tvlPrivate->currentItem();
    if (!node || node->text(0).isEmpty())
        return;
    const QString name = node->text(0);
    // Any answer other than Yes leaves the file in place.
    if (platform::ui::messageBox(QStringLiteral("Do you want to delete the profile '") + name + QStringLiteral("'?"),
                                 Buttons::YesNo, Icon::Question)
        != Answer::Yes)
        return;
    const auto path = ProfileFilePath(PrivateProfilesFolder(), name);
    // A name that ProfileFilePath rejects becomes invalid_argument and is reported the same way as
    // a failed unlink.
    const std::error_code error = path ? deleteFile(*path) : std::make_error_code(std::errc::invalid_argument);
    if (error) {
        // Shows the system text for the error; for example, ENOENT gives "No such file or
        // directory".
        platform::ui::messageBox(QString::fromStdString(error.message()), Buttons::Ok, Icon::Information);
        return;
    }
    // The trees are rebuilt only after a successful delete.
    LoadProfileLists();
}

// setText emits textChanged again and re-enters this method. The comparison makes sure that only
// text CheckedPortText altered is written back.
void frmConnectionInfo::txtPort_Change()
{
    const QString checked = CheckedPortText(txtPort->text());
    if (checked != txtPort->text())
        txtPort->setText(checked);
}
