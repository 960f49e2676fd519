/*
 * Drives the FTP client's main window through the window-test fixture: its start-up layout and
 * stored settings, the four ways it unloads, tray and menu commands, skin order, the folder boxes,
 * and the status line and connection log. Several tests start the built program as a separate
 * process with QProcess, script its dialogs through an answers file, and end it with SIGTERM,
 * sometimes in the middle of a throttled transfer. The process must exit normally with code 0.
 * Other tests call Form_Unload from a timer or a queued call while a synchronisation, a listing, a
 * tree delete or an input prompt is running. They then check that the window unloads exactly once,
 * the engine ends not connected and the tray icon is removed. init and cleanup bracket every test
 * with beginFunction and endFunction, and forget the settings that start-up reads.
 */
#include "ftpclient/connectionlog.h"
#include "ftpclient/frminputdlg.h"
#include "ftpclient/ftpglobals.h"
#include "ftpclient/ftpskinning.h"
#include "platform/ui/dialoganswers.h"
#include "platform/ui/moviepanel.h"
#include "platform/ui/scriptedprompts.h"
#include "platform/ui/skin.h"
#include "shared/skinning.h"
#include "shared/tray.h"
#include "shared/utilities.h"
#include "tests/ftpclient/ftpclientwindowtest.h"
#include "tests/peers/testfiles.h"
#include "tests/support/signalwatch.h"
#include "tests/support/testenvironment.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QtTest>

#include <csignal>

using platform::ui::Answer;
using platform::ui::MoviePanel;
using platform::ui::ScriptedPrompts;

namespace {

QString logFile()
{
    // Converts the path LogFilePath returns to a QString through its standard string form.
    return QString::fromStdString(LogFilePath().string());
}

// Records each element applied, in order.
class RecordingSkin : public platform::ui::Skin {
public:
    QStringList applied;
    // Records "objectName=element" for each call and always returns true, so the walk never stops
    // early.
    bool applySkin(QWidget* target, const QString& element) override
    {
        applied << target->objectName() + '=' + element;
        return true;
    }
};

} // namespace

class TestMainWindow : public FtpClientWindowTest {
    Q_OBJECT

private slots:
    void init()
    {
        beginFunction();
        // Start-up reads these settings, and startUp's checks assume their defaults: English.ini,
        // the default auto-mode types, and the old log deleted.
        for (const char* name : {"Auto Mode Types", "Language", "DELETE LOG ON STARTUP", "LOG FILE NAME"})
            forgetFtpSetting(name);
    }

    void cleanup() { endFunction(); }

