// The main window's panels and menus.

#include "ftpclient/filelistview.h"
#include "ftpclient/frmmain.h"
#include "platform/ui/skinlabel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

#include <functional>

namespace {

// Creates a group box on stage and gives it the Latin-1 name as its object name.
QGroupBox* panel(const char* name, const QString& caption, QWidget* stage)
{
    auto* frame = new QGroupBox(caption, stage);
    frame->setObjectName(QString::fromLatin1(name));
    return frame;
}

// Returns the same pointer with its own type, so a new widget can be wrapped inline. An empty tip
// leaves the tooltip untouched.
template <typename Widget> Widget* named(Widget* widget, const char* name, const QString& tip = {})
{
    widget->setObjectName(QString::fromLatin1(name));
    if (!tip.isEmpty())
        widget->setToolTip(tip);
    return widget;
}

// autoDefault is turned off so that no button takes on default-button behaviour; Enter in the
// password box is wired to Q Connect explicitly instead.
QPushButton* button(const QString& caption, const char* name, QWidget* parent, const QString& tip = {})
{
    auto* b = named(new QPushButton(caption, parent), name, tip);
    b->setAutoDefault(false);
    return b;
}

// Wide enough to show sample whole (as the box shows it: a password as its mask characters), in
// the box's font and style, with the box's own margins and its cursor.
void fitText(QLineEdit* box, const QString& sample)
{
    // The frame option describes the box as its style sees it, so the size below follows the
    // active style.
    QStyleOptionFrame frame;
    frame.initFrom(box);
    frame.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, box);
    // A password box shows mask characters, which can be wider or narrower than letters. Example:
    // "anonymous" becomes nine copies of the style's mask character.
    const QString shown = box->echoMode() == QLineEdit::Password
                              ? QString(sample.size(), QChar(box->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, &frame, box)))
                              : sample;
    // 2 * 2 is the box's text margin on each side, and the last 1 is the cursor.
    const QSize text(box->fontMetrics().horizontalAdvance(shown) + 2 * 2 + 1, box->fontMetrics().height());
    // Only a minimum width is set, so the layout can still make the box wider.
    box->setMinimumWidth(box->style()->sizeFromContents(QStyle::CT_LineEdit, &frame, text, box).width());
}

QComboBox* folderBox(const char* name, QWidget* parent)
{
    auto* box = named(new QComboBox(parent), name);
    // Editable with NoInsert: typed text is never added as an item by the box itself;
    // AddPathToComboBox decides what goes into the list.
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    // A folder is taken as typed: no completion from the folders visited replaces the text.
    box->setCompleter(nullptr);
    // The size hint is based on 10 characters rather than the longest path, so a long folder path
    // does not widen the pane.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(10);
    return box;
}

// Without a handler the action is created but not connected, as with Chmod and the website entry.
// The receiver is the connection's context, so the connection ends when the receiver is destroyed.
QAction* addItem(QMenu* menu, const QString& caption, QObject* receiver = nullptr, std::function<void()> handler = {})
{
    QAction* action = menu->addAction(caption);
    if (handler)
        QObject::connect(action, &QAction::triggered, receiver, std::move(handler));
    return action;
}

} // namespace

