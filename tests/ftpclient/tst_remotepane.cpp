/*
 * Tests the main window's remote file pane, mostly against a pyftpdlib peer that serves a
 * per-function folder and once against a scripted server. Each test starts a peer, gets a
 * connected window, and drives the pane through list double-clicks, the folder combo box, menu
 * actions and ScriptedPrompts. It then checks the rows, the status label, the connection log and
 * the files on the served disk. init writes the same small tree before every test function, and
 * cleanup hands back to the base class. ScriptedPrompts objects queue the answers and inputs that
 * dialogs receive in the order they ask, and record each prompt for later checks.
 */
#include "platform/ui/scriptedprompts.h"
#include "tests/ftpclient/ftpclientwindowtest.h"
#include "tests/peers/pyftpdlibpeer.h"
#include "tests/support/scriptedftpserver.h"
#include "tests/support/testenvironment.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>

using namespace platform::ftpengine;
using platform::ui::Answer;
using platform::ui::Icon;
using platform::ui::ScriptedPrompts;

namespace {

// Credentials passed with the scripted server's port to connectedWindow in
// unknownFolderIsToldWithTheServersReason; the pyftpdlib tests log in through their own helper.
const QString user = QStringLiteral("bob");
const QString password = QStringLiteral("pw");

// One list row as the tests compare it: the shown text, the image index drawn for the row, and the
// text of the kind column.
struct Row {
    QString name;
    int icon;
    QString kind;
};

// Reads the rows in display order, so a comparison against an expected list checks order as well
// as content.
QList<Row> rowsOf(const FileListView* list)
{
    QList<Row> rows;
    for (int row = 0; row < list->rowCount(); ++row)
        rows.append({list->text(row), shownImage(list, row), list->subItem(row, FileListView::KindColumn)});
    return rows;
}

// Counts connection-log lines that begin with the given prefix. Tests take a count before and
// after an action to prove that it sent no command or logged an error exactly once.
int countLinesStarting(const frmMain& window, const QString& start)
{
    int count = 0;
    for (const QString& line : logLines(window.lstConnectionInfo))
        count += line.startsWith(start) ? 1 : 0;
    return count;
}

// Replaces the remote list's selection with the named rows.
void select(frmMain& window, const QStringList& names)
{
    selectRows(window.lstRemoteFileList, names);
}

// DblClick is emitted with no arguments, so the row to open is chosen by selecting it first.
void doubleClick(frmMain& window, const QString& name)
{
    select(window, {name});
    emit window.lstRemoteFileList->DblClick();
}

} // namespace

// Fixture base that owns the served folder, the local folder and the window helpers used below.
class TestRemotePane : public FtpClientWindowTest {
    Q_OBJECT

    std::unique_ptr<PyftpdlibPeer> startPeer(bool listOnly = false)
    {
        // With listOnly the peer has MLSD switched off, so the window must parse LIST output; the
        // icon, kind, link and command-state tests use this form.
        return FtpClientWindowTest::startPeer({.noMlsd = listOnly});
    }

private slots:
    // Runs before each test function: three files at the root, a subfolder holding a file and an
    // empty folder, and two symbolic links.
    void init()
    {
        beginFunction();
        QVERIFY(writeWholeFile(serverPath("readme.txt"), "hello"));
        QVERIFY(writeWholeFile(serverPath("notes.TXT"), "notes"));
        QVERIFY(writeWholeFile(serverPath("image.gif"), "GIF89a"));
        QVERIFY(writeWholeFile(serverPath("sub/inner.txt"), "inner"));
        QVERIFY(QDir().mkpath(serverPath("sub/deeper")));
        // Link targets are relative to the link's own folder, so tosub points at the sub folder
        // and tofile at readme.txt beside it.
        QVERIFY(QFile::link("sub", serverPath("tosub")));
        QVERIFY(QFile::link("readme.txt", serverPath("tofile")));
    }

    void cleanup() { endFunction(); }

