/*
 * Tests the client window's uploads and downloads against a pyftpdlib peer, along with the rules
 * that pick transfer types and word the progress and skip lines. A typical test writes files on
 * the local or served side and opens a window through connectedWindow, which clicks the Binary,
 * ASCII or Auto option and refreshes the local pane. It then selects rows and clicks Send or
 * Receive, and checks bytes on disk, status text, log lines and the prompts asked. ScriptedPrompts
 * and ExistAnswers script the questions a transfer raises, so they must exist before the click
 * that asks. treeOf flattens a folder into a sorted map, so whole trees compare in one QCOMPARE.
 */
#include "ftpclient/frminputdlg.h"
#include "ftpclient/frmremotechangemode.h"
#include "ftpclient/inputdialog.h"
#include "ftpclient/transferrules.h"
#include "platform/ui/scriptedprompts.h"
#include "platform/ui/skinlabel.h"
#include "tests/ftpclient/ftpclientwindowtest.h"
#include "tests/peers/pyftpdlibpeer.h"
#include "tests/support/testenvironment.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDirIterator>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QRadioButton>
#include <QtTest>

using namespace platform::ftpengine;
using platform::ui::Answer;
using platform::ui::ScriptedPrompts;

namespace {

// Every file and folder below root: relative path -> bytes ("<dir>" for a folder).
QMap<QString, QByteArray> treeOf(const QString& root)
{
    // Keys are paths relative to root with '/' separators; QMap keeps them sorted, so two trees
    // compare regardless of walk order.
    QMap<QString, QByteArray> tree;
    // Hidden and System also bring in dot files and special files, while NoDotAndDotDot keeps "."
    // and ".." out. Without FollowSymlinks, the walk does not descend into a linked folder.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const QString relative = QDir(root).relativeFilePath(entry.filePath());
        // isSymLink is tested first, because isDir is also true for a link to a folder; a link
        // shows only as "<link>".
        tree[relative] = entry.isSymLink() ? "<link>" : entry.isDir() ? "<dir>" : readWholeFile(entry.filePath());
    }
    return tree;
}

void chooseMode(frmMain& window, const QString& mode)
{
    // Any text other than "Binary" or "ASCII", including "Auto", picks optAuto. click() emits
    // clicked as a user's click does, not just a changed check state.
    QRadioButton* option = mode == "Binary" ? window.optBinary : mode == "ASCII" ? window.optASCII : window.optAuto;
    option->click();
}

// What a drag from one list carries, dropped on the other's view.
bool drop(FileListView* target, const QMimeData* data)
{
    // Drag events go to the current view's viewport, where the item view handles them.
    QWidget* viewport = target->currentView()->viewport();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    // The result is whether the move was accepted. The drop is sent in either case, so a refused
    // drag must also start nothing, which dragAndDrop checks on disk.
    const bool accepted = move.isAccepted();
    QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &dropped);
    return accepted;
}

} // namespace

class TestTransfers : public FtpClientWindowTest {
    Q_OBJECT

    // Connected, with the transfer mode chosen and the local pane freshly listed.
    std::unique_ptr<frmMain> connectedWindow(const PyftpdlibPeer& peer, const QString& mode = "Binary")
    {
        // The mode is chosen before the local pane is refreshed, and files written before the
        // window existed show up in it.
        auto window = FtpClientWindowTest::connectedWindow(peer);
        chooseMode(*window, mode);
        refreshLocal(*window);
        return window;
    }

    static void refreshLocal(frmMain& window) { trigger(window.mnuLocal, "Refresh"); }

private slots:
    void init()
    {
        beginFunction();
        // A stored extension list would change what Auto picks, so it is forgotten before each
        // test.
        forgetFtpSetting("Auto Mode Types");
    }

    void cleanup() { endFunction(); }

