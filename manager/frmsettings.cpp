#include "manager/frmsettings.h"

#include "manager/frmdir.h"
#include "manager/frmmain.h"
#include "manager/ieCapClicks.h"
#include "manager/settingsholder.h"
#include "manager/settingslists.h"
#include "manager/startwithsystem.h"
#include "platform/paths/paths.h"
#include "platform/ui/prompter.h"
#include "platform/ui/skin.h"
#include "shared/cregister.h"
#include "shared/language.h"
#include "shared/modsettings.h"
#include "shared/skinning.h"
#include "shared/utilities.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

using platform::ui::Answer;
using platform::ui::Buttons;
using platform::ui::Icon;

namespace {

constexpr int VersionMajor = 4;
constexpr int VersionMinor = 0;
constexpr int PasswordColumn = 3;

const QString ApplicationTitle = frmMain::ApplicationTitle;
const QString UnsavedQuestion = QStringLiteral("settings changed , Are you sure you want to quit with out saving??");
const QString ZqSettingsKey = QStringLiteral("\\Software\\Quenmar\\Zq4.0\\");

template <typename Widget>
Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel* caption(const QString& text)
{
    return new QLabel(text);
}

QLineEdit* numberBox(const char* name, int width = 56)
{
    auto* box = named(new QLineEdit, name);
    box->setFixedWidth(width);
    return box;
}

QHBoxLayout* row(std::initializer_list<QWidget*> widgets, bool stretch = true)
{
    auto* layout = new QHBoxLayout;
    for (QWidget* w : widgets)
        layout->addWidget(w);
    if (stretch)
        layout->addStretch();
    return layout;
}

QLabel* note(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

void setState(QAbstractButton* button, bool checked)
{
    button->setChecked(checked);
}

// Clears a group's option buttons too, which an exclusive group alone would refuse.
void chooseOnly(std::initializer_list<QRadioButton*> group, QRadioButton* chosen)
{
    for (QRadioButton* option : group) {
        if (option == chosen)
            continue;
        option->setAutoExclusive(false);
        option->setChecked(false);
        option->setAutoExclusive(true);
    }
    if (chosen)
        chosen->setChecked(true);
}

} // namespace

frmSettings::frmSettings(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSettings"));
    setWindowTitle(QStringLiteral("Settings"));
    // OK and Apply reload the holder the intake reads through LoadRegSettings.
    SettingsHolder::install();
    createControls();
    connectHandlers();
    Form_Load();
}

frmSettings::~frmSettings() = default;

void frmSettings::createControls()
{
    Skin1 = named(new platform::ui::Skin(this), "Skin1");
    auto* main = new QVBoxLayout(this);
    tabMainSettings = named(new QTabBar, "tabMainSettings");
    for (const char* tab : {"Information", "Startup", "Monitor", "Save To", "Proxy", "Connections", "Limits", "Login",
                            "Download", "Auto Segment"})
        tabMainSettings->addTab(QString::fromLatin1(tab));
    tabMainSettings->setExpanding(false);
    main->addWidget(tabMainSettings);

    auto* pages = new QGridLayout;
    const char* frameCaptions[] = {"Information", "Start Up", "Monitor", "Save To", "Proxy", "Connections", "Limits",
                                   "Login", "Download", "Auto Segmentation"};
    for (std::size_t i = 0; i < frameInformation.size(); ++i) {
        frameInformation[i] = new QGroupBox(QString::fromLatin1(frameCaptions[i]));
        frameInformation[i]->setObjectName(QStringLiteral("frameInformation%1").arg(i));
        pages->addWidget(frameInformation[i], 0, 0);
    }
    main->addLayout(pages, 1);

    // 1 Information
    {
        auto* page = new QVBoxLayout(frameInformation[0]);
        frameYaltInfo = named(new QGroupBox(QStringLiteral("Zq Info")), "frameYaltInfo");
        auto* grid = new QGridLayout(frameYaltInfo);
        lblVersion = named(new QLabel, "lblVersion");
        lblLocation = named(new QLabel, "lblLocation");
        lblLocation->setWordWrap(true);
        lblDownloads = named(new QLabel, "lblDownloads");
        lblBytes = named(new QLabel, "lblBytes");
        const std::pair<const char*, QLabel*> lines[] = {{"Version:", lblVersion},
                                                         {"Local Location:", lblLocation},
                                                         {"Downloaded Files:", lblDownloads},
                                                         {"Bytes Downloaded:", lblBytes}};
        int r = 0;
        for (const auto& [text, value] : lines) {
            grid->addWidget(caption(QString::fromLatin1(text)), r, 0, Qt::AlignTop);
            grid->addWidget(value, r++, 1);
        }
        grid->setColumnStretch(1, 1);
        page->addWidget(frameYaltInfo);
        page->addStretch();
    }

    // 2 Startup
    {
        auto* page = new QVBoxLayout(frameInformation[1]);
        frameStarting = named(new QGroupBox(QStringLiteral("Starting")), "frameStarting");
        chkStartWin = named(new QCheckBox(QStringLiteral("Start Zq when windows starts.")), "chkStartWin");
        (new QVBoxLayout(frameStarting))->addWidget(chkStartWin);
        page->addWidget(frameStarting);
        page->addStretch();
    }

    // 3 Monitor
    {
        auto* page = new QVBoxLayout(frameInformation[2]);
        frameMonitoring = named(new QGroupBox(QStringLiteral("Monitoring")), "frameMonitoring");
        chkIE = named(new QCheckBox(QStringLiteral("Monitor clicks in Internet Explorer (4.0 or greater).")), "chkIE");
        chkClipboard = named(new QCheckBox(QStringLiteral("Monitor clipboard for URL's to download.")), "chkClipboard");
        auto* monitoring = new QVBoxLayout(frameMonitoring);
        monitoring->addWidget(chkIE);
        monitoring->addWidget(chkClipboard);
        page->addWidget(frameMonitoring);
        page->addWidget(note(QStringLiteral(
            "Use caution when editing the extensions and servers.  Use Help on formatting them correctly.")));
        frameOptions = named(new QGroupBox(QStringLiteral("Options")), "frameOptions");
        auto* options = new QVBoxLayout(frameOptions);
        txtMonitorServer = named(new QLineEdit, "txtMonitorServer");
        cmdMonitorServerReset = named(new QPushButton(QStringLiteral("Reset To Defaults")), "cmdMonitorServerReset");
        txtMonitorTypes = named(new QLineEdit, "txtMonitorTypes");
        cmdMonitorTypesReset = named(new QPushButton(QStringLiteral("Reset To Defaults")), "cmdMonitorTypesReset");
        options->addWidget(note(QStringLiteral("Ignore Servers (seperate with semicolon, for wildcard sections use * )")));
        options->addLayout(row({txtMonitorServer, cmdMonitorServerReset}, false));
        options->addWidget(note(QStringLiteral(
            "File Types to Download (seperate entries with semicolon, wildcard use question mark)")));
        options->addLayout(row({txtMonitorTypes, cmdMonitorTypesReset}, false));
        page->addWidget(frameOptions);
        page->addStretch();
    }

    // 4 Save To
    {
        auto* page = new QVBoxLayout(frameInformation[3]);
        optSameDir = named(new QRadioButton(QStringLiteral("Same Directory")), "optSameDir");
        optFileType = named(new QRadioButton(QStringLiteral("By File Type")), "optFileType");
        optFileInfo = named(new QRadioButton(QStringLiteral("By File Info")), "optFileInfo");
        optLastDir = named(new QRadioButton(QStringLiteral("Last Directory Used")), "optLastDir");
        page->addLayout(row({optSameDir, optFileType, optFileInfo, optLastDir}));

        frameSameDir = named(new QGroupBox(QStringLiteral("Same Directory")), "frameSameDir");
        txtSameDir = named(new QLineEdit, "txtSameDir");
        cmdSameDirBrowse = named(new QPushButton(QStringLiteral("Browse")), "cmdSameDirBrowse");
        (new QVBoxLayout(frameSameDir))->addLayout(row({caption(QStringLiteral("Directory:")), txtSameDir, cmdSameDirBrowse}, false));

        frameLastDir = named(new QGroupBox(QStringLiteral("Last Directory Used")), "frameLastDir");
        lblLastDir = named(new QLabel, "lblLastDir");
        lblLastDir->setWordWrap(true);
        (new QVBoxLayout(frameLastDir))->addLayout(row({caption(QStringLiteral("Last Directory:")), lblLastDir}));

        frameFileType = named(new QGroupBox(QStringLiteral("By File Type")), "frameFileType");
        txtFileType = named(new QLineEdit, "txtFileType");
        txtFileType->setFixedWidth(70);
        txtFileTypeDir = named(new QLineEdit, "txtFileTypeDir");
        cmdFileTypeDirBrowse = named(new QPushButton(QStringLiteral("Browse")), "cmdFileTypeDirBrowse");
        cmdFileTypeAdd = named(new QPushButton(QStringLiteral("Add")), "cmdFileTypeAdd");
        cmdFileTypeRemove = named(new QPushButton(QStringLiteral("Remove")), "cmdFileTypeRemove");
        lstFileType = named(new QTreeWidget, "lstFileType");
        lstFileType->setHeaderLabels({QStringLiteral("File Type"), QStringLiteral("Directory")});
        lstFileType->setRootIsDecorated(false);
        lstFileType->setColumnWidth(0, 90);
        auto* byType = new QVBoxLayout(frameFileType);
        byType->addLayout(row({caption(QStringLiteral("File type:")), txtFileType, caption(QStringLiteral("Directory:")),
                               txtFileTypeDir, cmdFileTypeDirBrowse}, false));
        byType->addLayout(row({cmdFileTypeAdd, cmdFileTypeRemove}));
        byType->addWidget(lstFileType);
        byType->addWidget(note(QStringLiteral("Note:- Last entry in this list will used to new extensions not found in the list...")));

        frameFileInfo = named(new QGroupBox(QStringLiteral("By File Info")), "frameFileInfo");
        optFileExt = named(new QRadioButton(QStringLiteral("File Extension Type")), "optFileExt");
        optDate = named(new QRadioButton(QStringLiteral("Current Date (Day-Monyh-Year)")), "optDate");
        optServer = named(new QRadioButton(QStringLiteral("Server Name (Excluding www. and ftp.)")), "optServer");
        txtParentDir = named(new QLineEdit, "txtParentDir");
        cmdParBrowse = named(new QPushButton(QStringLiteral("Browse")), "cmdParBrowse");
        auto* byInfo = new QVBoxLayout(frameFileInfo);
        byInfo->addWidget(caption(QStringLiteral("Generate Sub Directory from:")));
        byInfo->addWidget(optFileExt);
        byInfo->addWidget(optDate);
        byInfo->addWidget(optServer);
        byInfo->addLayout(row({caption(QStringLiteral("Parent Directory:")), txtParentDir, cmdParBrowse}, false));

        for (QGroupBox* group : {frameSameDir, frameLastDir, frameFileType, frameFileInfo})
            page->addWidget(group);
        page->addStretch();
        page->addWidget(note(QStringLiteral("More advanced options coming soon!")));
    }

    // 5 Proxy
    {
        auto* page = new QVBoxLayout(frameInformation[4]);
        chkFtpPASV = named(new QCheckBox(QStringLiteral("Use PASV Mode for FTP Transfers")), "chkFtpPASV");
        chkUseProxy = named(new QCheckBox(QStringLiteral("Use Proxy Server")), "chkUseProxy");
        page->addWidget(chkFtpPASV);
        page->addWidget(chkUseProxy);
        frameProxy = named(new QGroupBox(QStringLiteral("Proxy Settings")), "frameProxy");
        chkLoginReq = named(new QCheckBox(QStringLiteral("Login Required")), "chkLoginReq");
        txtProxyServer = named(new QLineEdit, "txtProxyServer");
        txtProxyPort = numberBox("txtProxyPort");
        chkFTPProxy = named(new QCheckBox(QStringLiteral("Use HTTP Proxy For FTP Addresses")), "chkFTPProxy");
        frameLoginRequired = named(new QGroupBox(QStringLiteral("Login")), "frameLoginRequired");
        chkLogProx = named(new QCheckBox(QStringLiteral("Login to HTTP proxy server")), "chkLogProx");
        txtUserID = named(new QLineEdit, "txtUserID");
        chkPass = named(new QCheckBox(QStringLiteral("Password")), "chkPass");
        txtPass = named(new QLineEdit, "txtPass");
        txtPass->setEchoMode(QLineEdit::Password);
        auto* login = new QGridLayout(frameLoginRequired);
        login->addWidget(chkLogProx, 0, 0, 1, 2);
        login->addWidget(caption(QStringLiteral("Username:")), 1, 0);
        login->addWidget(txtUserID, 1, 1);
        login->addWidget(chkPass, 2, 0);
        login->addWidget(txtPass, 2, 1);
        auto* proxy = new QGridLayout(frameProxy);
        proxy->addWidget(chkLoginReq, 0, 0, 1, 2);
        proxy->addWidget(caption(QStringLiteral("Server:")), 1, 0);
        proxy->addWidget(txtProxyServer, 1, 1);
        proxy->addWidget(caption(QStringLiteral("Port:")), 2, 0);
        proxy->addLayout(row({txtProxyPort}), 2, 1);
        proxy->addWidget(chkFTPProxy, 3, 0, 1, 2);
        proxy->addWidget(frameLoginRequired, 4, 0, 1, 2);
        page->addWidget(frameProxy);
        page->addStretch();
    }

    // 6 Connections
    {
        auto* page = new QVBoxLayout(frameInformation[5]);
        frameMisc = named(new QGroupBox(QStringLiteral("Miscellaneous")), "frameMisc");
        txtRollback = numberBox("txtRollback");
        (new QVBoxLayout(frameMisc))
            ->addLayout(row({caption(QStringLiteral("Rollback")), txtRollback, caption(QStringLiteral("K on resuming download."))}));
        frameRetrying = named(new QGroupBox(QStringLiteral("Retrying")), "frameRetrying");
        chkRetry = named(new QCheckBox(QStringLiteral("Retry after timeout or log in error (server is busy).")), "chkRetry");
        txtRetryTime = numberBox("txtRetryTime");
        txtRetries = numberBox("txtRetries");
        auto* retrying = new QVBoxLayout(frameRetrying);
        retrying->addWidget(chkRetry);
        retrying->addLayout(row({caption(QStringLiteral("Try after")), txtRetryTime, caption(QStringLiteral("seconds up to")),
                                 txtRetries, caption(QStringLiteral("times before quiting."))}));
        frameTimeOuts = named(new QGroupBox(QStringLiteral("Timeouts")), "frameTimeOuts");
        txtTimeout = numberBox("txtTimeout");
        chkStopResume = named(new QCheckBox(QStringLiteral("Stop and Resume if no data recieved...")), "chkStopResume");
        txtTimeResume = numberBox("txtTimeResume");
        txtTimeNoResume = numberBox("txtTimeNoResume");
        auto* timeouts = new QVBoxLayout(frameTimeOuts);
        timeouts->addLayout(row({caption(QStringLiteral("Timeout Connection Attempt After")), txtTimeout,
                                 caption(QStringLiteral("seconds."))}));
        timeouts->addWidget(chkStopResume);
        timeouts->addLayout(row({caption(QStringLiteral("For")), txtTimeResume,
                                 caption(QStringLiteral("minutes if server can resume."))}));
        timeouts->addLayout(row({caption(QStringLiteral("For")), txtTimeNoResume,
                                 caption(QStringLiteral("minutes if server does not support resume."))}));
        page->addWidget(frameMisc);
        page->addWidget(frameRetrying);
        page->addWidget(frameTimeOuts);
        page->addStretch();
    }

    // 7 Limits
    {
        auto* page = new QVBoxLayout(frameInformation[6]);
        frameAutoDownloading = named(new QGroupBox(QStringLiteral("Automatic Downloading")), "frameAutoDownloading");
        txtLimitHTTP = numberBox("txtLimitHTTP", 40);
        txtLimitFTP = numberBox("txtLimitFTP", 40);
        auto* limits = new QVBoxLayout(frameAutoDownloading);
        limits->addLayout(row({caption(QStringLiteral("Up to")), txtLimitHTTP,
                               caption(QStringLiteral("files from a specific HTTP server at same time."))}));
        limits->addLayout(row({caption(QStringLiteral("Up to")), txtLimitFTP,
                               caption(QStringLiteral("files from a specific FTP server at same time."))}));
        page->addWidget(frameAutoDownloading);
        page->addWidget(note(QStringLiteral("The file will be added to list without downloading if limits have been exceeded")));
        page->addStretch();
    }

    // 8 Login
    {
        auto* page = new QVBoxLayout(frameInformation[7]);
        txtLoginServer = named(new QLineEdit, "txtLoginServer");
        txtLoginUsername = named(new QLineEdit, "txtLoginUsername");
        txtLoginPassword = named(new QLineEdit, "txtLoginPassword");
        txtLoginPassword->setEchoMode(QLineEdit::Password);
        cmdLoginAdd = named(new QPushButton(QStringLiteral("Add")), "cmdLoginAdd");
        cmdLoginDelete = named(new QPushButton(QStringLiteral("Delete")), "cmdLoginDelete");
        auto* fields = new QGridLayout;
        fields->addWidget(caption(QStringLiteral("Server:")), 0, 0);
        fields->addWidget(txtLoginServer, 0, 1);
        fields->addWidget(caption(QStringLiteral("Username:")), 1, 0);
        fields->addWidget(txtLoginUsername, 1, 1);
        fields->addWidget(caption(QStringLiteral("Password:")), 2, 0);
        fields->addWidget(txtLoginPassword, 2, 1);
        fields->addWidget(cmdLoginAdd, 0, 2);
        fields->addWidget(cmdLoginDelete, 1, 2);
        page->addLayout(fields);
        lstLogin = named(new QTreeWidget, "lstLogin");
        lstLogin->setHeaderLabels({QString(), QStringLiteral("Server"), QStringLiteral("Username"), QStringLiteral("Password")});
        lstLogin->setRootIsDecorated(false);
        lstLogin->setSelectionMode(QAbstractItemView::ExtendedSelection);
        lstLogin->setColumnWidth(0, 24);
        lstLogin->setColumnWidth(1, 170);
        lstLogin->header()->setSectionsClickable(true);
        page->addWidget(lstLogin);
        page->addWidget(note(QStringLiteral(
            "These login accounts will be used during a transfer that uses the specified server in the list.")));
        page->addWidget(note(QStringLiteral("More advanced options cumming soon!")));
    }

    // 9 Download
    {
        auto* page = new QVBoxLayout(frameInformation[8]);
        frameNewDown = named(new QGroupBox(QStringLiteral("When New Downloads Added")), "frameNewDown");
        chkDownloadPrompt = named(new QRadioButton(QStringLiteral("Ask to download now or later.")), "chkDownloadPrompt");
        chkDownloadLater = named(new QRadioButton(QStringLiteral("Add to list but do not start downloading.")), "chkDownloadLater");
        chkDownloadNow = named(new QRadioButton(QStringLiteral("Start Downloading Immediately")), "chkDownloadNow");
        auto* newDown = new QVBoxLayout(frameNewDown);
        for (QRadioButton* option : {chkDownloadPrompt, chkDownloadLater, chkDownloadNow})
            newDown->addWidget(option);
        page->addWidget(frameNewDown);
        page->addWidget(caption(QStringLiteral("When Download is done:-")));
        chkPromptDone = named(new QCheckBox(QStringLiteral("Bring up prompt telling me download is done.")), "chkPromptDone");
        chkCloseWindow = named(new QCheckBox(QStringLiteral("Close download window.")), "chkCloseWindow");
        page->addWidget(chkPromptDone);
        page->addWidget(chkCloseWindow);
        page->addStretch();
    }

    // 10 Auto Segment
    {
        auto* page = new QVBoxLayout(frameInformation[9]);
        chkSegment = named(new QCheckBox(QStringLiteral(
                               "Auto Segment the file using multiple connection streams to accelerate the download.")),
                           "chkSegment");
        page->addWidget(chkSegment);
        frameSegmentSettings = named(new QGroupBox(QStringLiteral("Segment Settings")), "frameSegmentSettings");
        const char* texts[] = {"Use 2 segments if file is ", "MB  to", "MB", "Use 3 segments if file is ", "MB  to", "MB",
                               "Use 4 segments if file is", "MB  to", "MB", "Use 5 segments if file is", "MB  to", "MB",
                               "Use 6 segments if file is", "MB  or greater."};
        for (std::size_t i = 0; i < lblSegment.size(); ++i) {
            lblSegment[i] = new QLabel(QString::fromLatin1(texts[i]));
            lblSegment[i]->setObjectName(QStringLiteral("lblSegment%1").arg(i));
        }
        for (std::size_t i = 0; i < txtSegment.size(); ++i)
            txtSegment[i] = numberBox(QStringLiteral("txtSegment%1").arg(i + 1).toLatin1().constData(), 48);
        auto* segments = new QVBoxLayout(frameSegmentSettings);
        for (std::size_t r = 0; r < 4; ++r)
            segments->addLayout(row({lblSegment[3 * r], txtSegment[2 * r], lblSegment[3 * r + 1], txtSegment[2 * r + 1],
                                     lblSegment[3 * r + 2]}));
        segments->addLayout(row({lblSegment[12], txtSegment[8], lblSegment[13]}));
        page->addWidget(frameSegmentSettings);
        page->addStretch();
    }

    cmdOK = named(new QPushButton(QStringLiteral("&OK")), "cmdOK");
    cmdCancel = named(new QPushButton(QStringLiteral("&Cancel")), "cmdCancel");
    cmdApply = named(new QPushButton(QStringLiteral("&Apply")), "cmdApply");
    cmdHelp = named(new QPushButton(QStringLiteral("&Help")), "cmdHelp");
    cmdOK->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : {cmdOK, cmdCancel, cmdApply, cmdHelp}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    cmdOK->setAutoDefault(true);
    main->addLayout(buttons);
    resize(600, 500);

    // The state before the stored values are loaded; the load runs a rule only where it changes one.
    chkSegment->setChecked(true);
    frameProxy->setEnabled(false);
    optLastDir->setChecked(true);
    optServer->setChecked(true);
    frameSameDir->hide();
    frameFileType->hide();
    frameFileInfo->hide();
    cmdApply->setEnabled(false);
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
    for (QRadioButton* option : {optSameDir, optFileType, optFileInfo, optLastDir})
        connect(option, &QRadioButton::toggled, this, [this, option](bool on) {
            if (on)
                chooseSaveTo(option);
        });
    connect(chkClipboard, &QCheckBox::toggled, this, [this] { chkClipboard_Click(); });
    connect(chkStartWin, &QCheckBox::toggled, this, [this] { chkStartWin_Click(); });
    connect(chkIE, &QCheckBox::toggled, this, [this] { chkIE_Click(); });

    const auto changed = [this] { setSettingsChanged(true); };
    for (QCheckBox* box : {chkCloseWindow, chkFtpPASV, chkFTPProxy, chkPromptDone, chkRetry, chkStopResume})
        connect(box, &QCheckBox::toggled, this, changed);
    for (QRadioButton* option : {chkDownloadLater, chkDownloadNow, chkDownloadPrompt, optDate, optFileExt, optServer})
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                setSettingsChanged(true);
        });
    for (QLineEdit* box : {txtLimitFTP, txtLimitHTTP, txtMonitorTypes, txtPass, txtProxyPort, txtProxyServer, txtRetries,
                           txtRetryTime, txtRollback, txtTimeNoResume, txtTimeout, txtTimeResume, txtUserID})
        connect(box, &QLineEdit::textChanged, this, changed);
    for (QLineEdit* box : txtSegment)
        connect(box, &QLineEdit::textChanged, this, changed);

    connect(cmdMonitorServerReset, &QPushButton::clicked, this, [this] { cmdMonitorServerReset_Click(); });
    connect(cmdMonitorTypesReset, &QPushButton::clicked, this, [this] { cmdMonitorTypesReset_Click(); });
    txtMonitorTypes->installEventFilter(this);
    connect(cmdSameDirBrowse, &QPushButton::clicked, this, [this] { cmdSameDirBrowse_Click(); });
    connect(cmdParBrowse, &QPushButton::clicked, this, [this] { cmdParBrowse_Click(); });
    connect(cmdFileTypeDirBrowse, &QPushButton::clicked, this, [this] { cmdFileTypeDirBrowse_Click(); });
    connect(cmdFileTypeAdd, &QPushButton::clicked, this, [this] { cmdFileTypeAdd_Click(); });
    connect(cmdFileTypeRemove, &QPushButton::clicked, this, [this] { cmdFileTypeRemove_Click(); });
    connect(cmdLoginAdd, &QPushButton::clicked, this, [this] { cmdLoginAdd_Click(); });
    connect(cmdLoginDelete, &QPushButton::clicked, this, [this] { cmdLoginDelete_Click(); });
    connect(lstLogin->header(), &QHeaderView::sectionClicked, this, [this](int column) { lstLogin_ColumnClick(column); });
}

