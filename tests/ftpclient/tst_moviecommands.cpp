/*
 * Data-driven Qt Test cases for the command strings that the main window's movie panel passes to
 * Flash_FSCommand. cases() builds a table of Case entries, each holding a command, optional setup,
 * scripted prompt replies and a check. everyCommandReachesItsAction runs one row per entry against
 * a window connected to the FTP peer that is started once for the whole run. A row without a check
 * must leave the window's Snapshot unchanged. init empties the server folder and creates
 * local.txt, remote.txt and rsub, so every row starts from the same files. Other tests cover
 * unrecognised strings, unloading while Options is open, and launching an outside program.
 */
#include "ftpclient/frmconnectioninfo.h"
#include "ftpclient/frmfindfiles.h"
#include "ftpclient/frmoptions.h"
#include "platform/ui/moviepanel.h"
#include "platform/ui/scriptedprompts.h"
#include "shared/utilities.h"
#include "tests/ftpclient/ftpclientwindowtest.h"
#include "tests/support/openedurls.h"
#include "tests/support/testenvironment.h"

#include <QGroupBox>
#include <QLabel>
#include <QtTest>

#include <variant>

using namespace platform::ftpengine;
using platform::ui::Answer;
using platform::ui::ScriptedPrompts;

namespace {

using Reply = std::variant<Answer, std::optional<QString>>;

// What a window shows that a command may change.
struct Snapshot {
    // The status text shown in the window.
    QString status;
    // The number of lines in the connection log list.
    int logLines;
    // Hidden state of the quick connect, main lists, log and custom command frames, in that order.
    // This is the same order panels() uses.
    QList<bool> panelsHidden;
    // The current local folder path.
    QString localFolder;
    // The current remote folder path.
    QString remoteFolder;
    // Whether the window has been unloaded.
    bool unloaded;
    // A defaulted comparison, so QCOMPARE can check that every field is unchanged at once.
    bool operator==(const Snapshot&) const = default;
};

// Reads everything a command may change, so comparing before and after shows whether it did
// anything.
Snapshot snapshotOf(frmMain& w)
{
    return {w.lblStatus->text(),
            w.lstConnectionInfo->count(),
            {w.frameQuickConnect->isHidden(), w.FrameMainLists->isHidden(), w.frameLog->isHidden(),
             w.frameCustomCommand->isHidden()},
            w.currentLocalFolder(),
            w.currentRemoteFolder(),
            w.isUnloaded()};
}

// Closes the modal window of type T when it shows; whether it did.
template <typename T> class CloseModal : public QObject {
public:
    // A dialog shown with exec blocks the caller. The timer still fires inside that dialog's event
    // loop, so every 10 ms it can find the active modal window and close it.
    CloseModal()
    {
        connect(&poll_, &QTimer::timeout, this, [this] {
            if (auto* window = qobject_cast<T*>(QApplication::activeModalWidget())) {
                shown = true;
                // reject closes the dialog as cancelled, so the command behaves as if the user
                // pressed Cancel.
                window->reject();
            }
        });
        poll_.start(10);
    }
    // Stays true once a window of type T was seen, even after it closes.
    bool shown = false;

private:
    QTimer poll_;
};

} // namespace

// Setup, reply script and check are function objects taking the fixture, so rows can reach the
// test's paths and the opened URLs.
class TestMovieCommands : public FtpClientWindowTest {
    Q_OBJECT

    struct Case {
        // The exact string passed to Flash_FSCommand. It also names the data row.
        QString command;
        // Optional. Runs after the local refresh and before the snapshot is taken.
        std::function<void(TestMovieCommands&, frmMain&)> prepare;
        // Queued in order. An Answer scripts a button reply, and an optional string scripts an
        // input, where no value means cancel.
        QList<Reply> replies;
        // When empty, the row instead requires the snapshot to be unchanged.
        std::function<void(TestMovieCommands&, frmMain&, const ScriptedPrompts&)> check;
    };

    // Started once in initTestCase and shared by every row.
    std::unique_ptr<PyftpdlibPeer> peer_;

    static QList<bool> panels(frmMain& w)
    {
        return {w.frameQuickConnect->isHidden(), w.FrameMainLists->isHidden(), w.frameLog->isHidden(),
                w.frameCustomCommand->isHidden()};
    }