void frmMain::createQuickConnectPanel(QWidget* stage)
{
    frameQuickConnect = panel("frameQuickConnect", QStringLiteral("Quick Connect"), stage);
    txtQaddress = named(new QLineEdit(frameQuickConnect), "txtQaddress", QStringLiteral("Remote site Ip address or hostname"));
    txtQuser = named(new QLineEdit(frameQuickConnect), "txtQuser", QStringLiteral("Remote site user name"));
    txtQpassword = named(new QLineEdit(frameQuickConnect), "txtQpassword", QStringLiteral("Remote site password"));
    txtQpassword->setEchoMode(QLineEdit::Password);
    // A user name as long as "anonymous" shows whole, and a password of as many characters.
    for (QLineEdit* box : {txtQaddress, txtQuser, txtQpassword})
        fitText(box, QStringLiteral("anonymous"));
    // The port box starts at "21". A length of 5 fits every port number up to 65535.
    txtQport = named(new QLineEdit(QStringLiteral("21"), frameQuickConnect), "txtQport",
                     QStringLiteral("Remote site port number"));
    txtQport->setMaxLength(5);
    txtQport->setFixedWidth(52);
    connect(txtQport, &QLineEdit::textChanged, this, [this] { txtQport_Change(); });
    cmdQConnect = button(QStringLiteral("Q Connect"), "cmdQConnect", frameQuickConnect);
    connect(cmdQConnect, &QPushButton::clicked, this, &frmMain::cmdQConnect_Click);
    // Enter in the password box presses Q Connect, the same as a click.
    connect(txtQpassword, &QLineEdit::returnPressed, cmdQConnect, &QPushButton::click);

    frameTransfer = panel("frameTransfer", QStringLiteral("Transfer"), frameQuickConnect);
    frameTransfer->setFlat(true);
    optBinary = named(new QRadioButton(QStringLiteral("Binary"), frameTransfer), "optBinary",
                      QStringLiteral("Binary transfer mode"));
    optASCII = named(new QRadioButton(QStringLiteral("ASCII"), frameTransfer), "optASCII",
                     QStringLiteral("ASCII transfer mode"));
    optAuto = named(new QRadioButton(QStringLiteral("Auto"), frameTransfer), "optAuto");
    // Auto is checked at start. Binary and ASCII set the engine's TransferType and turn auto mode
    // off. Auto only sets m_bAutoMode, so TransferType keeps whatever was chosen last. The three
    // radio buttons share a parent, so Qt keeps them mutually exclusive.
    optAuto->setChecked(true);
    connect(optBinary, &QRadioButton::clicked, this, [this] {
        xFtp.TransferType = platform::ftpengine::transferBinary;
        m_bAutoMode = false;
    });
    connect(optASCII, &QRadioButton::clicked, this, [this] {
        xFtp.TransferType = platform::ftpengine::transferAscii;
        m_bAutoMode = false;
    });
    connect(optAuto, &QRadioButton::clicked, this, [this] { m_bAutoMode = true; });
    auto* transfer = new QHBoxLayout(frameTransfer);
    transfer->setContentsMargins(6, 0, 6, 0);
    transfer->addWidget(optBinary);
    transfer->addWidget(optASCII);
    transfer->addWidget(optAuto);

    cmdConnect = button(QStringLiteral("&Connect"), "cmdConnect", frameQuickConnect, QStringLiteral("Connect to an FTP server"));
    connect(cmdConnect, &QPushButton::clicked, this, &frmMain::ConnectWithProfile);
    cmdDisconnect = button(QStringLiteral("&Disconnect"), "cmdDisconnect", frameQuickConnect,
                           QStringLiteral("Disconnect from FTP server"));
    connect(cmdDisconnect, &QPushButton::clicked, this, &frmMain::DisconnectFromServer);
    cmdAbort = button(QStringLiteral("&Abort"), "cmdAbort", frameQuickConnect);
    connect(cmdAbort, &QPushButton::clicked, this, &frmMain::Abort);

    auto* boxes = new QHBoxLayout;
    boxes->setSpacing(4);
    const std::pair<const char*, QLineEdit*> fields[] = {
        {"Host", txtQaddress}, {"User", txtQuser}, {"Password", txtQpassword}, {"Port", txtQport}};
    for (const auto& [caption, box] : fields) {
        boxes->addWidget(new platform::ui::SkinLabel(QString::fromLatin1(caption), frameQuickConnect));
        // Stretch factors: the host box takes 3 parts, user and password 2 each, and the port box
        // 0, because it has a fixed width.
        boxes->addWidget(box, box == txtQaddress ? 3 : box == txtQport ? 0 : 2);
        boxes->addSpacing(4);
    }
    boxes->addWidget(cmdQConnect);
    auto* commands = new QHBoxLayout;
    commands->addWidget(frameTransfer);
    commands->addStretch();
    commands->addWidget(cmdConnect);
    commands->addWidget(cmdDisconnect);
    commands->addWidget(cmdAbort);
    auto* layout = new QVBoxLayout(frameQuickConnect);
    // Above the command row there is one row of label–box pairs, each pair followed by 4 px
    // spacing, and the Q Connect button ends that row.
    layout->setContentsMargins(8, 2, 8, 4);
    layout->setSpacing(2);
    layout->addLayout(boxes);
    layout->addLayout(commands);
}