void frmSettings::Form_Load()
{
    loading_ = true;
    lblLocation->setText(QString::fromStdString(platform::programDir().string()));
    lblVersion->setText(QStringLiteral("%1.%2").arg(VersionMajor).arg(VersionMinor));
    if (LangFile.isEmpty())
        LangFile = QStringLiteral("English.ini");
    LoadFromReg();
    tabMainSettings_Click();
    if (txtMonitorTypes->text().isEmpty())
        txtMonitorTypes->setText(DefaultMonitorTypes);
    if (txtMonitorServer->text().isEmpty())
        txtMonitorServer->setText(DefaultMonitorServers);
    setSettingsChanged(false);
    loading_ = false;

    Skin1->loadSkin(GetAppFilePath(QStringLiteral("Plemmet.skn")));
    Skin1->applySkin(this, QStringLiteral("secondForm"));
    ApplySkinToControls(this, *Skin1);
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
    for (QGroupBox* frame : frameInformation)
        frame->hide();
    const int index = tabMainSettings->currentIndex();
    if (index >= 0 && index < int(frameInformation.size()))
        frameInformation[std::size_t(index)]->show();
}

// --- Loading and storing ---

SettingsForm frmSettings::formFromControls() const
{
    using SaveTo = SettingsHolder::SaveTo;
    using SubFolder = SettingsHolder::SubFolder;
    SettingsForm form;
    form.clickCapture = chkIE->isChecked();
    form.clipboard = chkClipboard->isChecked();
    form.monitorTypes = txtMonitorTypes->text();
    form.monitorServer = txtMonitorServer->text();
    form.timeout = txtTimeout->text();
    form.stopResume = chkStopResume->isChecked();
    form.timeResume = txtTimeResume->text();
    form.timeNoResume = txtTimeNoResume->text();
    form.retry = chkRetry->isChecked();
    form.retryTime = txtRetryTime->text();
    form.retries = txtRetries->text();
    form.rollback = txtRollback->text();
    form.downloads = Downloads;
    form.allBytes = AllBytes;
    form.segment = chkSegment->isChecked();
    for (std::size_t i = 0; i < txtSegment.size(); ++i)
        form.segmentSizes[i] = txtSegment[i]->text();
    form.limitHTTP = txtLimitHTTP->text();
    form.limitFTP = txtLimitFTP->text();
    form.saveTo = optSameDir->isChecked()    ? std::optional(SaveTo::SameDir)
                  : optFileType->isChecked() ? std::optional(SaveTo::FileType)
                  : optFileInfo->isChecked() ? std::optional(SaveTo::FileInfo)
                  : optLastDir->isChecked()  ? std::optional(SaveTo::LastDir)
                                             : std::nullopt;
    form.sameDir = txtSameDir->text();
    form.lastDir = lblLastDir->text();
    form.subFolder = optServer->isChecked()    ? std::optional(SubFolder::Server)
                     : optDate->isChecked()    ? std::optional(SubFolder::Date)
                     : optFileExt->isChecked() ? std::optional(SubFolder::Extension)
                                               : std::nullopt;
    form.parentDir = txtParentDir->text();
    form.promptDone = chkPromptDone->isChecked();
    form.closeWindow = chkCloseWindow->isChecked();
    using NewDownload = SettingsForm::NewDownload;
    form.newDownload = chkDownloadNow->isChecked()     ? std::optional(NewDownload::Now)
                       : chkDownloadLater->isChecked()  ? std::optional(NewDownload::Later)
                       : chkDownloadPrompt->isChecked() ? std::optional(NewDownload::Prompt)
                                                        : std::nullopt;
    form.startWin = chkStartWin->isChecked();
    form.usePASV = chkFtpPASV->isChecked();
    form.useProxy = chkUseProxy->isChecked();
    form.proxyServer = txtProxyServer->text();
    form.proxyPort = txtProxyPort->text();
    form.useFTPProxy = chkFTPProxy->isChecked();
    form.userID = txtUserID->text();
    form.userPass = txtPass->text();
    form.loginProxy = chkLogProx->isChecked();
    form.usePass = chkPass->isChecked();
    return form;
}