    // The view index follows the command order: 0 large icons, 1 small icons, 2 list, 3 details.
    static Case view(const QString& command, bool local, int expected)
    {
        return {command, {}, {}, [local, expected](TestMovieCommands&, frmMain& w, const ScriptedPrompts&) {
                    QCOMPARE((local ? w.lstLocalFileList : w.lstRemoteFileList)->view(), expected);
                }};
    }

    // before runs in the setup. The Show rows use it to hide the first three frames, so each Show
    // command starts from a known state.
    static Case panelsAfter(const QString& command, QList<bool> hidden, const std::function<void(frmMain&)>& before = {})
    {
        return {command, [before](TestMovieCommands&, frmMain& w) { if (before) before(w); }, {},
                [hidden](TestMovieCommands&, frmMain& w, const ScriptedPrompts&) { QCOMPARE(panels(w), hidden); }};
    }

    // An empty name means nothing is selected in that list.
    static Case statusAfter(const QString& command, const QString& status, QList<Reply> replies,
                            const QString& selectLocal = {}, const QString& selectRemote = {})
    {
        return {command,
                [selectLocal, selectRemote](TestMovieCommands&, frmMain& w) {
                    if (!selectLocal.isEmpty())
                        selectRows(w.lstLocalFileList, {selectLocal});
                    if (!selectRemote.isEmpty())
                        selectRows(w.lstRemoteFileList, {selectRemote});
                },
                replies,
                [status](TestMovieCommands&, frmMain& w, const ScriptedPrompts&) { QCOMPARE(w.lblStatus->text(), status); }};
    }

    // Checks only the text of the first prompt. Later prompts exist only to get the command to
    // end.
    static Case firstPrompt(const QString& command, const QString& text, QList<Reply> replies)
    {
        return {command, {}, replies, [text](TestMovieCommands&, frmMain&, const ScriptedPrompts& prompts) {
                    QCOMPARE(prompts.asked().front().text, text);
                }};
    }

    // No check, so the command must leave the window as the snapshot saw it.
    static Case nothing(const QString& command) { return {command, {}, {}, {}}; }