    void startUp()
    {
        QVERIFY(writeWholeFile(home_->folder() + "notes.txt", "12345"));
        QVERIFY(QDir().mkdir(home_->folder() + "Docs"));
        // An old log written before loading makes its deletion at start-up observable.
        QVERIFY(writeWholeFile(logFile(), "old log"));

        auto window = loadedWindow();
        QCOMPARE(window->windowTitle(), QString("Brisquel"));
        QCOMPARE(QCoreApplication::applicationName(), QString("Brisquel"));
        QCOMPARE(window->Flash->geometry(), QRect(0, -22, 630, 590));
        // The movie panel is 590 high and placed at y = -22, so its bottom edge meets the central
        // widget's 568-pixel height (590 - 22).
        QCOMPARE(window->centralWidget()->size(), QSize(630, 568));
        QCOMPARE(window->frameQuickConnect->geometry(), QRect(20, 170, 580, 92));
        QCOMPARE(window->FrameMainLists->geometry(), QRect(20, 265, 580, 170));
        QCOMPARE(window->frameLog->geometry(), QRect(20, 435, 580, 80));
        // The custom command frame shares the log frame's rectangle and starts hidden, so only one
        // of the two shows in that place.
        QCOMPARE(window->frameCustomCommand->geometry(), QRect(20, 435, 580, 80));
        QVERIFY(!window->frameQuickConnect->isHidden());
        QVERIFY(!window->FrameMainLists->isHidden());
        QVERIFY(!window->frameLog->isHidden());
        QVERIFY(window->frameCustomCommand->isHidden());
        QCOMPARE(window->Flash->GetVariable(MoviePanel::programVariable), QString("FTP"));
        QCOMPARE(window->Flash->GetVariable("_root.Progress_mc._xscale"), QString("0"));
        QCOMPARE(window->prgStatus->value(), 0);
        QCOMPARE(platform::ui::Skin::appliedElement(window.get()), QString("Main"));
        QCOMPARE(platform::ui::Skin::appliedElement(window->FrameMainLists), QString("Frame"));
        QCOMPARE(platform::ui::Skin::appliedElement(window->cmdQConnect), QString("Button"));
        // The tray icon is added exactly once at load; nothing else has touched the tray yet.
        QCOMPARE(trayLog_.calls, QStringList({"add"}));
        QCOMPARE(trayLog_.last.toolTip, Tray::tipField("Brisquel"));

        // Start-up housekeeping deleted the old log (the default).
        QVERIFY(!QFileInfo::exists(logFile()));
        QCOMPARE(FtpLanguageFile, QString("English.ini"));
        QCOMPARE(AutoTypes, QString("txt;htm;html;php;cgi;asp;ini;inf;log").split(';'));
        QVERIFY(window->optAuto->isChecked());
        QVERIFY(window->autoMode());

        // The home folder, listed with its real names; the folder roots in the box.
        QCOMPARE(window->currentLocalFolder(), home_->folder());
        // Item 0 of the local box is the root "/"; the home folder is the current text.
        QCOMPARE(window->cboLocalPath->itemText(0), QString("/"));
        QCOMPARE(window->cboLocalPath->currentText(), home_->folder());
        QCOMPARE(rowTexts(window->lstLocalFileList), QStringList({"Docs", "notes.txt"}));

        // Not connected: the connect commands only.
        QVERIFY(window->cmdConnect->isEnabled());
        QVERIFY(window->cmdQConnect->isEnabled());
        QVERIFY(window->mnuConnect->isEnabled());
        QVERIFY(!window->cmdDisconnect->isEnabled());
        QVERIFY(!window->mnuDisconnect->isEnabled());
        QVERIFY(!window->mnuRemote->isEnabled());
        QVERIFY(!window->cmdUpFtp->isEnabled());
        QVERIFY(!window->cboRemotePath->isEnabled());
        QVERIFY(!window->optBinary->isEnabled());
        QVERIFY(!window->cmdSend->isEnabled());
        QVERIFY(!window->cmdReceive->isEnabled());
        QVERIFY(!window->cmdAbort->isEnabled());
        QVERIFY(window->mnuLocalCreateFolder->isEnabled());
        QVERIFY(!window->mnuErase->isEnabled());
    }

    void startUpReadsStoredValues()
    {
        // Stored values replace each default, and "False" leaves the old log in place.
        storeFtpSetting("Auto Mode Types", "txt;md");
        storeFtpSetting("Language", "Deutsch.ini");
        storeFtpSetting("DELETE LOG ON STARTUP", "False");
        QVERIFY(writeWholeFile(logFile(), "kept"));
        auto window = loadedWindow();
        QCOMPARE(AutoTypes, QStringList({"txt", "md"}));
        QCOMPARE(FtpLanguageFile, QString("Deutsch.ini"));
        QCOMPARE(readWholeFile(logFile()), QByteArray("kept"));
    }