void frmMain::createListsPanel(QWidget* stage)
{
    FrameMainLists = panel("FrameMainLists", QStringLiteral("Local and Remote"), stage);
    cboLocalPath = folderBox("cboLocalPath", FrameMainLists);
    cmdUpLocal = button(QStringLiteral("LoUp"), "cmdUpLocal", FrameMainLists, QStringLiteral("Go to parent folder"));
    lstLocalFileList = named(new FileListView(FrameMainLists), "lstLocalFileList");
    cmdSend = button(QStringLiteral("->"), "cmdSend", FrameMainLists);
    cmdReceive = button(QStringLiteral("<-"), "cmdReceive", FrameMainLists);
    cboRemotePath = folderBox("cboRemotePath", FrameMainLists);
    cmdUpFtp = button(QStringLiteral("FTPUp"), "cmdUpFtp", FrameMainLists, QStringLiteral("Go to parent folder"));
    lstRemoteFileList = named(new FileListView(FrameMainLists), "lstRemoteFileList");
    // lstDel and cmbDel go into the same grid cells as the remote list and path box;
    // showDeleteCover makes them visible and raises them over the remote pane during a remote
    // delete.
    lstDel = named(new FileListView(FrameMainLists), "lstDel");
    cmbDel = folderBox("cmbDel", FrameMainLists);
    for (QPushButton* up : {cmdUpLocal, cmdUpFtp})
        up->setFixedWidth(66);
    for (QPushButton* transfer : {cmdSend, cmdReceive})
        transfer->setFixedWidth(42);

    // A picked item passes that item's text, while Enter in the edit field passes the typed text,
    // so both routes reach the same handler.
    connect(cboLocalPath, &QComboBox::activated, this, [this](int index) { cboLocalPath_Click(cboLocalPath->itemText(index)); });
    connect(cboLocalPath->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { cboLocalPath_Click(cboLocalPath->currentText()); });
    connect(cmdUpLocal, &QPushButton::clicked, this, &frmMain::cmdUpLocal_Click);
    connect(cmdSend, &QPushButton::clicked, this, &frmMain::UploadSelectedItems);
    connect(cmdReceive, &QPushButton::clicked, this, &frmMain::DownloadSelectedItems);
    // Rows dragged from one pane and dropped on the other go the way of the drop.
    lstLocalFileList->setDropPartner(*lstRemoteFileList);
    lstRemoteFileList->setDropPartner(*lstLocalFileList);
    // A drop on the local list downloads and a drop on the remote list uploads, matching the
    // direction of the drag.
    connect(lstLocalFileList, &FileListView::Dropped, this, &frmMain::DownloadSelectedItems);
    connect(lstRemoteFileList, &FileListView::Dropped, this, &frmMain::UploadSelectedItems);
    connect(lstLocalFileList, &FileListView::Click, this, &frmMain::UpdateLocalCommands);
    connect(lstLocalFileList, &FileListView::DblClick, this, &frmMain::lstLocalFileList_DblClick);
    // The local context menu always opens, while the remote one opens only when mnuRemote is
    // enabled.
    connect(lstLocalFileList, &FileListView::rightButtonPressed, this, [this](const QPoint& at) { mnuLocal->popup(at); });

    connect(cboRemotePath, &QComboBox::activated, this,
            [this](int index) { cboRemotePath_Click(cboRemotePath->itemText(index)); });
    connect(cboRemotePath->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { cboRemotePath_Click(cboRemotePath->currentText()); });
    connect(cmdUpFtp, &QPushButton::clicked, this, &frmMain::cmdUpFtp_Click);
    connect(lstRemoteFileList, &FileListView::Click, this, &frmMain::UpdateRemoteCommands);
    connect(lstRemoteFileList, &FileListView::DblClick, this, &frmMain::lstRemoteFileList_DblClick);
    connect(lstRemoteFileList, &FileListView::rightButtonPressed, this, [this](const QPoint& at) {
        if (mnuRemote->isEnabled())
            mnuRemote->popup(at);
    });

    // Columns 0–1 hold the local box, list and up button, column 2 holds the transfer arrows, and
    // columns 3–4 hold the remote side.
    auto* layout = new QGridLayout(FrameMainLists);
    layout->setContentsMargins(6, 2, 6, 6);
    layout->setHorizontalSpacing(4);
    layout->setVerticalSpacing(3);
    layout->addWidget(cboLocalPath, 0, 0);
    layout->addWidget(cmdUpLocal, 0, 1);
    layout->addWidget(lstLocalFileList, 1, 0, 1, 2);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(cmdSend);
    middle->addWidget(cmdReceive);
    middle->addStretch();
    // The stretches above and below the two arrows centre them vertically beside the lists.
    layout->addLayout(middle, 1, 2);
    layout->addWidget(cboRemotePath, 0, 3);
    layout->addWidget(cmbDel, 0, 3);
    layout->addWidget(cmdUpFtp, 0, 4);
    layout->addWidget(lstRemoteFileList, 1, 3, 1, 2);
    layout->addWidget(lstDel, 1, 3, 1, 2);
    // Columns 0 and 3 share the extra width equally, so the two lists stay the same size; row 1
    // takes all the extra height.
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(3, 1);
    layout->setRowStretch(1, 1);
}