    // The six root entries arrive grouped: the folder first (kind D, image 2), then the two links
    // (E, image 3), then the three files (F, image 1), each group in name order.
    void rowsIconsAndKinds()
    {
        auto peer = startPeer(true);
        QVERIFY_PEER(*peer);
        auto window = connectedWindow(*peer);
        QCOMPARE(window->xFtp.EngineState(), int(engineIdle));
        const QList<Row> rows = rowsOf(window->lstRemoteFileList);
        // Only root entries appear: sub/inner.txt and sub/deeper are inside the folder and add no
        // row.
        QCOMPARE(rows.size(), 6);
        const QList<std::tuple<QString, int, QString>> expected = {
            {"sub", 2, "D"}, {"tofile", 3, "E"}, {"tosub", 3, "E"},
            {"image.gif", 1, "F"}, {"notes.TXT", 1, "F"}, {"readme.txt", 1, "F"}};
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i].name, std::get<0>(expected[i]));
            QCOMPARE(rows[i].icon, std::get<1>(expected[i]));
            QCOMPARE(rows[i].kind, std::get<2>(expected[i]));
        }
        const int readme = rowOf(window->lstRemoteFileList, "readme.txt");
        // The size column holds the byte count, and "hello" is 5 bytes.
        QCOMPARE(window->lstRemoteFileList->subItem(readme, FileListView::SizeColumn), QString("5"));
        QVERIFY(!window->lstRemoteFileList->subItem(readme, FileListView::DateColumn).isEmpty());
        // The kind column carries D, E or F for each row but is kept out of sight.
        QVERIFY(window->lstRemoteFileList->reportView()->isColumnHidden(FileListView::KindColumn));

        // An entry of another kind adds no row.
        emit window->xFtp.ListingEntry({{"odd", QDateTime(), 1, 7, {}}});
        QCOMPARE(window->lstRemoteFileList->rowCount(), 6);
    }

    // Walks down into sub, up twice, then through the folder box. The second Up at the root
    // reports that it is already there and leaves the list unchanged.
    void browseFolders()
    {
        auto peer = startPeer();
        QVERIFY_PEER(*peer);
        auto window = connectedWindow(*peer);
        doubleClick(*window, "sub");
        QCOMPARE(window->lblStatus->text(), QString("Changed current remote folder."));
        QCOMPARE(window->currentRemoteFolder(), QString("/sub"));
        QCOMPARE(rowTexts(window->lstRemoteFileList), QStringList({"deeper", "inner.txt"}));
        // Each visited folder is added to the box's history; the pick below relies on finding
        // "/sub" there.
        QVERIFY(window->cboRemotePath->findText("/sub") >= 0);

        window->cmdUpFtp->click();
        QCOMPARE(window->lblStatus->text(), QString("Remote path now up one folder."));
        QCOMPARE(window->currentRemoteFolder(), QString("/"));
        QCOMPARE(window->lstRemoteFileList->rowCount(), 6);
        window->cmdUpFtp->click();
        QCOMPARE(window->lblStatus->text(), QString("Remote path already at a root folder."));

        // The folder box: a pick goes there; Enter on the folder shown does nothing.
        const int index = window->cboRemotePath->findText("/sub");
        window->cboRemotePath->setCurrentIndex(index);
        emit window->cboRemotePath->activated(index);
        QCOMPARE(window->currentRemoteFolder(), QString("/sub"));
        QCOMPARE(rowTexts(window->lstRemoteFileList), QStringList({"deeper", "inner.txt"}));
        // Enter on the text already shown must send nothing; the unchanged CWD count proves that
        // no command went out.
        const int changes = countLinesStarting(*window, "CWD");
        window->cboRemotePath->setEditText("/sub");
        emit window->cboRemotePath->lineEdit()->returnPressed();
        QCOMPARE(countLinesStarting(*window, "CWD"), changes);
        window->cboRemotePath->setEditText("/sub/deeper");
        emit window->cboRemotePath->lineEdit()->returnPressed();
        QCOMPARE(window->currentRemoteFolder(), QString("/sub/deeper"));

        // A folder that is not there: reported, and the pane stays where it was.
        QVERIFY(!window->ChangeCurrentRemoteFolder("/none", true));
        // With true as the second argument the failure is reported in both the status label and
        // the log. The pane keeps its last good folder, /sub/deeper.
        QCOMPARE(window->lblStatus->text(), QString("Could not change current remote folder."));
        QVERIFY(logLines(window->lstConnectionInfo).last().startsWith(
            "Error while attempting to change current remote folder to '/none'. Description: "));
        QCOMPARE(window->currentRemoteFolder(), QString("/sub/deeper"));
        // The log length before the second failing call, made with false, shows that lines are
        // still added while the error sentence is not repeated.
        const int lines = window->lstConnectionInfo->count();
        QVERIFY(!window->ChangeCurrentRemoteFolder("/none", false));
        QCOMPARE(countLinesStarting(*window, "Error while attempting"), 1);
        QVERIFY(window->lstConnectionInfo->count() > lines); // the engine's own lines only
    }

    // Typed as a person types it, after a deeper folder was visited: nothing completes the text,
    // and Enter goes where typed.
    void folderBoxesTakeTheTypedText_data()
    {
        // Runs the typing test once against the remote folder box and once against the local one.
        QTest::addColumn<bool>("remote");
        QTest::newRow("remote") << true;
        QTest::newRow("local") << false;
    }

    void folderBoxesTakeTheTypedText()
    {
        QFETCH(bool, remote);
        // A local sub/deeper matching the served one gives both rows the same shape of folders.
        QVERIFY(QDir().mkpath(localPath("sub/deeper")));
        auto peer = startPeer();
        QVERIFY_PEER(*peer);
        auto window = connectedWindow(*peer);
        window->show();
        // The window must be shown and active before QTest::keyClicks, so the typed keys reach the
        // focused line edit the way real typing does.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QComboBox* box = remote ? window->cboRemotePath : window->cboLocalPath;
        const QString top = remote ? "/sub" : localPath("sub");
        const auto current = [&] { return remote ? window->currentRemoteFolder() : window->currentLocalFolder(); };
        box->setEditText(top + "/deeper");
        emit box->lineEdit()->returnPressed();
        // The remote folder is reported without a trailing slash and the local one with one, so
        // "/sub/deeper" against ".../sub/deeper/".
        QCOMPARE(current(), top + (remote ? "/deeper" : "/deeper/"));

        box->setFocus();
        box->lineEdit()->clear();
        QTest::keyClicks(box->lineEdit(), top);
        // Typing "/sub" after "/sub/deeper" is in the history must leave exactly "/sub" in the
        // box.
        QCOMPARE(box->currentText(), top);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        QCOMPARE(current(), top + (remote ? "" : "/"));
        QCOMPARE(box->currentText(), top + (remote ? "" : "/"));
    }

    // Uses LIST, where a link's kind is E and the pane must find out what the link points to.
    void linksOpenAsFoldersWhenTheyAreOne()
    {
        auto peer = startPeer(true);
        QVERIFY_PEER(*peer);
        auto window = connectedWindow(*peer);
        // A link to a file is not entered: no error is logged, the folder stays "/", and the
        // file's content "hello" arrives in the local folder under the link's name.
        doubleClick(*window, "tofile");
        QCOMPARE(countLinesStarting(*window, "Error"), 0);
        QCOMPARE(window->currentRemoteFolder(), QString("/"));
        QCOMPARE(readWholeFile(home_->folder() + "tofile"), QByteArray("hello"));
        // A link to a folder is entered under its own name, /tosub, and lists the target's two
        // entries.
        doubleClick(*window, "tosub");
        QCOMPARE(window->currentRemoteFolder(), QString("/tosub"));
        QCOMPARE(rowTexts(window->lstRemoteFileList), QStringList({"deeper", "inner.txt"}));
    }

    // Define Types prompts for a pattern with "*.*" as the default. "*.gif" leaves one row, a
    // cancelled prompt keeps that filter, and All Files brings back all six rows.
    void filters()
    {
        auto peer = startPeer();
        QVERIFY_PEER(*peer);
        auto window = connectedWindow(*peer);
        {
            ScriptedPrompts prompts;
            prompts.input("*.gif");
            trigger(window->mnuRemote, "Define Types (*.?)");
            QCOMPARE(prompts.asked().at(0).title, QString("Define Type For Remote Server Directory Listing"));
            QCOMPARE(prompts.asked().at(0).defaultText, QString("*.*"));
        }
        QCOMPARE(rowTexts(window->lstRemoteFileList), QStringList({"image.gif"}));
        {
            ScriptedPrompts prompts;
            prompts.input(std::nullopt);
            prompts.answer(Answer::Ok);
            trigger(window->mnuRemote, "Define Types (*.?)");
            // The cancelled input is the first prompt, so the information box that follows is at
            // index 1 of this object's record.
            QCOMPARE(prompts.asked().at(1).text, QString("No command entered,quiting"));
            QCOMPARE(prompts.asked().at(1).icon, Icon::Information);
        }
        QCOMPARE(rowTexts(window->lstRemoteFileList), QStringList({"image.gif"}));
        trigger(window->mnuRemote, "All Files (*.*)");
        QCOMPARE(window->lstRemoteFileList->rowCount(), 6);
    }

    // Rename asks Yes/No and then for the new name. Create Folder asks for a name. Move asks Yes
    // once and then for a destination per selected entry.
    void renameCreateAndMove()
    {
        auto peer = startPeer();
        QVERIFY_PEER(*peer);
        auto window = connectedWindow(*peer);
        select(*window, {"readme.txt"});
        {
            ScriptedPrompts prompts;
            prompts.answer(Answer::Yes);
            prompts.input("renamed.txt");
            window->mnuRemoteRename->trigger();
            QCOMPARE(prompts.asked().at(0).text, QString("Rename remote file readme.txt?"));
            QCOMPARE(prompts.asked().at(0).title, QString("FTP Client[Confirm]"));
            QCOMPARE(prompts.asked().at(1).text, QString("Rename remote file to : "));
        }
        QCOMPARE(window->lblStatus->text(), QString("Remote file renamed."));
        QVERIFY(QFileInfo::exists(serverPath("renamed.txt")));
        QVERIFY(rowOf(window->lstRemoteFileList, "renamed.txt") >= 0);

        select(*window, {"renamed.txt"});
        {
            ScriptedPrompts prompts;
            // Answering No ends the rename before the name prompt, so no input is queued.
            prompts.answer(Answer::No);
            window->mnuRemoteRename->trigger();
        }
        QCOMPARE(window->lblStatus->text(), QString("Remote file not renamed."));
        {
            ScriptedPrompts prompts;
            prompts.answer(Answer::Yes);
            // Yes, an empty name, then the warning box answered Ok at index 2; the file keeps its
            // name.
            prompts.input("");
            prompts.answer(Answer::Ok);
            window->mnuRemoteRename->trigger();
            QCOMPARE(prompts.asked().at(2).text, QString("You can not rename the folder/file to empty string"));
        }
        QVERIFY(QFileInfo::exists(serverPath("renamed.txt")));

        {
            ScriptedPrompts prompts;
            prompts.input("made");
            window->mnuRemoteCreateFolder->trigger();
        }
        QVERIFY(QFileInfo(serverPath("made")).isDir());
        QVERIFY(rowOf(window->lstRemoteFileList, "made") >= 0);
        {
            ScriptedPrompts prompts;
            prompts.input(std::nullopt); // passed to the server, which refuses it
            window->mnuRemoteCreateFolder->trigger();
        }
        QCOMPARE(countLinesStarting(*window, "Error creating remote folder: "), 1);

        // Move asks for the destination folder and moves the selected entries there.
        select(*window, {"notes.TXT", "image.gif"});
        {
            ScriptedPrompts prompts;
            prompts.answer(Answer::Yes);
            prompts.input("sub");
            // The list shows image.gif before notes.TXT, so image.gif is asked first and takes
            // "sub", a relative folder name, while notes.TXT takes "/made/", an absolute path with
            // a trailing slash.
            prompts.input("/made/");
            window->mnuMove->trigger();
            QCOMPARE(prompts.asked().at(1).title, QString("Telvoc"));
            QCOMPARE(prompts.asked().at(1).text, QString("Move image.gif to : "));
        }
        QVERIFY(QFileInfo::exists(serverPath("sub/image.gif")));
        QVERIFY(QFileInfo::exists(serverPath("made/notes.TXT")));
        QCOMPARE(window->lblStatus->text(), QString("Remote file(s) moved."));
        // Moved entries leave the current listing.
        QCOMPARE(rowOf(window->lstRemoteFileList, "notes.TXT"), -1);
    }

    // Delete needs at least one selected folder or file; Rename needs exactly one of them; Receive
    // needs any selection. A link alone enables only Receive.
    void commandStates()
    {
        auto peer = startPeer(true);
        QVERIFY_PEER(*peer);
        auto window = connectedWindow(*peer);
        QVERIFY(!window->mnuRemoteDelete->isEnabled());
        QVERIFY(!window->cmdReceive->isEnabled());
        select(*window, {"readme.txt", "sub"});
        QVERIFY(window->mnuRemoteDelete->isEnabled());
        QVERIFY(!window->mnuRemoteRename->isEnabled());
        QVERIFY(window->cmdReceive->isEnabled());
        select(*window, {"sub"});
        QVERIFY(window->mnuRemoteDelete->isEnabled());
        QVERIFY(window->mnuRemoteRename->isEnabled());
        select(*window, {"tosub"});
        QVERIFY(!window->mnuRemoteDelete->isEnabled());
        QVERIFY(!window->mnuRemoteRename->isEnabled());
        QVERIFY(window->cmdReceive->isEnabled());
    }

    // A server that changes folder but will not name it: the folder is unknown, and every
    // report of it carries the server's own reason.
    void unknownFolderIsToldWithTheServersReason()
    {
        // A server that accepts every CWD with 250 but refuses PWD with 550, so the window can
        // change folder yet never learn its name. Every LIST returns the same single file.
        ScriptedFtpServer server([](ScriptedFtpServer::Conversation& c) {
            c.login();
            // The loop ends when expect returns an empty line, or after QUIT is answered.
            for (std::string line = c.expect(); !line.empty(); line = c.expect()) {
                if (line.starts_with("TYPE")) {
                    c.send("200 Type set\r\n");
                } else if (line == "PASV") {
                    const int port = c.listenForData();
                    // The data port is sent as high and low bytes: port 50000 gives 195 and 80,
                    // since 195 × 256 + 80 = 50000.
                    c.send("227 Entering Passive Mode (127,0,0,1," + std::to_string(port / 256) + ","
                           + std::to_string(port % 256) + ")\r\n");
                } else if (line.starts_with("LIST")) {
                    c.send("150 Here it comes\r\n");
                    const int data = c.acceptData();
                    // A LIST line in the common Unix form naming one 5-byte file, a.txt.
                    const std::string listing = "-rw-r--r-- 1 u g 5 Jan 01  2020 a.txt\r\n";
                    ::send(data, listing.data(), listing.size(), MSG_NOSIGNAL);
                    ::close(data);
                    c.send("226 Done\r\n");
                } else if (line.starts_with("CWD")) {
                    c.send("250 Changed\r\n");
                } else if (line == "PWD") {
                    c.send("550 PWD not allowed here\r\n");
                } else if (line == "QUIT") {
                    c.send("221 Bye\r\n");
                    return;
                } else {
                    // Every other command is refused, so the window gets by with TYPE, PASV, LIST,
                    // CWD and PWD.
                    c.send("502 Not here\r\n");
                }
            }
        });
        auto window = connectedWindow(quint16(server.port()), user, password);
        QCOMPARE(rowTexts(window->lstRemoteFileList), QStringList({"a.txt"}));
        // CWD succeeded but the follow-up PWD failed, so the change counts as failed and the log
        // quotes the server's 550 text.
        QVERIFY(!window->ChangeCurrentRemoteFolder("sub", true));
        QVERIFY(logLines(window->lstConnectionInfo)
                    .contains("Error while attempting to change current remote folder to 'sub'. Description: 550 PWD not "
                              "allowed here"));
        // Refresh still lists a.txt, and the one failed folder query adds exactly one error line.
        trigger(window->mnuRemote, "Refresh");
        QCOMPARE(rowTexts(window->lstRemoteFileList), QStringList({"a.txt"}));
        QCOMPARE(countLinesStarting(*window, "Error while querying current remote folder. Description: 550 PWD not allowed here"), 1);
        // After disconnecting there is no server to ask, so GetRemoteFolder returns an empty
        // string and logs that reason.
        window->DisconnectFromServer();
        QCOMPARE(window->GetRemoteFolder(), QString());
        QCOMPARE(logLines(window->lstConnectionInfo).last(),
                 QString("Error while querying current remote folder. Description: Not connected to a server."));
    }

    // The four view captions map in menu order to view indices 0 to 3.
    void viewsAndAbort()
    {
        auto peer = startPeer();
        QVERIFY_PEER(*peer);
        auto window = connectedWindow(*peer);
        const QStringList captions = {"Show Big Icons", "Show Small Icons", "Show List", "Show Report"};
        for (int view = 0; view < 4; ++view) {
            trigger(window->mnuRemoteView, captions[view]);
            QCOMPARE(window->lstRemoteFileList->view(), view);
        }
        // Abort stops nothing when nothing runs, and the list is refreshed a moment later.
        window->lstRemoteFileList->clear();
        // The list is emptied first, so its refill to six rows can only come from the refresh
        // Abort schedules; waitUntil polls for it.
        window->Abort();
        QCOMPARE(window->lblStatus->text(), QString("Aborting current operaion."));
        QVERIFY(waitUntil([&] { return window->lstRemoteFileList->rowCount() == 6; }));
    }
};

QUENMAR_TEST_MAIN(TestRemotePane)
#include "tst_remotepane.moc"