void frmSettings::showForm(const SettingsForm& form)
{
    using SaveTo = SettingsHolder::SaveTo;
    using SubFolder = SettingsHolder::SubFolder;
    using NewDownload = SettingsForm::NewDownload;
    setState(chkIE, form.clickCapture);
    setState(chkClipboard, form.clipboard);
    txtMonitorTypes->setText(form.monitorTypes);
    txtMonitorServer->setText(form.monitorServer);
    txtTimeout->setText(form.timeout);
    setState(chkStopResume, form.stopResume);
    txtTimeResume->setText(form.timeResume);
    txtTimeNoResume->setText(form.timeNoResume);
    setState(chkRetry, form.retry);
    txtRetryTime->setText(form.retryTime);
    txtRetries->setText(form.retries);
    lblDownloads->setText(QString::number(form.downloads));
    lblBytes->setText(FormatSize(double(form.allBytes)));
    txtRollback->setText(form.rollback);
    setState(chkSegment, form.segment);
    for (std::size_t i = 0; i < txtSegment.size(); ++i)
        txtSegment[i]->setText(form.segmentSizes[i]);
    txtLimitHTTP->setText(form.limitHTTP);
    txtLimitFTP->setText(form.limitFTP);

    const auto saveTo = [&](SaveTo kind) -> QRadioButton* {
        switch (kind) {
        case SaveTo::SameDir: return optSameDir;
        case SaveTo::FileType: return optFileType;
        case SaveTo::FileInfo: return optFileInfo;
        case SaveTo::LastDir: return optLastDir;
        }
        return nullptr;
    };
    chooseOnly({optSameDir, optFileType, optFileInfo, optLastDir}, form.saveTo ? saveTo(*form.saveTo) : nullptr);
    txtSameDir->setText(form.sameDir);
    txtParentDir->setText(form.parentDir);
    const auto subFolder = [&](SubFolder kind) -> QRadioButton* {
        switch (kind) {
        case SubFolder::Server: return optServer;
        case SubFolder::Date: return optDate;
        case SubFolder::Extension: return optFileExt;
        }
        return nullptr;
    };
    chooseOnly({optServer, optDate, optFileExt}, form.subFolder ? subFolder(*form.subFolder) : nullptr);

    setState(chkPromptDone, form.promptDone);
    setState(chkCloseWindow, form.closeWindow);
    const auto newDownload = [&](NewDownload kind) -> QRadioButton* {
        switch (kind) {
        case NewDownload::Now: return chkDownloadNow;
        case NewDownload::Later: return chkDownloadLater;
        case NewDownload::Prompt: return chkDownloadPrompt;
        }
        return nullptr;
    };
    chooseOnly({chkDownloadNow, chkDownloadLater, chkDownloadPrompt}, form.newDownload ? newDownload(*form.newDownload) : nullptr);
    setState(chkStartWin, form.startWin);

    setState(chkFtpPASV, form.usePASV);
    setState(chkUseProxy, form.useProxy);
    setState(chkFTPProxy, form.useFTPProxy);
    txtProxyServer->setText(form.proxyServer);
    txtProxyPort->setText(form.proxyPort);
    txtUserID->setText(form.userID);
    txtPass->setText(form.userPass);
    setState(chkLogProx, form.loginProxy);
    setState(chkPass, form.usePass);
    lblLastDir->setText(form.lastDir);
}