    // Rebuilt on every call. Row indices stay valid because the order is fixed.
    std::vector<Case> cases() const
    {
        // The layout after the window loads: first three frames shown, custom command hidden.
        const QList<bool> start = {false, false, false, true};
        return {
            {"IDC_FS_tray", [](TestMovieCommands&, frmMain& w) { w.show(); }, {},
             // Hidden to the notification area, or minimised where the desktop has none.
             [](TestMovieCommands&, frmMain& w, const ScriptedPrompts&) { QVERIFY(w.isHidden() || w.isMinimized()); }},
            {"IDC_FS_minimize", [](TestMovieCommands&, frmMain& w) { w.show(); }, {},
             [](TestMovieCommands&, frmMain& w, const ScriptedPrompts&) { QVERIFY(w.isMinimized()); }},
            {"IDC_FS_close", {}, {},
             [](TestMovieCommands&, frmMain& w, const ScriptedPrompts&) {
                 // Close unloads the window and leaves the engine not connected.
                 QVERIFY(w.isUnloaded());
                 QCOMPARE(w.xFtp.EngineState(), int(engineNotConnected));
             }},
            {"IDC_FS_drag", {}, {},
             [](TestMovieCommands&, frmMain& w, const ScriptedPrompts&) { QVERIFY(!w.isUnloaded()); }},
            {"IDC_FS_LocalUpLevel", {}, {},
             [](TestMovieCommands& t, frmMain& w, const ScriptedPrompts&) {
                 // The local pane starts one folder below the home root, so one Up reaches the
                 // root.
                 QCOMPARE(w.currentLocalFolder(), t.home_->root() + "/");
             }},
            {"IDC_FS_LocalRefresh", [](TestMovieCommands& t, frmMain&) { QVERIFY(writeWholeFile(t.localPath("fresh.txt"), "x")); }, {},
             [](TestMovieCommands&, frmMain& w, const ScriptedPrompts&) { QVERIFY(rowOf(w.lstLocalFileList, "fresh.txt") >= 0); }},
            {"IDC_FS_Upload", [](TestMovieCommands&, frmMain& w) { selectRows(w.lstLocalFileList, {"local.txt"}); }, {},
             [](TestMovieCommands& t, frmMain&, const ScriptedPrompts&) {
                 // The selected local.txt arrives on the server with its content.
                 QCOMPARE(readWholeFile(t.serverPath("local.txt")), QByteArray("local"));
             }},
            {"IDC_FS_RemoteUpLevel", [](TestMovieCommands&, frmMain& w) { QVERIFY(w.ChangeCurrentRemoteFolder("/rsub", true)); }, {},
             [](TestMovieCommands&, frmMain& w, const ScriptedPrompts&) { QCOMPARE(w.currentRemoteFolder(), QString("/")); }},
            {"IDC_FS_RemoteRefresh", [](TestMovieCommands& t, frmMain&) { QVERIFY(writeWholeFile(t.serverPath("fresh.txt"), "x")); }, {},
             [](TestMovieCommands&, frmMain& w, const ScriptedPrompts&) { QVERIFY(rowOf(w.lstRemoteFileList, "fresh.txt") >= 0); }},
            {"IDC_FS_Download", [](TestMovieCommands&, frmMain& w) { selectRows(w.lstRemoteFileList, {"remote.txt"}); }, {},
             [](TestMovieCommands& t, frmMain&, const ScriptedPrompts&) {
                 // The selected remote.txt is downloaded into the local folder.
                 QCOMPARE(readWholeFile(t.localPath("remote.txt")), QByteArray("remote"));
             }},
            view("IDC_FS_LocalLargeIcons", true, 0),
            view("IDC_FS_LocalSmallIcons", true, 1),
            view("IDC_FS_LocalListIcons", true, 2),
            view("IDC_FS_LocalDetailsIcons", true, 3),
            view("IDC_FS_RemoteLargeIcons", false, 0),
            view("IDC_FS_RemoteSmallIcons", false, 1),
            view("IDC_FS_RemoteListIcons", false, 2),
            view("IDC_FS_RemoteDetailsIcons", false, 3),
            panelsAfter("IDC_FS_ShowA", {false, true, true, true}, [](frmMain& w) { w.frameQuickConnect->hide(); w.FrameMainLists->hide(); w.frameLog->hide(); }),
            panelsAfter("IDC_FS_ShowB", {true, false, false, true}, [](frmMain& w) { w.frameQuickConnect->hide(); w.FrameMainLists->hide(); w.frameLog->hide(); }),
            panelsAfter("IDC_FS_ShowC", {true, true, false, false}, [](frmMain& w) { w.frameQuickConnect->hide(); w.FrameMainLists->hide(); w.frameLog->hide(); }),
            panelsAfter("IDC_FS_HideA", {true, false, false, true}),
            panelsAfter("IDC_FS_HideB", {false, true, true, true}),
            panelsAfter("IDC_FS_HideC", {false, false, true, true}),
            {"IDC_FS_Connect", {}, {},
             [](TestMovieCommands&, frmMain& w, const ScriptedPrompts&) {
                 // The connection dialog is rejected by CloseModal, so the connect ends as
                 // cancelled.
                 QCOMPARE(w.lblStatus->text(), QString("Connect operation cancelled."));
             }},
            {"IDC_FS_Disconnect", {}, {},
             [](TestMovieCommands&, frmMain& w, const ScriptedPrompts&) { QCOMPARE(w.xFtp.EngineState(), int(engineNotConnected)); }},
            {"IDC_FS_Reconnect", [](TestMovieCommands&, frmMain& w) { w.DisconnectFromServer(); }, {},
             [](TestMovieCommands&, frmMain& w, const ScriptedPrompts&) { QCOMPARE(w.xFtp.EngineState(), int(engineIdle)); }},
            statusAfter("IDC_FS_Abort", "Aborting current operaion.", {}),
            {"IDC_FS_OpenFile", [](TestMovieCommands&, frmMain& w) { selectRows(w.lstLocalFileList, {"local.txt"}); }, {},
             [](TestMovieCommands& t, frmMain&, const ScriptedPrompts&) {
                 // The selected file is handed to the desktop by its local URL.
                 QCOMPARE(t.opened_->urls, QList<QUrl>{QUrl::fromLocalFile(t.localPath("local.txt"))});
             }},
            {"IDC_FS_LDirSynchronize", {}, {},
             [](TestMovieCommands& t, frmMain&, const ScriptedPrompts&) {
                 // Synchronizing the local folder puts local.txt on the server.
                 QCOMPARE(readWholeFile(t.serverPath("local.txt")), QByteArray("local"));
             }},
            statusAfter("IDC_FS_Erase", "Local file(s) not deleted.", {Answer::No}, "local.txt"),
            firstPrompt("IDC_FS_LDelete", "do you want to send this files to recycle bin", {Answer::No}),
            statusAfter("IDC_FS_LRename", "Local file not renamed.", {Answer::No}, "local.txt"),
            firstPrompt("IDC_FS_LCreateFolder", "Enter the name of the local folder you wish to create.", {std::optional<QString>()}),
            {"IDC_FS_FindFile", {}, {},
             [](TestMovieCommands&, frmMain& w, const ScriptedPrompts&) { QVERIFY(w.findFiles() && !w.findFiles()->isHidden()); }},
            firstPrompt("IDC_FS_Properties", "Properties of what, Please select an item?", {Answer::Ok}),
            firstPrompt("IDC_FS_LDirFilters", "Please enter the type ex: *.gif", {std::optional<QString>(), Answer::Ok}),
            {"IDC_FS_RDirSynchronize", {}, {},
             [](TestMovieCommands& t, frmMain&, const ScriptedPrompts&) {
                 // Synchronizing the remote folder brings remote.txt to the local folder.
                 QCOMPARE(readWholeFile(t.localPath("remote.txt")), QByteArray("remote"));
             }},
            firstPrompt("IDC_FS_FileReceive", "Enter File Name to Receive (Make sure you are in the Remote directory where the file ",
                        {std::optional<QString>(), Answer::Ok}),
            firstPrompt("IDC_FS_ManualSend", "Enter File Name to Send (Make sure you are in the local directory where the file resides, ",
                        {std::optional<QString>(), Answer::Ok}),
            // Nothing selected: the question comes, nothing is deleted.
            {"IDC_FS_RDelete", {}, {Answer::Yes},
             [](TestMovieCommands& t, frmMain& w, const ScriptedPrompts& prompts) {
                 // With nothing selected, the delete question is still asked. Even after Yes,
                 // remote.txt stays and the delete list is not shown.
                 QCOMPARE(prompts.asked().front().text, QString("Are you sure you want to delete the selected remote items?"));
                 QVERIFY(QFile::exists(t.serverPath("remote.txt")));
                 QVERIFY(w.lstDel->isHidden());
             }},
            statusAfter("IDC_FS_RRename", "Remote file not renamed.", {Answer::No}, {}, "remote.txt"),
            {"IDC_FS_RCreateFolder", {}, {std::optional<QString>("made")},
             [](TestMovieCommands& t, frmMain&, const ScriptedPrompts&) { QVERIFY(QFileInfo(t.serverPath("made")).isDir()); }},
            {"IDC_FS_MoveFileFolder", [](TestMovieCommands&, frmMain& w) { selectRows(w.lstRemoteFileList, {"remote.txt"}); },
             {Answer::No},
             [](TestMovieCommands&, frmMain&, const ScriptedPrompts& prompts) {
                 // The move question names the selected remote item.
                 QCOMPARE(prompts.asked().front().text, QString("Move remote files / folders remote.txt?"));
             }},
            {"IDC_FS_GoToRemoteDir", {}, {std::optional<QString>("/rsub")},
             [](TestMovieCommands&, frmMain& w, const ScriptedPrompts&) { QCOMPARE(w.currentRemoteFolder(), QString("/rsub")); }},
            nothing("IDC_FS_Chmod"),
            firstPrompt("IDC_FS_RDirFilters", "Please enter the type ex: *.gif", {std::optional<QString>(), Answer::Ok}),
            panelsAfter("IDC_FS_CustomCommand", {true, true, true, false}),
            nothing("IDC_FS_FTPCommands"),
            {"IDC_FS_ClearLog", {}, {},
             [](TestMovieCommands&, frmMain& w, const ScriptedPrompts&) { QCOMPARE(w.lstConnectionInfo->count(), 0); }},
            firstPrompt("IDC_FS_Recycle", "Delete everything in the trash for good?", {Answer::No}),
            {"IDC_FS_options", {}, {},
             [](TestMovieCommands& t, frmMain&, const ScriptedPrompts&) { QVERIFY(t.optionsShown_); }},
            {"IDC_FS_UserGuide", {}, {},
             [](TestMovieCommands& t, frmMain&, const ScriptedPrompts&) {
                 // The user guide is opened as a local file under the application's path.
                 QCOMPARE(t.opened_->urls, QList<QUrl>{QUrl::fromLocalFile(GetAppFilePath("Quillet.chm"))});
             }},
            {"IDC_FS_about", {}, {},
             [](TestMovieCommands&, frmMain& w, const ScriptedPrompts&) {
                 // The about page hides all four frames.
                 QCOMPARE(panels(w), QList<bool>({true, true, true, true}));
                 QVERIFY(w.Flash->aboutPageShown());
             }},
            {"IDC_FS_closeAbout", [](TestMovieCommands&, frmMain& w) { w.Flash_FSCommand("IDC_FS_CustomCommand", {}); w.Flash_FSCommand("IDC_FS_about", {}); }, {},
             [start](TestMovieCommands&, frmMain& w, const ScriptedPrompts&) {
                 // Setup shows the custom command frame and then about. Closing about restores the
                 // starting layout, not the layout seen before about.
                 QCOMPARE(panels(w), start);
                 QVERIFY(!w.Flash->aboutPageShown());
             }},
        };
    }