void frmMain::createLogPanels(QWidget* stage)
{
    frameCustomCommand = panel("frameCustomCommand", QStringLiteral("Custom Command"), stage);
    txtCommand = named(new QLineEdit(frameCustomCommand), "txtCommand");
    cmdCloseCommand = button(QStringLiteral("Close"), "cmdCloseCommand", frameCustomCommand);
    connect(cmdCloseCommand, &QPushButton::clicked, this, &frmMain::cmdCloseCommand_Click);
    // Enter in the command box calls txtCommand_KeyDown.
    connect(txtCommand, &QLineEdit::returnPressed, this, &frmMain::txtCommand_KeyDown);
    auto* command = new QHBoxLayout(frameCustomCommand);
    command->setContentsMargins(8, 2, 8, 6);
    command->addWidget(txtCommand, 1);
    command->addWidget(cmdCloseCommand);

    frameLog = panel("frameLog", QStringLiteral("Connection Log"), stage);
    lstConnectionInfo = named(new QListWidget(frameLog), "lstConnectionInfo");
    // The horizontal scroll bar works together with AddLogListItem, which sets each entry's size
    // hint to the widest line measured so far.
    lstConnectionInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* log = new QVBoxLayout(frameLog);
    log->setContentsMargins(6, 2, 6, 6);
    log->addWidget(lstConnectionInfo);
}