void frmSettings::LoadFromReg()
{
    SettingsForm form = formFromControls();
    LoadSettingsForm(form);
    showForm(form);
    fillListsFromHolder();
}

bool frmSettings::SaveToReg()
{
    InvalidBox invalid;
    const auto values = SettingsToStore(formFromControls(), invalid);
    if (!values) {
        showControl(invalid.control);
        platform::ui::messageBox(invalid.message, Buttons::Ok, Icon::Warning, ApplicationTitle, 0, this);
        return false;
    }
    WriteSettings(*values);
    SaveToINI();
    setSettingsChanged(false);
    return true;
}

void frmSettings::showControl(const QString& name)
{
    auto* control = findChild<QWidget*>(name);
    if (!control)
        return;
    for (std::size_t i = 0; i < frameInformation.size(); ++i) {
        if (frameInformation[i]->isAncestorOf(control)) {
            tabMainSettings->setCurrentIndex(int(i));
            break;
        }
    }
    control->setFocus();
    if (auto* box = qobject_cast<QLineEdit*>(control))
        box->selectAll();
}

bool frmSettings::SaveToINI()
{
    SettingsHolder& holder = SettingsHolder::instance();
    holder.fileTypes.clear();
    for (int i = 0; i < lstFileType->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lstFileType->topLevelItem(i);
        holder.fileTypes.push_back({item->text(0), item->text(1)});
    }
    holder.logins.clear();
    for (int i = 0; i < lstLogin->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lstLogin->topLevelItem(i);
        holder.logins.push_back({item->text(1), item->text(2), loginPassword(i, *lstLogin)});
    }
    if (holder.saveToIni())
        return true;
    platform::ui::messageBox(QStringLiteral("Settings.ini could not be written: the file types and logins are not saved."),
                             Buttons::Ok, Icon::Warning, ApplicationTitle, 0, this);
    return false;
}