    void rules_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("type");
        // The extension matches regardless of letter case. Only the last extension counts, so
        // ".gz" decides, and a name without a dot is binary. A name that is only ".log" counts as
        // the "log" extension.
        QTest::newRow("capitals") << "/a/NOTES.TXT" << int(transferAscii);
        QTest::newRow("bin") << "/a/data.bin" << int(transferBinary);
        QTest::newRow("last extension counts") << "/a/page.html.gz" << int(transferBinary);
        QTest::newRow("no extension") << "/a/README" << int(transferBinary);
        QTest::newRow("dot file") << "/a/.log" << int(transferAscii);
    }

    void rules()
    {
        QFETCH(QString, path);
        QFETCH(int, type);
        const QStringList defaults = QString("txt;htm;html;php;cgi;asp;ini;inf;log").split(';');
        QCOMPARE(AutoTransferType(path, defaults), type);
        // With an empty list, every file is binary.
        QCOMPARE(AutoTransferType(path, {}), int(transferBinary));
    }

    void eventTexts()
    {
        // The third argument is the total and the fourth the part done, each divided by 1024 and
        // rounded down. 11263 gives 10K and 2047 gives 1; in the next line, 3000 gives 2K.
        QCOMPARE(TransferProgressText(engineSending, "a.bin", 10 * 1024 + 1023, 2047), QString("Uploading file 'a.bin' (1 of 10K)"));
        QCOMPARE(TransferProgressText(engineReceiving, "a.bin", 3000, 0), QString("Downloading file 'a.bin' (0 of 2K)"));
        QCOMPARE(TransferProgressText(engineBusy, "a.bin", 0, 0), QString("Processing file 'a.bin' (0 of 0K)"));
        // The line uses whichever name is given and prints the code in upper-case hex (0xab
        // becomes 0xAB). With code 1 the result is an empty string, although both names are given.
        QCOMPARE(FileSkippedLine("", "x", skippedLink), QString("x was skipped. Reason code: 0x80042022"));
        QCOMPARE(FileSkippedLine("y", "", 0xab), QString("y was skipped. Reason code: 0xAB"));
        QCOMPARE(FileSkippedLine("y", "x", 1), QString());

        const QDateTime when(QDate(2024, 5, 6), QTime(7, 8, 9));
        // "same" is 5 bytes at when. "A.txt" differs only in case, and the two "a.txt" items
        // differ only in date, the second being one second later.
        const QList<FtpFolderItem> items = {{"same", when, 5, entryFile, {}}, {"A.txt", when, 1, entryFile, {}},
                                            {"a.txt", when, 5, entryFile, {}}, {"a.txt", when.addSecs(1), 5, entryFile, {}}};
        // An item equal in name, size and date is no conflict, and neither is a name the list
        // lacks.
        QVERIFY(!FindUploadConflict(items, "same", 5, when));
        QVERIFY(!FindUploadConflict(items, "new", 5, when));
        // Letter case counts; the first differing item of the name is the conflict.
        QCOMPARE(FindUploadConflict(items, "a.txt", 5, when)->date, when.addSecs(1));
        // Size 6 against the item's 5 is a conflict, and the item returned carries the server's
        // size.
        QCOMPARE(FindUploadConflict(items, "same", 6, when)->size, qint64(5));
    }

    void uploadModes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("local");
        QTest::addColumn<QByteArray>("remote");
        // The text has mixed line ends. Anything sent as ASCII is stored with LF only, while
        // binary keeps every byte, including the NUL and 0xff.
        const QByteArray text("one\r\ntwo\nthree\r\n");
        const QByteArray unix("one\ntwo\nthree\n");
        const QByteArray binary("one\r\n\x00\xff\n", 8);
        QTest::newRow("binary keeps a text file") << "Binary" << "a.txt" << text << text;
        QTest::newRow("binary") << "Binary" << "b.bin" << binary << binary;
        // b.bin is sent in ASCII mode to show that an explicit ASCII choice ignores the extension.
        QTest::newRow("ascii") << "ASCII" << "b.bin" << text << unix;
        QTest::newRow("auto, TXT in capitals") << "Auto" << "NOTES.TXT" << text << unix;
        // In Auto, a .bin name goes as binary, so the CR LF pairs stay.
        QTest::newRow("auto, bin") << "Auto" << "data.bin" << text << text;
    }

    void uploadModes()
    {
        QFETCH(QString, mode);
        QFETCH(QString, name);
        QFETCH(QByteArray, local);
        QFETCH(QByteArray, remote);
        QVERIFY(writeWholeFile(localPath(name), local));
        auto peer = startPeer();
        QVERIFY_PEER(*peer);
        auto window = connectedWindow(*peer, mode);
        selectRows(window->lstLocalFileList, {name});
        window->cmdSend->click();
        QCOMPARE(readWholeFile(serverPath(name)), remote);
        // After an upload the window relists the remote folder, resets the progress bar and
        // disables Abort again.
        QCOMPARE(window->lblStatus->text(), QString("Listing of remote folder completed."));
        QVERIFY(rowOf(window->lstRemoteFileList, name) >= 0);
        QCOMPARE(window->prgStatus->value(), 0);
        QVERIFY(!window->cmdAbort->isEnabled());
    }

    // The automatic choice holds for the file it was made for: the download after it goes with
    // the type the user chose (binary at start-up, ASCII when chosen before "Auto").
    void autoChoiceStaysWithItsUpload_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("uploaded");
        QTest::addColumn<QByteArray>("remote");
        QTest::addColumn<QByteArray>("local");
        QByteArray binary = testFileBytes(36, 0, 1'000'000);
        // The first four bytes become CR LF CR LF. A download that went as ASCII would change
        // them, and the compare with the unchanged bytes would fail.
        binary.replace(0, 4, "\r\n\r\n");
        QTest::newRow("start-up: a text up, a binary file down") << "" << "lf.txt" << binary << binary;
        QTest::newRow("ASCII first: a binary file up, a text down") << "ASCII" << "data.bin" << QByteArray("a\r\nb\r\n")
                                                                     << QByteArray("a\nb\n");
    }

    void autoChoiceStaysWithItsUpload()
    {
        QFETCH(QString, before);
        QFETCH(QString, uploaded);
        QFETCH(QByteArray, remote);
        QFETCH(QByteArray, local);
        QVERIFY(writeWholeFile(localPath(uploaded), "one\ntwo\n"));
        QVERIFY(writeWholeFile(serverPath("fetched.dat"), remote));
        QVERIFY(writeWholeFile(serverPath("tree/inner.dat"), remote));
        auto peer = startPeer();
        QVERIFY_PEER(*peer);
        // Uses the base helper directly, because the rows must click their options in a set order
        // before the local refresh.
        auto window = FtpClientWindowTest::connectedWindow(*peer);
        if (!before.isEmpty())
            chooseMode(*window, before);
        chooseMode(*window, "Auto");
        refreshLocal(*window);
        selectRows(window->lstLocalFileList, {uploaded});
        window->cmdSend->click();
        QVERIFY(QFile::exists(serverPath(uploaded)));

        selectRows(window->lstRemoteFileList, {"fetched.dat", "tree"});
        ScriptedPrompts prompts;
        // The Yes answers the subfolder question that selecting "tree" raises.
        prompts.answer(Answer::Yes);
        window->cmdReceive->click();
        QCOMPARE(window->lblStatus->text(), QString("File download(s) complete."));
        QVERIFY(readWholeFile(localPath("fetched.dat")) == local);
        QVERIFY(readWholeFile(localPath("tree/inner.dat")) == local);
        // After the batch, TransferType is back at the type chosen by hand, not the one Auto
        // picked for the upload.
        QCOMPARE(window->xFtp.TransferType, before == "ASCII" ? int(transferAscii) : int(transferBinary));
    }

    void downloadModes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QByteArray>("remote");
        QTest::addColumn<QByteArray>("local");
        QTest::newRow("binary") << "Binary" << QByteArray("x\r\ny\n\x00", 6) << QByteArray("x\r\ny\n\x00", 6);
        QTest::newRow("ascii") << "ASCII" << QByteArray("x\r\ny\nz") << QByteArray("x\ny\nz");
    }

    void downloadModes()
    {
        QFETCH(QString, mode);
        QFETCH(QByteArray, remote);
        QFETCH(QByteArray, local);
        QVERIFY(writeWholeFile(serverPath("file.dat"), remote));
        auto peer = startPeer();
        QVERIFY_PEER(*peer);
        auto window = connectedWindow(*peer, mode);
        selectRows(window->lstRemoteFileList, {"file.dat"});
        window->cmdReceive->click();
        QCOMPARE(readWholeFile(localPath("file.dat")), local);
        QCOMPARE(window->lblStatus->text(), QString("File download(s) complete."));
        QVERIFY(rowOf(window->lstLocalFileList, "file.dat") >= 0);
    }

    void folderTrees_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("subfolders");
        // The No row sends only the folder's own files, top.txt and top.bin.
        QTest::newRow("binary, with subfolders") << "Binary" << true;
        QTest::newRow("binary, folder's own files") << "Binary" << false;
        QTest::newRow("auto, with subfolders") << "Auto" << true;
        QTest::newRow("ascii, with subfolders") << "ASCII" << true;
    }

    void folderTrees()
    {
        QFETCH(QString, mode);
        QFETCH(bool, subfolders);
        const QByteArray text("a\r\nb\r\n");
        const QByteArray binary("\x00\r\n\xff", 4);
        QVERIFY(writeWholeFile(localPath("tree/top.txt"), text));
        QVERIFY(writeWholeFile(localPath("tree/top.bin"), binary));
        QVERIFY(writeWholeFile(localPath("tree/sub/inner.TXT"), text));
        QVERIFY(writeWholeFile(localPath("tree/sub/deeper/last.bin"), binary));
        QVERIFY(QDir().mkpath(localPath("elsewhere")));
        QVERIFY(writeWholeFile(localPath("elsewhere/outside.txt"), "outside"));
        // A symbolic link to a folder is never followed.
        QVERIFY(QFile::link(localPath("elsewhere"), localPath("tree/sub/linked")));
        auto peer = startPeer();
        QVERIFY_PEER(*peer);
        auto window = connectedWindow(*peer, mode);
        selectRows(window->lstLocalFileList, {"tree"});
        {
            ScriptedPrompts prompts;
            prompts.answer(subfolders ? Answer::Yes : Answer::No);
            window->cmdSend->click();
            // The upload question names the local path ending in "/tree", while the download
            // question later names just 'tree'.
            QVERIFY(prompts.asked().front().text.endsWith("/tree' folder?"));
        }
        // What the server stores: its own line ends for what went as ASCII.
        const auto stored = [&](const QString& name, const QByteArray& bytes) {
            // ASCII applies to every file, while Auto applies it only to names ending in ".txt" in
            // any case, so top.txt and inner.TXT lose their CR while the .bin files keep every
            // byte.
            const bool ascii = mode == "ASCII" || (mode == "Auto" && name.endsWith(".txt", Qt::CaseInsensitive));
            return ascii ? QByteArray(bytes).replace("\r\n", "\n") : bytes;
        };
        // The expected server tree starts with the folder and its own files; the subfolder entries
        // are added only when the question was answered Yes.
        QMap<QString, QByteArray> expected = {{"tree", "<dir>"},
                                              {"tree/top.txt", stored("top.txt", text)},
                                              {"tree/top.bin", stored("top.bin", binary)}};
        if (subfolders) {
            expected["tree/sub"] = "<dir>";
            expected["tree/sub/inner.TXT"] = stored("inner.TXT", text);
            expected["tree/sub/deeper"] = "<dir>";
            expected["tree/sub/deeper/last.bin"] = stored("last.bin", binary);
        }
        // root_ is the folder the peer serves, so this is the server side as stored.
        QCOMPARE(treeOf(root_->path()), expected);
        // The remote pane is back where the upload started.
        QCOMPARE(window->currentRemoteFolder(), QString("/"));
        QVERIFY(rowOf(window->lstRemoteFileList, "tree") >= 0);

        // And back down into a fresh local folder, into an existing folder of the same name.
        QVERIFY(QDir().mkpath(localPath("back/tree")));
        trigger(window->mnuLocal, "Refresh");
        window->cboLocalPath->setEditText(localPath("back/"));
        emit window->cboLocalPath->lineEdit()->returnPressed();
        // Binary brings the stored bytes back unchanged, so the local copy equals the served tree
        // byte for byte.
        chooseMode(*window, "Binary");
        selectRows(window->lstRemoteFileList, {"tree"});
        {
            ScriptedPrompts prompts;
            prompts.answer(Answer::Yes);
            window->cmdReceive->click();
            QCOMPARE(prompts.asked().front().text,
                     QString("Do you want to receive any subfolders that are contained in the 'tree' folder?"));
        }
        // The two trees compare in full, folders included, so a missing subfolder or an extra file
        // fails here.
        QCOMPARE(treeOf(localPath("back")), treeOf(root_->path()));
    }

    // The selected folder counts as there when the server holds its name in any letter case;
    // the folders below it are entered where the server has them and made where it has not.
    void autoModeFolderNames()
    {
        QVERIFY(writeWholeFile(localPath("tree/a.txt"), "a"));
        QVERIFY(writeWholeFile(localPath("tree/blocked/b.txt"), "b"));
        QVERIFY(writeWholeFile(localPath("other/c.txt"), "c"));
        // Another name on this server: the subfolder is made beside it.
        QVERIFY(writeWholeFile(serverPath("tree/BLOCKED"), "file"));
        // "The same folder", but a file: the upload cannot go into it, and says why.
        QVERIFY(writeWholeFile(serverPath("OTHER"), "file"));
        auto peer = startPeer();
        QVERIFY_PEER(*peer);
        auto window = connectedWindow(*peer, "Auto");
        // Each folder is uploaded in its own click, with its own scripted Yes.
        for (const char* folder : {"tree", "other"}) {
            selectRows(window->lstLocalFileList, {folder});
            ScriptedPrompts prompts;
            prompts.answer(Answer::Yes);
            window->cmdSend->click();
        }
        // tree/BLOCKED stays a file, and tree/blocked is made beside it. The file OTHER keeps
        // anything of other/ from arriving, and c.txt is nowhere.
        const QMap<QString, QByteArray> expected = {{"OTHER", "file"},     {"tree", "<dir>"},       {"tree/BLOCKED", "file"},
                                                    {"tree/a.txt", "a"},   {"tree/blocked", "<dir>"}, {"tree/blocked/b.txt", "b"}};
        QCOMPARE(treeOf(root_->path()), expected);
        QCOMPARE(window->currentRemoteFolder(), QString("/"));
        const QStringList log = logLines(window->lstConnectionInfo);
        // The server's 550 reply for the blocked upload reaches the log.
        QVERIFY(std::any_of(log.cbegin(), log.cend(), [](const QString& line) {
            return line.startsWith("Error while uploading file(s). Description: 550 ");
        }));
        // Even after the error, the last status is the remote relisting.
        QCOMPARE(window->lblStatus->text(), QString("Listing of remote folder completed."));
    }

    void fileExistsAnswers_data()
    {
        QTest::addColumn<qint32>("answer");
        QTest::addColumn<bool>("applyToAll");
        QTest::addColumn<int>("questions");
        QTest::addColumn<QByteArray>("remoteA");
        QTest::addColumn<QByteArray>("remoteB");
        QTest::addColumn<bool>("newSent");
        // Each row gives one answer, whether it applies to all, the questions expected, the final
        // bytes of a.txt and b.txt, and whether c.txt was sent.
        QTest::newRow("overwrite") << qint32(frmExist::Overwrite) << false << 2 << QByteArray("a-local") << QByteArray("b-local") << true;
        // Resume appends the local bytes past the server's length. "a-r" is 3 bytes, so "ocal"
        // from "a-local" follows it, giving "a-rocal".
        QTest::newRow("resume") << qint32(frmExist::Resume) << false << 2 << QByteArray("a-rocal") << QByteArray("b-rocal") << true;
        QTest::newRow("skip") << qint32(frmExist::Skip) << false << 2 << QByteArray("a-r") << QByteArray("b-r") << true;
        // Cancel stops at the first question, so neither server file changes and c.txt is never
        // sent.
        QTest::newRow("cancel") << qint32(frmExist::Cancel) << false << 1 << QByteArray("a-r") << QByteArray("b-r") << false;
        // With Apply To All, one answer covers both files, so only one question is shown.
        QTest::newRow("overwrite to all") << qint32(frmExist::Overwrite) << true << 1 << QByteArray("a-local") << QByteArray("b-local") << true;
        QTest::newRow("skip to all") << qint32(frmExist::Skip) << true << 1 << QByteArray("a-r") << QByteArray("b-r") << true;
    }

    void fileExistsAnswers()
    {
        QFETCH(qint32, answer);
        QFETCH(bool, applyToAll);
        QFETCH(int, questions);
        QFETCH(QByteArray, remoteA);
        QFETCH(QByteArray, remoteB);
        QFETCH(bool, newSent);
        QVERIFY(writeWholeFile(localPath("a.txt"), "a-local"));
        QVERIFY(writeWholeFile(localPath("b.txt"), "b-local"));
        QVERIFY(writeWholeFile(localPath("c.txt"), "new"));
        QVERIFY(writeWholeFile(serverPath("a.txt"), "a-r"));
        QVERIFY(writeWholeFile(serverPath("b.txt"), "b-r"));
        // Another letter case is another file: no question for it.
        QVERIFY(writeWholeFile(serverPath("C.TXT"), "other"));
        auto peer = startPeer();
        QVERIFY_PEER(*peer);
        auto window = connectedWindow(*peer, "Binary");
        selectRows(window->lstLocalFileList, {"a.txt", "b.txt", "c.txt"});
        QList<ExistAnswers::Reply> replies;
        // One scripted reply for each question expected; ExistAnswers is made before the click
        // that shows them.
        for (int i = 0; i < questions; ++i)
            replies.append({answer, applyToAll});
        ExistAnswers answers(replies);
        window->cmdSend->click();
        QCOMPARE(answers.shown.size(), questions);
        // 7 is the length of "a-local" and 3 the length of "a-r".
        QVERIFY(answers.shown.front().first.startsWith("Source File Size: 7 Last Modified: "));
        QVERIFY(answers.shown.front().second.startsWith("Destination File Size: 3 Last Modified: "));
        QCOMPARE(readWholeFile(serverPath("a.txt")), remoteA);
        QCOMPARE(readWholeFile(serverPath("b.txt")), remoteB);
        QCOMPARE(QFile::exists(serverPath("c.txt")), newSent);
        QCOMPARE(readWholeFile(serverPath("C.TXT")), QByteArray("other"));
        // checkAll ends equal to the Apply To All box of the last answer.
        QCOMPARE(window->checkAll, applyToAll);
        const QStringList log = logLines(window->lstConnectionInfo);
        if (answer == frmExist::Skip)
            QVERIFY(log.contains("Skiped sending file: a.txt") && log.contains("Skiped sending file: b.txt"));
        // The abort line appears only for Cancel.
        QCOMPARE(log.contains("Upload successfully aborted."), answer == frmExist::Cancel);
    }

    // The server's size of a text counts its own line ends, so a text never resumes from it:
    // "Resume" sends it whole, and says why.
    void textResumeSendsTheWholeText_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("name");
        QTest::newRow("auto, txt") << "Auto" << "lines.txt";
        QTest::newRow("ascii") << "ASCII" << "lines.dat";
    }

    void textResumeSendsTheWholeText()
    {
        QFETCH(QString, mode);
        QFETCH(QString, name);
        QByteArray text;
        // 400 lines of "line NNN\n", 9 bytes each, 3600 bytes in all.
        for (int line = 1; line <= 400; ++line)
            text += "line " + QByteArray::number(line).rightJustified(3, '0') + '\n';
        QVERIFY(writeWholeFile(localPath(name), text));
        QVERIFY(writeWholeFile(serverPath(name), QByteArray(text).replace('\n', "\r\n").left(400)));
        auto peer = startPeer();
        QVERIFY_PEER(*peer);
        auto window = connectedWindow(*peer, mode);
        selectRows(window->lstLocalFileList, {name});
        ExistAnswers answers({ExistAnswers::Reply{frmExist::Resume}});
        window->cmdSend->click();
        QCOMPARE(answers.shown.size(), 1);
        // The server copy ends equal to the LF-only local text, which holds only if it was sent
        // from the start.
        QVERIFY(readWholeFile(serverPath(name)) == text);
        QVERIFY(logLines(window->lstConnectionInfo)
                    .contains(name + " is sent from its start: a transfer in ASCII cannot be resumed."));
    }

    void fileExistsWindow()
    {
        auto window = loadedWindow();
        frmExist* question = window->existDialog();
        QCOMPARE(question->windowTitle(), QString("File Exists!"));
        // exec() blocks, so the close is queued to run once its loop starts. Closing without a
        // button leaves eResumeFile at Cancel.
        QTimer::singleShot(0, question, [question] { question->close(); });
        question->chkAll->setChecked(true);
        question->exec();
        // The box was ticked before exec, and checkAll follows it even though the window was
        // closed.
        QCOMPARE(question->eResumeFile, qint32(frmExist::Cancel));
        QVERIFY(window->checkAll);
        QVERIFY(!ReadFtpSetting("EXIST WIDTH").isEmpty());
        // The stored width is the frame width times 15.
        QCOMPARE(ReadFtpSetting("EXIST WIDTH").toInt(), question->frameGeometry().width() * 15);
        forgetFtpSetting("EXIST TOP");
        // EXIST TOP was forgotten just before, so its value must come from Form_Unload, after
        // which no frmExist child remains.
        window->Form_Unload();
        QVERIFY(!window->findChild<frmExist*>());
        QVERIFY(!ReadFtpSetting("EXIST TOP").isEmpty());
    }

    void inputAndPermissionWindows()
    {
        // A person answers the input window itself here.
        unexpectedPrompts_.reset();
        // Resetting unexpectedPrompts_ above lets the real frmInputDlg open here.
        auto window = loadedWindow();
        // Queued to run once the dialog's loop has started. It checks the caption, prompt and
        // default, then types text with spaces and clicks OK.
        QTimer::singleShot(0, window.get(), [&] {
            auto* input = window->findChild<frmInputDlg*>();
            QVERIFY(input && input->isVisible());
            QCOMPARE(input->windowTitle(), QString("Caption"));
            QCOMPARE(input->lblDescription->text(), QString("Prompt"));
            QCOMPARE(input->txtInput->text(), QString("default"));
            input->txtInput->setText(" typed ");
            input->cmdOK->click();
        });
        // The typed text comes back as typed, spaces kept.
        QCOMPARE(InputDialog("Prompt", "Caption", "default", window.get()), QString(" typed "));
        QTimer::singleShot(0, window.get(), [&] { window->findChild<frmInputDlg*>()->cmdCancel->click(); });
        // Cancel yields an empty string even when a default was given.
        QCOMPARE(InputDialog("Prompt", "Caption", "x", window.get()), QString());
        QTimer::singleShot(0, window.get(), [&] { window->findChild<frmInputDlg*>()->cmdOK->click(); });
        // OK on empty text also yields an empty string.
        QCOMPARE(InputDialog("Prompt", "Caption", "", window.get()), QString());

        frmRemoteChangeMode* mode = window->remoteChangeMode();
        // With no box checked, the value reads 0.
        QCOMPARE(mode->txtNumericValue->text(), QString("0"));
        for (const auto& row : mode->chkPermission)
            for (QCheckBox* box : row)
                box->setChecked(true);
        // All nine boxes checked give 777.
        QCOMPARE(mode->txtNumericValue->text(), QString("777"));
        mode->chkPermission[0][0]->setChecked(false);
        // Unchecking chkPermission[0][0] takes 4 from the first digit, giving 377; checking it
        // again restores 777.
        QCOMPARE(mode->txtNumericValue->text(), QString("377"));
        mode->chkPermission[0][0]->setChecked(true);
        QCOMPARE(mode->txtNumericValue->text(), QString("777"));
        QTimer::singleShot(0, mode, [mode] { mode->cmdOK->click(); });
        mode->exec();
        // OK leaves chmodResult at 1 and Cancel at 0.
        QCOMPARE(mode->chmodResult, 1);
        QTimer::singleShot(0, mode, [mode] { mode->cmdCancel->click(); });
        mode->exec();
        QCOMPARE(mode->chmodResult, 0);
        window->Form_Unload();
        QVERIFY(!window->findChild<frmInputDlg*>());
        QVERIFY(!ReadFtpSetting("REMOTE CHANGE MODE WIDTH").isEmpty());
    }

    void abortInTheMiddle_data()
    {
        QTest::addColumn<bool>("upload");
        QTest::newRow("download") << false;
        QTest::newRow("upload") << true;
    }

    void abortInTheMiddle()
    {
        QFETCH(bool, upload);
        // A 2 MiB file with the peer throttled to 256 KiB per second takes about eight seconds,
        // long enough for the poll to act while the transfer runs.
        makeTestFile(upload ? localPath("big.bin") : serverPath("big.bin"), 2 * 1024 * 1024, 7);
        auto peer = startPeer({.throttleBytesPerSecond = 256 * 1024});
        QVERIFY_PEER(*peer);
        auto window = connectedWindow(*peer, "Binary");
        selectRows(upload ? window->lstLocalFileList : window->lstRemoteFileList, {"big.bin"});
        ScriptedPrompts prompts;
        prompts.answer(Answer::Ok);
        bool abortSeen = false;
        QTimer poll;
        // The poll runs inside the event loop the transfer's click spins. It acts only once, when
        // the status first shows the transfer under way.
        connect(&poll, &QTimer::timeout, window.get(), [&] {
            if (!abortSeen && window->lblStatus->text().startsWith(upload ? "Uploading file '" : "Downloading file '")) {
                abortSeen = true;
                // Another command while the transfer runs starts nothing, and leaves the lists
                // as they are.
                const int remoteRows = window->lstRemoteFileList->rowCount();
                // Each command is tried while the transfer runs and must only report that another
                // operation is running.
                for (const char* command : {"Download File(s)", "Refresh", "Go Up a Directory Level"}) {
                    // The status is cleared before each command, so the text checked is that
                    // command's answer.
                    window->lblStatus->clear();
                    trigger(window->mnuRemote, command);
                    QCOMPARE(window->lblStatus->text(), QString("Another operation is running."));
                }
                // The remote list keeps its rows, so neither Refresh nor Go Up relisted it.
                QCOMPARE(window->lstRemoteFileList->rowCount(), remoteRows);
                // Abort is clicked from inside the poll, during the transfer.
                window->cmdAbort->click();
            }
        });
        // Every 20 ms; the poll is started before the click, because the click returns only when
        // the batch is over.
        poll.start(20);
        (upload ? window->cmdSend : window->cmdReceive)->click();
        poll.stop();
        QVERIFY2(abortSeen, qPrintable(logLines(window->lstConnectionInfo).join('\n')));
        // The scripted Ok answers the message that follows the abort.
        QCOMPARE(prompts.asked().front().text, QString("Operation Aported Succesfully"));
        const QStringList log = logLines(window->lstConnectionInfo);
        QVERIFY(log.contains(upload ? "Upload successfully aborted." : "Download successfully aborted."));
        // The refresh the abort asked for comes once the batch is over, not during it.
        QVERIFY(waitUntil([&] { return !window->tmrRefresh.isActive(); }));
        QVERIFY(!logLines(window->lstConnectionInfo).join('\n').contains("Error while listing"));
        // The engine is idle again once the aborted batch and its refresh are over.
        QCOMPARE(window->xFtp.EngineState(), int(engineIdle));

        // The engine goes on working.
        QVERIFY(writeWholeFile(localPath("small.txt"), "small"));
        // A fresh refresh is needed to list small.txt, which was written after the last listing.
        refreshLocal(*window);
        selectRows(window->lstLocalFileList, {"small.txt"});
        window->cmdSend->click();
        QVERIFY(waitUntil([&] { return readWholeFile(serverPath("small.txt")) == "small"; }));
    }

    void dragAndDrop()
    {
        QVERIFY(writeWholeFile(serverPath("remote.txt"), "remote"));
        QVERIFY(writeWholeFile(localPath("local.txt"), "local"));
        auto peer = startPeer();
        QVERIFY_PEER(*peer);
        auto window = connectedWindow(*peer, "Binary");
        selectRows(window->lstRemoteFileList, {"remote.txt"});
        selectRows(window->lstLocalFileList, {"local.txt"});

        // Foreign text, a list's own rows and a drop from another program are refused.
        QMimeData foreign;
        // Plain text naming a server file must not start a download.
        foreign.setText("remote.txt");
        QVERIFY(!drop(window->lstLocalFileList, &foreign));
        // The test owns what dragData returns; here it is the local list's own rows, dropped back
        // on that list.
        std::unique_ptr<QMimeData> own(window->lstLocalFileList->dragData());
        QVERIFY(!drop(window->lstLocalFileList, own.get()));
        QMimeData forged;
        forged.setText("x");
        // The rows format with made-up bytes, not from the other list, is refused as well.
        forged.setData(FileListModel::rowsFormat, "0123");
        QVERIFY(!drop(window->lstLocalFileList, &forged));
        // The short wait gives any wrongly queued transfer time to start before the file is
        // checked absent.
        QTest::qWait(50);
        QVERIFY(!QFile::exists(localPath("remote.txt")));

        std::unique_ptr<QMimeData> remoteRows(window->lstRemoteFileList->dragData());
        // A drag of remote rows also carries their names as text.
        QCOMPARE(remoteRows->text(), QString("remote.txt"));
        // Dropped on the local list, the remote rows are accepted and download remote.txt.
        QVERIFY(drop(window->lstLocalFileList, remoteRows.get()));
        QVERIFY(waitUntil([&] { return readWholeFile(localPath("remote.txt")) == "remote"; }));

        selectRows(window->lstLocalFileList, {"local.txt"});
        std::unique_ptr<QMimeData> localRows(window->lstLocalFileList->dragData());
        QVERIFY(drop(window->lstRemoteFileList, localRows.get()));
        QVERIFY(waitUntil([&] { return readWholeFile(serverPath("local.txt")) == "local"; }));
    }

    void remoteNamesStayInTheLocalFolder()
    {
        QVERIFY(writeWholeFile(serverPath("fine.txt"), "fine"));
        // With MLSD off, the listing comes through LIST lines with a file name and a folder name
        // that both climb out of the folder.
        auto peer = startPeer({.noMlsd = true,
                               .listingLines = {"-rw-r--r--   1 owner group 5 Jan 01  2020 ../escape.txt",
                                                "drwxr-xr-x   2 owner group 0 Jan 01  2020 ../up"}});
        QVERIFY_PEER(*peer);
        auto window = connectedWindow(*peer, "Binary");
        // Both hostile names are selected together with fine.txt; each is skipped and logged, and
        // fine.txt still arrives.
        selectRows(window->lstRemoteFileList, {"../escape.txt", "../up", "fine.txt"});
        window->cmdReceive->click();
        const QStringList log = logLines(window->lstConnectionInfo);
        QVERIFY(log.contains("Skipped '../escape.txt': the name cannot be a file name in the local folder."));
        QVERIFY(log.contains("Skipped '../up': the name cannot be a file name in the local folder."));
        QCOMPARE(readWholeFile(localPath("fine.txt")), QByteArray("fine"));
        // home_->root() is where the test expects a "../" name to land if it were not skipped.
        QVERIFY(!QFile::exists(home_->root() + "/escape.txt"));
        QVERIFY(!QFile::exists(home_->root() + "/up"));
    }

    void doubleClicks()
    {
        QVERIFY(writeWholeFile(serverPath("remote.txt"), "remote"));
        QVERIFY(writeWholeFile(localPath("local.txt"), "local"));
        auto peer = startPeer();
        QVERIFY_PEER(*peer);
        auto window = connectedWindow(*peer, "Binary");
        selectRows(window->lstRemoteFileList, {"remote.txt"});
        // A double click on a remote row downloads it with no question asked.
        emit window->lstRemoteFileList->DblClick();
        QCOMPARE(readWholeFile(localPath("remote.txt")), QByteArray("remote"));

        refreshLocal(*window);
        selectRows(window->lstLocalFileList, {"local.txt"});
        ScriptedPrompts prompts;
        // A local double click asks before uploading: the first answer, No, leaves the status
        // saying nothing was uploaded, and the second, Yes, sends the file.
        prompts.answer(Answer::No);
        prompts.answer(Answer::Yes);
        emit window->lstLocalFileList->DblClick();
        QCOMPARE(window->lblStatus->text(), QString("File(s) not uploaded to FTP server."));
        emit window->lstLocalFileList->DblClick();
        // front() is the first question; both double clicks ask in the same words.
        QCOMPARE(prompts.asked().front().text, QString("Upload file 'local.txt'?"));
        QCOMPARE(readWholeFile(serverPath("local.txt")), QByteArray("local"));
    }
};

QUENMAR_TEST_MAIN(TestTransfers)
#include "tst_transfers.moc"