void frmMain::createMenus()
{
    // Items appear in the order they are added. mnuLocal and mnuRemote also serve as the
    // right-click menus of the two lists.
    mnuFile = menuBar()->addMenu(QStringLiteral("File"));
    mnuConnect = addItem(mnuFile, QStringLiteral("Connect"), this, [this] { ConnectWithProfile(); });
    mnuDisconnect = addItem(mnuFile, QStringLiteral("Disconnect"), this, [this] { DisconnectFromServer(); });
    mnuFile->addSeparator();
    mnuExit = addItem(mnuFile, QStringLiteral("Exit"), this, [this] { Form_Unload(); });

    mnuLocal = menuBar()->addMenu(QStringLiteral("Local"));
    mnuLocalRefresh = addItem(mnuLocal, QStringLiteral("Refresh"), this, [this] { mnuLocalRefresh_Click(); });
    mnuOpenFile = addItem(mnuLocal, QStringLiteral("Open File"), this, [this] { mnuOpenFile_Click(); });
    mnuLocal->addSeparator();
    mnuUploadFiles = addItem(mnuLocal, QStringLiteral("Upload File(s)"), this, [this] { UploadSelectedItems(); });
    mnuLocalSynchronize = addItem(mnuLocal, QStringLiteral("Synchronize Directory"), this, [this] { mnuSyncDirUp_Click(); });
    mnuLocal->addSeparator();
    mnuErase = addItem(mnuLocal, QStringLiteral("Erase"), this, [this] { mnuErase_Click(); });
    mnuRecycle = addItem(mnuLocal, QStringLiteral("Delete To Recycle Bin"), this, [this] { mnuRecycle_Click(); });
    mnuLocalRename = addItem(mnuLocal, QStringLiteral("Rename File"), this, [this] { mnuLocalRename_Click(); });
    mnuLocalCreateFolder = addItem(mnuLocal, QStringLiteral("Create Folder"), this, [this] { mnuLocalCreateFolder_Click(); });
    mnuLocal->addSeparator();
    mnuFindFiles = addItem(mnuLocal, QStringLiteral("Find File(s)"), this, [this] { mnuFindFiles_Click(); });
    mnuProperties = addItem(mnuLocal, QStringLiteral("Properties"), this, [this] { mnuProperties_Click(); });
    mnuLocal->addSeparator();
    mnuLocalUp = addItem(mnuLocal, QStringLiteral("Go up a Directory Level"), this, [this] { cmdUpLocal_Click(); });
    mnuLocalFilters = mnuLocal->addMenu(QStringLiteral("Directory Filters"));
    mnuLocalAllFiles = addItem(mnuLocalFilters, QStringLiteral("All Files (*.*)"), this, [this] { mnuLocalAllFiles_Click(); });
    mnuLocalDefineTypes = addItem(mnuLocalFilters, QStringLiteral("DefineTypes (*.?)"), this,
                                  [this] { mnuLocalDefineTypes_Click(); });

    mnuRemote = menuBar()->addMenu(QStringLiteral("Remote"));
    mnuRemoteRefresh = addItem(mnuRemote, QStringLiteral("Refresh"), this, [this] { mnuRemoteRefresh_Click(); });
    mnuDownloadFiles = addItem(mnuRemote, QStringLiteral("Download File(s)"), this, [this] { DownloadSelectedItems(); });
    mnuRemoteSynchronize = addItem(mnuRemote, QStringLiteral("Synchronize Directory"), this, [this] { mnuDirSyncDown_Click(); });
    mnuRemote->addSeparator();
    mnuManualReceive = addItem(mnuRemote, QStringLiteral("Manual File Receive"), this, [this] { mnuManualReceive_Click(); });
    mnuManualSend = addItem(mnuRemote, QStringLiteral("Manual File Send"), this, [this] { mnuManualSend_Click(); });
    mnuRemote->addSeparator();
    mnuRemoteDelete = addItem(mnuRemote, QStringLiteral("Delete"), this, [this] { DeleteSelectedRemoteItems(); });
    mnuRemoteRename = addItem(mnuRemote, QStringLiteral("Rename File"), this, [this] { RenameSelectedRemoteFile(); });
    mnuRemoteCreateFolder = addItem(mnuRemote, QStringLiteral("Create Folder"), this, [this] { CreateRemoteFolderPrompt(); });
    mnuMove = addItem(mnuRemote, QStringLiteral("Move File(s) / Folder(s)"), this, [this] { MoveSelectedRemoteItems(); });
    mnuRemote->addSeparator();
    mnuRemoteUp = addItem(mnuRemote, QStringLiteral("Go Up a Directory Level"), this, [this] { cmdUpFtp_Click(); });
    mnuGoToRemoteDirectory = addItem(mnuRemote, QStringLiteral("Go To Remote Directory"), this,
                                     [this] { mnuGoToRemoteDirectory_Click(); });
    // Added without a handler, so choosing it does nothing.
    mnuChmod = addItem(mnuRemote, QStringLiteral("Chmod File(s) or Folders(s)"));
    mnuRemoteFilters = mnuRemote->addMenu(QStringLiteral("Directory Filters"));
    mnuRemoteAllFiles = addItem(mnuRemoteFilters, QStringLiteral("All Files (*.*)"), this, [this] { mnuRemoteAllFiles_Click(); });
    mnuRemoteDefineTypes = addItem(mnuRemoteFilters, QStringLiteral("Define Types (*.?)"), this,
                                   [this] { mnuRemoteDefineTypes_Click(); });
    mnuRemote->addSeparator();
    mnuSendCustomCommand = addItem(mnuRemote, QStringLiteral("Send Custom Command"), this,
                                   [this] { mnuSendCustomCommand_Click(); });
    mnuFtpCommands = mnuRemote->addMenu(QStringLiteral("FTP Commands"));
    // HELP, PWD, SYST, LIST and NLST send their word as it is through SendFixedCommand. CWD and
    // QUOTE have their own handlers, and RETR and STOR reuse the manual receive and send entries.
    const std::pair<const char*, std::function<void()>> ftpCommands[] = {
        {"HELP", [this] { SendFixedCommand(QStringLiteral("HELP")); }},
        {"CWD", [this] { mnuCWD_Click(); }},
        {"PWD", [this] { SendFixedCommand(QStringLiteral("PWD")); }},
        {"SYST", [this] { SendFixedCommand(QStringLiteral("SYST")); }},
        {"QUOTE", [this] { mnuQUOTE_Click(); }},
        {"LIST", [this] { SendFixedCommand(QStringLiteral("LIST")); }},
        {"NLST", [this] { SendFixedCommand(QStringLiteral("NLST")); }},
        {"RETR", [this] { mnuManualReceive_Click(); }},
        {"STOR", [this] { mnuManualSend_Click(); }}};
    for (const auto& [word, handler] : ftpCommands)
        addItem(mnuFtpCommands, QString::fromLatin1(word), this, handler);

    mnuTools = menuBar()->addMenu(QStringLiteral("Tools"));
    mnuClearLog = addItem(mnuTools, QStringLiteral("Clear Log"), this, [this] { mnuClearLog_Click(); });
    mnuEmptyRecycleBin = addItem(mnuTools, QStringLiteral("Empty Local Recycle Bin"), this,
                                 [this] { mnuEmptyRecycleBin_Click(); });
    mnuOptions = addItem(mnuTools, QStringLiteral("Options"), this, [this] { mnuOptions_Click(); });
    mnuTools->addSeparator();
    mnuLocalView = mnuTools->addMenu(QStringLiteral("Local"));
    mnuRemoteView = mnuTools->addMenu(QStringLiteral("Remote"));
    const std::pair<QMenu*, FileListView*> views[] = {{mnuLocalView, lstLocalFileList}, {mnuRemoteView, lstRemoteFileList}};
    for (const auto& [menu, list] : views) {
        // Each caption's index, 0 to 3, is the value passed to setView.
        const char* captions[] = {"Show Big Icons", "Show Small Icons", "Show List", "Show Report"};
        for (int view = 0; view < 4; ++view)
            addItem(menu, QString::fromLatin1(captions[view]), this, [list = list, view] { list->setView(view); });
    }

    mnuHelp = menuBar()->addMenu(QStringLiteral("Help"));
    mnuUserGuide = addItem(mnuHelp, QStringLiteral("User's Guide"), this, [this] { mnuUserGuide_Click(); });
    mnuAboutUs = addItem(mnuHelp, QStringLiteral("About us"), this, [this] { mnuAboutUs_Click(); });
    // Added without a handler, so choosing it does nothing.
    mnuWebsite = addItem(mnuHelp, QStringLiteral("Visit our website"));

    // Never on the menu bar: the tray icon's menu.
    mnuPopup = new QMenu(QStringLiteral("Popup Menu"), this);
    // This Exit runs the same Form_Unload as File > Exit.
    mnuPopupExit = addItem(mnuPopup, QStringLiteral("Exit"), this, [this] { Form_Unload(); });
}