void frmSettings::LoadfromINI()
{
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
        auto* item = new QTreeWidgetItem({QString(), login.server, login.user, PasswordMask(login.password)});
        item->setIcon(0, icon);
        item->setData(PasswordColumn, Qt::UserRole, login.password);
        lstLogin->addTopLevelItem(item);
    }
}

QString frmSettings::loginPassword(int row, const QTreeWidget& list)
{
    const QTreeWidgetItem* item = list.topLevelItem(row);
    return item ? item->data(PasswordColumn, Qt::UserRole).toString() : QString();
}

// --- Buttons and closing ---

void frmSettings::cmdOK_Click()
{
    if (!SaveToReg())
        return;
    LoadRegSettings();
    fillListsFromHolder();
    closing_ = true;
    accept();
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
    if (!closing_ && !Form_QueryUnload())
        return;
    closing_ = true;
    QDialog::reject();
}

bool frmSettings::Form_QueryUnload()
{
    if (!settingsChanged_)
        return true;
    return platform::ui::messageBox(UnsavedQuestion, Buttons::YesNo, Icon::None, ApplicationTitle, 0, this) == Answer::Yes;
}

void frmSettings::cmdHelp_Click()
{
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
    Segment = on ? 1 : 0;
    setSettingsChanged(true);
}