    std::unique_ptr<OpenedUrls> opened_;
    bool optionsShown_ = false;

private slots:
    // The peer is shared by all rows. If it did not start, the whole run stops here.
    void initTestCase()
    {
        peer_ = startPeer();
        QVERIFY_PEER(*peer_);
    }

    // ServerFolder::Kept keeps the server root folder itself, so its contents are removed entry by
    // entry here.
    void init()
    {
        beginFunction(ServerFolder::Kept);
        for (const QFileInfo& entry : QDir(root_->path()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
            QVERIFY(entry.isDir() ? QDir(entry.filePath()).removeRecursively() : QFile::remove(entry.filePath()));
        QVERIFY(writeWholeFile(localPath("local.txt"), "local"));
        QVERIFY(writeWholeFile(serverPath("remote.txt"), "remote"));
        QVERIFY(QDir().mkpath(serverPath("rsub")));
        // A fresh recorder per test function, so URLs from one row never appear in another.
        opened_ = std::make_unique<OpenedUrls>();
        optionsShown_ = false;
    }

    void cleanup()
    {
        // The window is torn down before the URL recorder is dropped.
        endFunction();
        opened_.reset();
    }

    void everyCommandReachesItsAction_data()
    {
        // Each row carries only its index into cases(), because a Case holds function objects.
        QTest::addColumn<int>("index");
        const std::vector<Case> all = cases();
        for (int i = 0; i < int(all.size()); ++i)
            QTest::newRow(qPrintable(all[std::size_t(i)].command)) << i;
    }

    void everyCommandReachesItsAction()
    {
        // cases() is rebuilt, and the row is found by the index fetched above.
        QFETCH(int, index);
        const Case test = cases()[std::size_t(index)];
        auto window = connectedWindow(*peer_);
        // The connection must be idle before the command, or its effect could mix with an earlier
        // operation.
        QCOMPARE(window->xFtp.EngineState(), int(engineIdle));
        // Refreshing before setup makes the local list show the files written in init.
        trigger(window->mnuLocal, "Refresh");
        if (test.prepare)
            test.prepare(*this, *window);
        // Taken after setup, so only the command's own effect is compared.
        const Snapshot before = snapshotOf(*window);
        ScriptedPrompts prompts;
        for (const Reply& reply : test.replies) {
            if (const auto* answer = std::get_if<Answer>(&reply))
                prompts.answer(*answer);
            else
                prompts.input(std::get<std::optional<QString>>(reply));
        }
        // Both watchers run during the command. Connect opens the connection dialog and options
        // opens its window, and each would otherwise block.
        CloseModal<frmConnectionInfo> profiles;
        CloseModal<frmOptions> options;
        // The second argument is not meant to change the outcome.
        window->Flash_FSCommand(test.command, "ignored");
        // Copied before the watcher is destroyed at the end of the function.
        optionsShown_ = options.shown;
        if (test.check)
            test.check(*this, *window, prompts);
        else
            QCOMPARE(snapshotOf(*window), before);
        // Only Connect may open the connection dialog. Any other row opening it fails.
        QCOMPARE(profiles.shown, test.command == "IDC_FS_Connect");
    }

    // Every command the interface sends has its row above; other strings, and the table's in
    // another letter case, do nothing.
    void unknownCommandsDoNothing_data()
    {
        // Matching is exact: a different letter case, an empty string or a trailing blank is not a
        // command.
        QTest::addColumn<QString>("command");
        QTest::newRow("unknown") << "IDC_FS_Unknown";
        QTest::newRow("upper case") << "IDC_FS_CLOSE";
        QTest::newRow("lower case") << "idc_fs_close";
        QTest::newRow("empty") << "";
        QTest::newRow("with a blank") << "IDC_FS_close ";
    }

    void unknownCommandsDoNothing()
    {
        QFETCH(QString, command);
        auto window = connectedWindow(*peer_);
        const Snapshot before = snapshotOf(*window);
        // An unknown string must leave the snapshot unchanged.
        window->Flash_FSCommand(command, {});
        QCOMPARE(snapshotOf(*window), before);

        // launchZq is tested on its own because it unloads the window.
        QStringList covered = {"IDC_FS_launchZq"};
        for (const Case& test : cases())
            covered << test.command;
        // Every command the movie panel can send must appear in the table. The failing string is
        // printed.
        for (const QString& sent : window->Flash->commands())
            QVERIFY2(covered.contains(sent), qPrintable(sent));
    }

    void shutdownClosesTheOptionsWindow()
    {
        auto window = connectedWindow(*peer_);
        bool seen = false;
        // The timer fires 50 ms later, inside the options window's modal loop, while
        // Flash_FSCommand is still waiting on it.
        QTimer::singleShot(50, window.get(), [&] {
            auto* options = qobject_cast<frmOptions*>(QApplication::activeModalWidget());
            QVERIFY(options);
            seen = true;
            // Even a changed window closes without a question.
            options->setDataChanged(true);
            window->Form_Unload();
        });
        // Returns only after the options window closes, so seen and the unload state can be
        // checked right after.
        window->Flash_FSCommand("IDC_FS_options", {});
        QVERIFY(seen);
        QVERIFY(window->isUnloaded());
        // No frmOptions child is left after unloading.
        QVERIFY(!window->findChild<frmOptions*>());
    }

    void launchOfTheDownloadManager_data()
    {
        // One row provides the program, the other leaves the folder empty.
        QTest::addColumn<bool>("present");
        QTest::newRow("present") << true;
        QTest::newRow("missing") << false;
    }

    void launchOfTheDownloadManager()
    {
        QFETCH(bool, present);
        QTemporaryDir program;
        const QString marker = program.filePath("started");
        if (present) {
            // The script only writes a marker file, which proves it was started.
            QVERIFY(writeWholeFile(program.filePath("Harlune"), ("#!/bin/sh\necho started > '" + marker + "'\n").toUtf8()));
            // Owner read and execute permissions let the script run.
            QVERIFY(QFile::setPermissions(program.filePath("Harlune"), QFile::ReadOwner | QFile::ExeOwner));
        }
        auto window = connectedWindow(*peer_);
        QSignalSpy unloaded(window.get(), &frmMain::Unloaded);
        // The program folder is taken from this environment variable for the length of the
        // command, then the old value is restored.
        const QByteArray old = qgetenv("QUENMAR_PROGRAM_DIR");
        qputenv("QUENMAR_PROGRAM_DIR", QFile::encodeName(program.path()));
        window->Flash_FSCommand("IDC_FS_launchZq", {});
        qputenv("QUENMAR_PROGRAM_DIR", old);
        // Launching unloads the window exactly once, disconnects the engine, and removes the tray
        // icon last.
        QCOMPARE(unloaded.count(), 1);
        QVERIFY(window->isUnloaded());
        QCOMPARE(window->xFtp.EngineState(), int(engineNotConnected));
        QCOMPARE(trayLog_.calls.last(), QString("remove"));
        if (present)
            QVERIFY(waitUntil([&] { return QFile::exists(marker); }));
        else
            QVERIFY(!QFile::exists(marker));
        // The program has ended: nothing runs a second time.
        window->Form_Unload();
        // Unloading again does not emit Unloaded a second time.
        QCOMPARE(unloaded.count(), 1);
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QUENMAR_TEST_MAIN(TestMovieCommands)
#include "tst_moviecommands.moc"
