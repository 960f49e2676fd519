/*
 * Builds every control of the settings window and arranges them: a tab bar above ten group boxes,
 * then a row with the OK, Cancel, Apply and Help buttons. Each tab's group box gets its own
 * controls. All ten group boxes share cell 0,0 of one grid, so they overlap, and only hiding and
 * showing decides which page is seen. Nearly every control gets an object name equal to its member
 * name through the helpers below. Captions and notes get no name. The method builds widgets and
 * sets the state that holds before the stored values are loaded; it reads and writes no setting.
 */
#include "manager/frmsettings.h"

#include "platform/ui/skin.h"
#include "shared/passwordbox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Sets the object name from a Latin-1 C string and returns the same pointer, so a widget can be
// created and named in one expression. The template keeps the widget's own type, so the result can
// be assigned straight to a typed member such as QCheckBox*.
template <typename Widget>
Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// An unnamed label for fixed text. It gets its parent when the layout holding it is installed on a
// widget.
QLabel* caption(const QString& text)
{
    return new QLabel(text);
}

// A named line edit of fixed width for short numbers. The default is 56 pixels; the Limits boxes
// use 40 and the segment boxes use 48.
QLineEdit* numberBox(const char* name, int width = 56)
{
    auto* box = named(new QLineEdit, name);
    box->setFixedWidth(width);
    return box;
}

// Lays the widgets out left to right. When stretch is true, a trailing stretch packs them against
// the left edge. Pass false where a line edit in the row should take the spare width instead.
QHBoxLayout* row(std::initializer_list<QWidget*> widgets, bool stretch = true)
{
    auto* layout = new QHBoxLayout;
    for (QWidget* w : widgets)
        layout->addWidget(w);
    if (stretch)
        layout->addStretch();
    return layout;
}

// Word wrap lets long hints break across lines instead of forcing the page wider.
QLabel* note(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

} // namespace