void frmSettings::chooseSaveTo(QRadioButton* option)
{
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
    if (!IECapClicks(on)) {
        on = IsClickMonitorRegistered();
        const QSignalBlocker blocker(chkIE);
        chkIE->setChecked(on);
        platform::ui::messageBox(QStringLiteral("The click monitor could not be switched %1.").arg(chkIE->isChecked() ? "off" : "on"),
                                 Buttons::Ok, Icon::Warning, ApplicationTitle, 0, this);
    }
    CRegister().REGSaveSetting(HKEY_LOCAL_MACHINE, ZqSettingsKey.toStdString(), "ClickCapture", on ? "True" : "False");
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
    unregisterStartUp(Discription.toStdString());
}

void frmSettings::WriteReg(std::uint32_t Group, const QString& section, const QString& key, const QString& val)
{
    ::WriteReg(Group, section.toStdString(), key.toStdString(), val.toStdString());
}

// --- Monitor tab ---

void frmSettings::cmdMonitorServerReset_Click()
{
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
    static const QString forbidden = QStringLiteral("/\\:*<>|\"");
    const QString text = txtMonitorTypes->text();
    if (std::any_of(forbidden.begin(), forbidden.end(), [&](QChar ch) { return text.contains(ch); })) {
        const QString message = SetCaptionfromINI(QStringLiteral("11029"), {});
        platform::ui::messageBox(message, Buttons::Ok, Icon::Critical, message, 0, this);
    }
}

bool frmSettings::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtMonitorTypes && event->type() == QEvent::FocusOut) {
        // Only the focus moving to another control of this window leaves the box.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (!closing_ && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            txtMonitorTypes_LostFocus();
    }
    return QDialog::eventFilter(watched, event);
}

// --- Save To tab ---

void frmSettings::browseInto(QLineEdit* box)
{
    frmDir& picker = frmDir::instance();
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
    if (type.isEmpty() || folder.isEmpty())
        return;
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
    if (lstFileType->topLevelItemCount() == 0 || !item || !item->isSelected())
        return;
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
    qDeleteAll(lstLogin->selectedItems());
    setSettingsChanged(true);
}

void frmSettings::lstLogin_ColumnClick(int column)
{
    lstLogin->sortItems(column, nextLoginOrder_);
    nextLoginOrder_ = nextLoginOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
}

void ShowSettings(QWidget* owner)
{
    frmSettings window(owner);
    window.exec();
}