    void everyRoadEndsInOrder_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("window closed") << "close";
        QTest::newRow("File Exit") << "exit";
        QTest::newRow("tray Exit") << "tray";
        QTest::newRow("movie close") << "movie";
    }

    void everyRoadEndsInOrder()
    {
        QFETCH(QString, road);
        auto window = loadedWindow();
        window->show();
        QSignalSpy unloaded(window.get(), &frmMain::Unloaded);
        if (road == "close")
            window->close();
        else if (road == "exit")
            window->mnuExit->trigger();
        else if (road == "tray")
            window->mnuPopupExit->trigger();
        else
            window->Flash_FSCommand("IDC_FS_close", "");
        // Every road leads to the same end state: unloaded, hidden, local paths released, and the
        // tray icon removed after being added.
        QVERIFY(window->isUnloaded());
        QVERIFY(!window->isVisible());
        QVERIFY(!window->m_xLocalPaths);
        QCOMPARE(trayLog_.calls, QStringList({"add", "remove"}));
        QCOMPARE(unloaded.size(), 1);
        // A second road finds the work done.
        window->Form_Unload();
        QCOMPARE(unloaded.size(), 1);
        QCOMPARE(trayLog_.calls.size(), 2);
    }

    // The program itself: started offscreen from the program folder, ended by a logout or kill
    // (SIGTERM) the way its Exit command ends it.
    void programStartsAndEndsOnTermination()
    {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the program run without a display.
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(environment);
        program.start(GetAppFilePath("Ostrevy"), {});
        QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
        // SIGTERM is sent only once the program is seen catching it. Otherwise the default action
        // would kill the process, and the exit would not be a normal one.
        QVERIFY(waitUntilCatching(program.processId(), SIGTERM, 30000));
        QCOMPARE(program.state(), QProcess::Running);
        // On Unix QProcess::terminate sends SIGTERM. A normal exit with code 0 shows the handler
        // ran the program's orderly ending.
        program.terminate();
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    // Ended by a logout or a kill in the middle of a transfer: the transfer stops without a
    // question, and the program ends in order within a few seconds; an unfinished download
    // leaves nothing behind.
    void programEndsInTheMiddleOfATransfer_data()
    {
        QTest::addColumn<bool>("upload");
        QTest::newRow("download") << false;
        QTest::newRow("upload") << true;
    }

    void programEndsInTheMiddleOfATransfer()
    {
        QFETCH(bool, upload);
        // 16 MiB at a throttle of 256 KiB per second takes about 64 seconds. The transfer is
        // therefore still running when termination comes, just after the first 256 KiB.
        const qint64 size = 16 * 1024 * 1024;
        const QString source = upload ? localPath("big.bin") : serverPath("big.bin");
        QVERIFY(makeTestFile(source, size, 36));
        auto peer = startPeer({.throttleBytesPerSecond = 256 * 1024});
        QVERIFY_PEER(*peer);
        QTemporaryDir dir;
        const QString answers = dir.filePath("answers.txt");
        // DialogAnswers plays these steps into the program's window in order: fill in the
        // quick-connect fields, connect, select big.bin on the source side, then press the
        // transfer button.
        const QStringList steps = {"type txtQaddress 127.0.0.1",
                                   "type txtQport " + QString::number(peer->port()),
                                   "type txtQuser " + testUser,
                                   "type txtQpassword " + testPassword,
                                   "press Q Connect",
                                   upload ? "select lstLocalFileList big.bin" : "select lstRemoteFileList big.bin",
                                   upload ? "press Upload" : "press Download"};
        QVERIFY(writeWholeFile(answers, steps.join('\n').toUtf8()));
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(platform::ui::DialogAnswers::FileVariable, answers);
        program.setProcessEnvironment(environment);
        program.start(GetAppFilePath("Ostrevy"), {});
        QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
        // If a check fails and returns early, the guard kills the child, so no program outlives
        // the test.
        const auto end = qScopeGuard([&] {
            program.kill();
            program.waitForFinished(10000);
        });
        // The bytes flow: into the server's file, or into the download's file in the home folder.
        const auto bytesMoved = [&] {
            if (upload)
                return QFileInfo(serverPath("big.bin")).size();
            qint64 most = 0;
            for (const QFileInfo& file : QDir(home_->home()).entryInfoList(QDir::Files | QDir::Hidden))
                most = std::max(most, file.size());
            return most;
        };
        // More than 256 KiB moved means the transfer is under way. On a timeout, the program's
        // stderr becomes the failure message.
        QVERIFY2(waitUntil([&] { return bytesMoved() > 256 * 1024; }, 60000),
                 qPrintable(QString::fromUtf8(program.readAllStandardError())));
        QCOMPARE(program.state(), QProcess::Running);

        program.terminate();
        QVERIFY(program.waitForFinished(10000));
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0, qPrintable(errors));
        // No question was shown on the way, and the sanitizers had nothing to say.
        for (const char* report : {"no answer", "Sanitizer", "runtime error"})
            QVERIFY2(!errors.contains(report), qPrintable(errors));
        // The source keeps its full 16 MiB, so a terminated transfer never truncates what it reads
        // from.
        QCOMPARE(QFileInfo(source).size(), size);
        if (!upload)
            QCOMPARE(QDir(home_->home()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // A termination while a long operation runs: the operation is stopped without a question,
    // and once it has unwound the program ends in order; nothing of it runs after the shutdown.
    void endingDuringAnOperation_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("state");   // the engine's, when the termination comes
        QTest::newRow("synchronisation from the server") << "sync down" << int(platform::ftpengine::engineReceiving);
        QTest::newRow("synchronisation to the server") << "sync up" << int(platform::ftpengine::engineSending);
        QTest::newRow("big listing") << "listing" << int(platform::ftpengine::engineReceivingList);
        QTest::newRow("tree delete") << "delete" << int(platform::ftpengine::engineReceivingList);
    }

    void endingDuringAnOperation()
    {
        QFETCH(QString, operation);
        QFETCH(int, state);
        // The big file sits on the side each synchronisation reads from. The 8000 long-named files
        // in "many" make listing and deleting that folder slow enough to catch the engine in the
        // wanted state.
        QVERIFY(makeTestFile((operation == "sync up" ? localPath("big.bin") : serverPath("big.bin")), 16 * 1024 * 1024, 36));
        QVERIFY(QDir().mkdir(serverPath("many")));
        for (int i = 0; i < 8000; ++i)
            QVERIFY(writeWholeFile(serverPath("many/a file with a long name to list, number %1.txt").arg(i), "x"));
        auto peer = startPeer({.throttleBytesPerSecond = 64 * 1024});
        QVERIFY_PEER(*peer);
        auto window = connectedWindow(*peer);
        QSignalSpy unloaded(window.get(), &frmMain::Unloaded);
        bool terminated = false;
        QTimer termination;
        // The timer checks every 10 ms and unloads the window once the engine reports the data
        // row's state. The flag keeps this to a single Form_Unload even though the timer keeps
        // firing.
        connect(&termination, &QTimer::timeout, window.get(), [&] {
            if (!terminated && window->xFtp.EngineState() == state) {
                terminated = true;
                window->Form_Unload();
            }
        });
        termination.start(10);
        // Scripted prompts exist before the command runs, so the tree delete's confirmation can be
        // answered Yes.
        ScriptedPrompts prompts;
        if (operation == "sync down") {
            trigger(window->mnuRemote, "Synchronize Directory");
        } else if (operation == "sync up") {
            trigger(window->mnuLocal, "Synchronize Directory");
        } else if (operation == "listing") {
            window->cboRemotePath->setEditText("/many");
            emit window->cboRemotePath->lineEdit()->returnPressed();
        } else {
            selectRows(window->lstRemoteFileList, {"many"});
            prompts.answer(Answer::Yes);
            trigger(window->mnuRemote, "Delete");
        }
        // The flag is already set when the command call returns, so the unload came while the
        // operation was still running inside that call.
        QVERIFY(terminated);
        QVERIFY(waitUntil([&] { return window->isUnloaded(); }, 5000));
        QCOMPARE(unloaded.size(), 1);
        QVERIFY(!window->m_xLocalPaths);
        // Once unwound, the engine is back to not connected and the tray's last call is the icon's
        // removal.
        QCOMPARE(window->xFtp.EngineState(), int(platform::ftpengine::engineNotConnected));
        QCOMPARE(trayLog_.calls.last(), QString("remove"));
        // Nothing asked the engine for more once the ending had begun.
        const QString log = logLines(window->lstConnectionInfo).join('\n');
        QVERIFY2(!log.contains("The program is ending."), qPrintable(log));
        // QDir::count includes "." and "..", so more than two entries means the delete stopped
        // before emptying the folder.
        QVERIFY(QDir(serverPath("many")).count() > 2);
        // Only sync up leaves big.bin in the home folder, because it is that run's source. Every
        // other run leaves no partial download there.
        QCOMPARE(QDir(home_->home()).entryList(QDir::Files | QDir::Hidden),
                 operation == "sync up" ? QStringList({"big.bin"}) : QStringList());
    }

    // Ended while a prompt of the window waits for a name: the prompt goes with the window, and
    // the command ends as when nothing was typed.
    void endingWhileAPromptWaits()
    {
        // The prompt shows as the window it is.
        unexpectedPrompts_.reset();
        auto window = loadedWindow();
        std::optional<ScriptedPrompts> afterwards;
        // The queued call runs inside the prompt's own event loop while it is showing, then
        // unloads the window under it.
        QTimer::singleShot(0, window.get(), [&] {
            auto* prompt = window->findChild<frmInputDlg*>();
            QVERIFY(prompt && prompt->isVisible());
            window->Form_Unload();
            // Prompts created after the unload catch the message the command shows next, once the
            // input dialog is gone with nothing typed.
            afterwards.emplace();
            afterwards->answer(Answer::Ok);
        });
        // The call returns only after the prompt has closed and the command has finished.
        window->Flash_FSCommand("IDC_FS_FileReceive", {});
        QVERIFY(window->isUnloaded());
        QVERIFY(!window->findChild<frmInputDlg*>());
        QCOMPARE(afterwards->asked().size(), std::size_t(1));
        QCOMPARE(afterwards->asked().front().text, QString("No command entered, quiting"));
    }

    void trayAndWindowCommands()
    {
        RecordingTrayBackend* tray = nullptr;
        auto window = loadedWindow(&tray);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->Flash_FSCommand("IDC_FS_tray", "");
        // The tray command either hides or minimises the window, and both count.
        QVERIFY(!window->isVisible() || window->isMinimized());
        // A left click on the icon restores the window.
        tray->press(Qt::LeftButton);
        QVERIFY(window->isVisible());
        QVERIFY(!window->isMinimized());
        // A right click pops up the tray menu with its one entry.
        QTest::qWait(50);
        tray->press(Qt::RightButton);
        QVERIFY(waitUntil([&] { return window->mnuPopup->isVisible(); }, 2000));
        QCOMPARE(window->mnuPopup->actions().size(), 1);
        QCOMPARE(window->mnuPopup->actions().first()->text(), QString("Exit"));
        window->mnuPopup->close();
        // Commands of later parts of the client change nothing here.
        window->Flash_FSCommand("IDC_FS_Chmod", "");
        window->Flash_FSCommand("not a command", "");
        QVERIFY(!window->isUnloaded());
    }

    void menus()
    {
        auto window = loadedWindow();
        QStringList bar;
        for (QAction* action : window->menuBar()->actions())
            bar << action->text();
        QCOMPARE(bar, QStringList({"File", "Local", "Remote", "Tools", "Help"}));
        QStringList remote;
        for (QAction* action : window->mnuRemote->actions())
            if (!action->isSeparator())
                remote << action->text();
        QCOMPARE(remote, QStringList({"Refresh", "Download File(s)", "Synchronize Directory", "Manual File Receive",
                                      "Manual File Send", "Delete", "Rename File", "Create Folder",
                                      "Move File(s) / Folder(s)", "Go Up a Directory Level", "Go To Remote Directory",
                                      "Chmod File(s) or Folders(s)", "Directory Filters", "Send Custom Command",
                                      "FTP Commands"}));
    }

    // A borderless frame gets "NoFrame" from the client's walk and then "Frame" from SkinForm.
    void frameElementsInOrder()
    {
        // ApplyFtpSkinToControls runs first and SkinFormControls second. The expected list shows
        // the first walk reaching all three widgets and the second only the two group boxes.
        QWidget window;
        auto* bordered = new QGroupBox("Log", &window);
        bordered->setObjectName("frameLog");
        auto* flat = new QGroupBox("Transfer", &window);
        flat->setObjectName("frameTransfer");
        flat->setFlat(true);
        auto* status = new QStatusBar(&window);
        status->setObjectName("sbStatus");
        RecordingSkin skin;
        ApplyFtpSkinToControls(&window, skin);
        SkinFormControls(&window, skin);
        QCOMPARE(skin.applied, QStringList({"frameLog=Frame", "frameTransfer=NoFrame", "sbStatus=StatusBar",
                                            "frameLog=Frame", "frameTransfer=Frame"}));
    }

    void pathsInTheFolderBoxes()
    {
        auto window = loadedWindow();
        QComboBox* remote = window->cboRemotePath;
        window->AddPathToComboBox("/pub/Files", remote);
        // Remote paths match ignoring case. The second spelling leaves one entry, and that entry
        // shows the newer spelling.
        window->AddPathToComboBox("/PUB/files", remote);
        QCOMPARE(remote->count(), 1);
        QCOMPARE(remote->currentText(), QString("/PUB/files"));

        // Local folders are told apart by letter case.
        QComboBox* local = window->cboLocalPath;
        const int before = local->count();
        // Local paths differing only in case count as two entries, while the exact repeat adds
        // none: before + 2.
        window->AddPathToComboBox("/tmp/Case/", local);
        window->AddPathToComboBox("/tmp/case/", local);
        window->AddPathToComboBox("/tmp/case/", local);
        QCOMPARE(local->count(), before + 2);
        QCOMPARE(local->currentText(), QString("/tmp/case/"));
    }

    void stripNulls()
    {
        auto window = loadedWindow();
        // The NUL sits in the middle. StripNulls cuts at it, returns the head, and changes its
        // argument in place.
        QString text = QString("name") + QChar(0) + "rest";
        QCOMPARE(window->StripNulls(text), QString("name"));
        QCOMPARE(text, QString("name"));
        QString plain = "plain";
        QCOMPARE(window->StripNulls(plain), QString("plain"));
    }

    void statusAndLog()
    {
        storeFtpSetting("DELETE LOG ON STARTUP", "False");
        auto window = loadedWindow();
        window->StatusBarInfo("Connected to 127.0.0.1");
        QCOMPARE(window->lblStatus->text(), QString("Connected to 127.0.0.1"));
        QCOMPARE(window->Flash->GetVariable("_root.status_txt.text"), QString("Connected to 127.0.0.1"));
        window->UpdateAction("Upload complete");
        QCOMPARE(window->Flash->GetVariable("_root.status_txt.text"), QString("Upload complete"));

        // A PASS command's argument is shown as "****". The CR LF inside the reply becomes a
        // single space.
        window->DisplayMessage("USER bob");
        window->DisplayMessage("PASS secret words");
        window->DisplayMessage("550 No such file,\r\nreally \"none\"");
        QCOMPARE(logLines(window->lstConnectionInfo),
                 QStringList({"USER bob", "PASS ****", "550 No such file, really \"none\""}));
        QCOMPARE(window->lstConnectionInfo->currentRow(), 2);
        const QList<QByteArray> records = readWholeFile(logFile()).split('\n');
        // Three records, each ending in CR LF, split on LF into four parts, the last one empty.
        // records[1] is the PASS line.
        QCOMPARE(records.size(), 4);
        QVERIFY(records[1].endsWith("#,\"PASS ****\"\r"));
        // Quotes inside a message stay as they are inside the record's own quotes.
        QVERIFY(records[2].endsWith("#,\"550 No such file, really \"none\"\"\r"));
        QVERIFY(!readWholeFile(logFile()).contains("secret"));

        window->mnuClearLog->trigger();
        QCOMPARE(window->lstConnectionInfo->count(), 0);
        // Clearing the list leaves the log file alone: it still ends three records.
        QCOMPARE(readWholeFile(logFile()).count('\n'), 3);
    }

    // The widest line widens the scroll range; a shorter one later, or a cleared list, keeps it.
    void logScrollRange()
    {
        auto window = loadedWindow();
        window->resize(630, 600);
        window->show();
        QListWidget* log = window->lstConnectionInfo;
        const QString longLine = "227 Entering Passive Mode " + QString(200, 'x');
        window->DisplayMessage("short");
        // The "Tag" property holds, as text, the widest line width measured so far.
        const int shortTag = log->property("Tag").toString().toInt();
        QVERIFY(shortTag > 0);
        // AddLogListItem returns the new item's row, 1, and stores the number 42 in its UserRole
        // data.
        QCOMPARE(window->AddLogListItem(log, longLine, 42), 1);
        QCOMPARE(log->item(1)->data(Qt::UserRole).toLongLong(), 42);
        const int wide = log->property("Tag").toString().toInt();
        QVERIFY(wide > shortTag);
        QTest::qWait(50);
        const int range = log->horizontalScrollBar()->maximum();
        // The range reaches the widest line measured, whichever line came first.
        QVERIFY(range + log->viewport()->width() >= wide);
        // A tag that is not a number leaves the item without UserRole data.
        window->AddLogListItem(log, "tiny", "not a number");
        QVERIFY(!log->item(2)->data(Qt::UserRole).isValid());
        QCOMPARE(log->property("Tag").toString().toInt(), wide);

        window->mnuClearLog->trigger();
        window->DisplayMessage("after clearing");
        QTest::qWait(50);
        QCOMPARE(log->property("Tag").toString().toInt(), wide);
        // After clearing, both the stored width and the scroll range stay at the widest line's
        // values.
        QCOMPARE(log->horizontalScrollBar()->maximum(), range);
    }
};

QUENMAR_TEST_MAIN(TestMainWindow)
#include "tst_frmmain.moc"