// Every widget ends up parented to the dialog through the layouts, so Qt deletes them with the
// window. Pages are built in tab order, 1 to 10.
void frmSettings::createControls()
{
    // Parented to the dialog, so the skin lives and dies with the window.
    Skin1 = named(new platform::ui::Skin(this), "Skin1");
    // Installed on the dialog itself. Every later layout nests under this one.
    auto* main = new QVBoxLayout(this);
    tabMainSettings = named(new QTabBar, "tabMainSettings");
    for (const char* tab : {"Information", "Startup", "Monitor", "Save To", "Proxy", "Connections", "Limits", "Login",
                            "Download", "Auto Segment"})
        tabMainSettings->addTab(QString::fromLatin1(tab));
    tabMainSettings->setExpanding(false);
    tabMainSettings->setUsesScrollButtons(false); // all ten tabs in sight
    main->addWidget(tabMainSettings);

    // Every frame goes into the same cell, so the ten pages stack on top of each other rather than
    // sitting side by side.
    auto* pages = new QGridLayout;
    const char* frameCaptions[] = {"Information", "Start Up", "Monitor", "Save To", "Proxy", "Connections", "Limits",
                                   "Login", "Download", "Auto Segmentation"};
    // Frame i serves tab i+1, and its object name is zero-based ("frameInformation0" to
    // "frameInformation9"). The frame captions differ in places from the tab labels, for example
    // "Start Up" against "Startup".
    for (std::size_t i = 0; i < frameInformation.size(); ++i) {
        frameInformation[i] = new QGroupBox(QString::fromLatin1(frameCaptions[i]));
        frameInformation[i]->setObjectName(QStringLiteral("frameInformation%1").arg(i));
        pages->addWidget(frameInformation[i], 0, 0);
    }
    // Stretch factor 1 gives the page area all height left over after the tab bar and the button
    // row.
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
        // Each pair puts a fixed caption in column 0 and its value label in column 1; r moves down
        // one grid row per pair.
        const std::pair<const char*, QLabel*> lines[] = {{"Version:", lblVersion},
                                                         {"Local Location:", lblLocation},
                                                         {"Downloaded Files:", lblDownloads},
                                                         {"Bytes Downloaded:", lblBytes}};
        int r = 0;
        for (const auto& [text, value] : lines) {
            // Top alignment keeps the caption level with the first line when the location label
            // wraps onto several lines.
            grid->addWidget(caption(QString::fromLatin1(text)), r, 0, Qt::AlignTop);
            grid->addWidget(value, r++, 1);
        }
        // Only the value column grows with the window, so the captions keep their natural width.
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
        // The warning sits between the Monitoring group and the Options group that holds the two
        // lists it refers to.
        page->addWidget(note(QStringLiteral(
            "Use caution when editing the extensions and servers.  Use Help on formatting them correctly.")));
        frameOptions = named(new QGroupBox(QStringLiteral("Options")), "frameOptions");
        auto* options = new QVBoxLayout(frameOptions);
        txtMonitorServer = named(new QLineEdit, "txtMonitorServer");
        cmdMonitorServerReset = named(new QPushButton(QStringLiteral("Reset To Defaults")), "cmdMonitorServerReset");
        txtMonitorTypes = named(new QLineEdit, "txtMonitorTypes");
        cmdMonitorTypesReset = named(new QPushButton(QStringLiteral("Reset To Defaults")), "cmdMonitorTypesReset");
        options->addWidget(note(QStringLiteral("Ignore Servers (seperate with semicolon, for wildcard sections use * )")));
        // No trailing stretch, so the server line edit takes the width left beside its reset
        // button; the types row below does the same.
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
        // These four radio buttons share one parent, the Save To frame, so Qt makes them mutually
        // exclusive as a group. The three options inside frameFileInfo have a different parent and
        // form a separate group.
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
        // A narrow fixed width, since this box holds only a file type, while the directory box
        // beside it takes the rest of the row.
        txtFileType->setFixedWidth(70);
        txtFileTypeDir = named(new QLineEdit, "txtFileTypeDir");
        cmdFileTypeDirBrowse = named(new QPushButton(QStringLiteral("Browse")), "cmdFileTypeDirBrowse");
        cmdFileTypeAdd = named(new QPushButton(QStringLiteral("Add")), "cmdFileTypeAdd");
        cmdFileTypeRemove = named(new QPushButton(QStringLiteral("Remove")), "cmdFileTypeRemove");
        // A flat two-column list, File Type and Directory. setRootIsDecorated(false) removes the
        // tree's indent and expand marks.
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

        // All four groups are added to the page; the pre-load state at the end hides three of
        // them. The stretch comes after the groups and before the last note, so that note sits at
        // the bottom of the page.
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
        makePasswordBox(*txtPass);
        auto* login = new QGridLayout(frameLoginRequired);
        // The check box spans both grid columns; below it, captions sit in column 0 and fields in
        // column 1.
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
        // The fixed-width port box is wrapped in a stretched row so it stays at the left of column
        // 1.
        proxy->addLayout(row({txtProxyPort}), 2, 1);
        proxy->addWidget(chkFTPProxy, 3, 0, 1, 2);
        // The Login group is nested inside the Proxy group. Disabling frameProxy therefore also
        // disables every login control, because a disabled Qt parent disables its children.
        proxy->addWidget(frameLoginRequired, 4, 0, 1, 2);
        page->addWidget(frameProxy);
        page->addStretch();
    }

    // 6 Connections
    {
        auto* page = new QVBoxLayout(frameInformation[5]);
        frameMisc = named(new QGroupBox(QStringLiteral("Miscellaneous")), "frameMisc");
        // The caption, box and unit text share one row with a trailing stretch, so the small box
        // stays between its words. The rest of this page and the Limits page follow the same
        // pattern.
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
        makePasswordBox(*txtLoginPassword);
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
        // Four columns. Column 0 has an empty header and is only 24 pixels wide, and column 1
        // holds the server.
        lstLogin->setHeaderLabels({QString(), QStringLiteral("Server"), QStringLiteral("Username"), QStringLiteral("Password")});
        lstLogin->setRootIsDecorated(false);
        // Extended selection lets the user pick several rows at once, with Shift or Ctrl.
        lstLogin->setSelectionMode(QAbstractItemView::ExtendedSelection);
        lstLogin->setColumnWidth(0, 24);
        lstLogin->setColumnWidth(1, 170);
        // The header sections are made clickable for column clicks on this list.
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
        // The three radio buttons share frameNewDown as parent, so they are exclusive only among
        // themselves.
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
        // Fourteen caption pieces are read in groups of three per grid row: a lead-in, a text
        // between the two boxes, and a trailing unit. The last row has only two pieces, because it
        // has one box.
        const char* texts[] = {"Use 2 segments if file is ", "MB  to", "MB", "Use 3 segments if file is ", "MB  to", "MB",
                               "Use 4 segments if file is", "MB  to", "MB", "Use 5 segments if file is", "MB  to", "MB",
                               "Use 6 segments if file is", "MB  or greater."};
        for (std::size_t i = 0; i < lblSegment.size(); ++i) {
            lblSegment[i] = new QLabel(QString::fromLatin1(texts[i]));
            lblSegment[i]->setObjectName(QStringLiteral("lblSegment%1").arg(i));
        }
        for (std::size_t i = 0; i < txtSegment.size(); ++i)
            txtSegment[i] = numberBox(QStringLiteral("txtSegment%1").arg(i + 1).toLatin1().constData(), 48);
        auto* segments = new QGridLayout(frameSegmentSettings);
        // Row r uses labels 3r, 3r+1 and 3r+2 and boxes 2r and 2r+1. For r=0 that is lbl0, txt0,
        // lbl1, txt1, lbl2. For r=4 it is lbl12, txt8 and lbl13, and lbl13 spans columns 2 to 4.
        // So five rows use 3·4+2 = 14 labels and 2·4+1 = 9 boxes.
        for (int r = 0; r < 5; ++r) {
            const bool last = r == 4;
            segments->addWidget(lblSegment[std::size_t(3 * r)], r, 0);
            segments->addWidget(txtSegment[std::size_t(2 * r)], r, 1);
            segments->addWidget(lblSegment[std::size_t(3 * r + 1)], r, 2, 1, last ? 3 : 1);
            if (!last) {
                segments->addWidget(txtSegment[std::size_t(2 * r + 1)], r, 3);
                segments->addWidget(lblSegment[std::size_t(3 * r + 2)], r, 4);
            }
        }
        // The empty column 5 takes the spare width, so the boxes and texts stay packed to the
        // left.
        segments->setColumnStretch(5, 1);
        page->addWidget(frameSegmentSettings);
        page->addStretch();
    }

    cmdOK = named(new QPushButton(QStringLiteral("&OK")), "cmdOK");
    cmdCancel = named(new QPushButton(QStringLiteral("&Cancel")), "cmdCancel");
    cmdApply = named(new QPushButton(QStringLiteral("&Apply")), "cmdApply");
    cmdHelp = named(new QPushButton(QStringLiteral("&Help")), "cmdHelp");
    // OK is the default button, so Enter presses it.
    cmdOK->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : {cmdOK, cmdCancel, cmdApply, cmdHelp}) {
        // QDialog buttons are auto-default, so the focused one would take Enter. Turning this off
        // for every button, then back on for OK alone, keeps Enter on OK even when focus sits on
        // Cancel, Apply or Help.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    cmdOK->setAutoDefault(true);
    main->addLayout(buttons);
    // The starting size of the window, 780 by 500 pixels.
    resize(780, 500);

    // The state before the stored values are loaded; the load runs a rule only where it changes one.
    chkSegment->setChecked(true);
    // The Proxy frame starts disabled, matching chkUseProxy, which a new check box leaves
    // unchecked.
    frameProxy->setEnabled(false);
    // With optLastDir checked, frameLastDir is the only Save To group left visible, so the group
    // shown matches the chosen option.
    optLastDir->setChecked(true);
    // optServer belongs to frameFileInfo's own exclusive group, so checking it leaves optLastDir
    // checked.
    optServer->setChecked(true);
    frameSameDir->hide();
    frameFileType->hide();
    frameFileInfo->hide();
    // Apply starts disabled, since the window holds no unsaved change yet.
    cmdApply->setEnabled(false);
}
