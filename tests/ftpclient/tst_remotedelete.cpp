/*
 * Tests deleting selected remote items from the main window, with a new pyftpdlib peer for each
 * test, using LIST and MLSD listings. init rebuilds a server tree with nested folders, an empty
 * folder, and symbolic links that lead outside the selection. deleteRows selects rows, runs the
 * Delete menu, checks the confirmation and answers it. Results are judged by treeOf on the server
 * folder itself, and by the window's current folder, its list and the lstDel/cmbDel cover.
 */
#include "platform/ui/scriptedprompts.h"
#include "tests/ftpclient/ftpclientwindowtest.h"
#include "tests/peers/pyftpdlibpeer.h"
#include "tests/support/testenvironment.h"

#include <QComboBox>
#include <QDirIterator>
#include <QLabel>
#include <QtTest>

using namespace platform::ftpengine;
using platform::ui::Answer;
using platform::ui::ScriptedPrompts;

namespace {

// Every path below root, links as links.
QStringList treeOf(const QString& root)
{
    QStringList paths;
    // Hidden and System include dot files and broken links. Without the FollowSymlinks flag the
    // iterator does not descend into linked folders, so a link is listed but not what it leads to.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << QDir(root).relativeFilePath(it.next());
    // Sorted, so comparisons do not depend on iteration order.
    paths.sort();
    return paths;
}

} // namespace

class TestRemoteDelete : public FtpClientWindowTest {
    Q_OBJECT

    // Selects the rows and deletes them, answering the question with answer.
    static void deleteRows(frmMain& window, const QStringList& names, Answer answer = Answer::Yes)
    {
        // The question's text and title are checked whatever the answer is.
        selectRows(window.lstRemoteFileList, names);
        ScriptedPrompts prompts;
        prompts.answer(answer);
        trigger(window.mnuRemote, "Delete");
        QCOMPARE(prompts.asked().front().text, QString("Are you sure you want to delete the selected remote items?"));
        QCOMPARE(prompts.asked().front().title, QString("FTP Client[Confirm]"));
    }

private slots:
    void init()
    {
        beginFunction();
        QVERIFY(writeWholeFile(serverPath("keep/kept.txt"), "kept"));
        QVERIFY(writeWholeFile(serverPath("stay.txt"), "stay"));
        QVERIFY(writeWholeFile(serverPath("gone.txt"), "gone"));
        QVERIFY(writeWholeFile(serverPath("top/a.txt"), "a"));
        QVERIFY(writeWholeFile(serverPath("top/one/b.txt"), "b"));
        QVERIFY(writeWholeFile(serverPath("top/one/two/c.txt"), "c"));
        QVERIFY(writeWholeFile(serverPath("top/one/two/three/d.txt"), "d"));
        QVERIFY(QDir().mkpath(serverPath("top/empty")));
        QVERIFY(writeWholeFile(serverPath("top/second/e.txt"), "e"));
        // Links inside the selection lead out of it: they go, what they lead to stays.
        QVERIFY(QFile::link("../keep", serverPath("top/tokeep")));
        QVERIFY(QFile::link("../keep/kept.txt", serverPath("top/one/tokept")));
        QVERIFY(QFile::link("keep", serverPath("linkedkeep")));
    }

    void cleanup() { endFunction(); }

    void exactlyTheSelectionGoes_data()
    {
        QTest::addColumn<bool>("mlsd");
        QTest::newRow("LIST") << false;
        QTest::newRow("MLSD") << true;
    }

    void exactlyTheSelectionGoes()
    {
        QFETCH(bool, mlsd);
        // noMlsd is false for the MLSD row and true for the LIST row.
        auto peer = startPeer({.noMlsd = !mlsd});
        QVERIFY_PEER(*peer);
        auto window = connectedWindow(*peer);
        // linkedkeep must be listed as a link rather than a folder, so deleting it removes only
        // the link.
        QCOMPARE(window->lstRemoteFileList->row(rowOf(window->lstRemoteFileList, "linkedkeep")).kind, FileKind::Link);
        deleteRows(*window, {"top", "gone.txt", "linkedkeep"});
        // top with all its folders and links, gone.txt and linkedkeep are removed. keep and
        // kept.txt survive even though three links led into them.
        QCOMPARE(treeOf(root_->path()), QStringList({"keep", "keep/kept.txt", "stay.txt"}));
        // The walk ends where it started, listed, with the cover gone.
        QCOMPARE(window->currentRemoteFolder(), QString("/"));
        QCOMPARE(window->xFtp.ServerFolder(), QString("/"));
        QCOMPARE(rowTexts(window->lstRemoteFileList), QStringList({"keep", "stay.txt"}));
        QVERIFY(!window->lstDel->isVisible() && !window->cmbDel->isVisible());
        QVERIFY(!logLines(window->lstConnectionInfo).join('\n').contains("Error"));
    }

    void answeringNoDeletesNothing()
    {
        auto peer = startPeer({.noMlsd = true});
        QVERIFY_PEER(*peer);
        auto window = connectedWindow(*peer);
        const QStringList before = treeOf(root_->path());
        deleteRows(*window, {"top", "gone.txt"}, Answer::No);
        QCOMPARE(treeOf(root_->path()), before);
        // The cover took the list as it was and is gone again.
        QCOMPARE(window->lstDel->rowCount(), window->lstRemoteFileList->rowCount());
        QCOMPARE(window->cmbDel->currentText(), QString("/"));
        QVERIFY(!window->lstDel->isVisible());

    }

    void aFolderThatCannotBeEnteredIsSkipped()
    {
        // Every listing shows a folder that is not there: no folder can be emptied, and the
        // folder that cannot be entered is skipped without touching anything else.
        auto peer = startPeer({.noMlsd = true, .listingLines = {"drwxr-xr-x   2 owner group 0 Jan 01  2020 ghost"}});
        QVERIFY_PEER(*peer);
        auto window = connectedWindow(*peer);
        deleteRows(*window, {"ghost", "top"});
        // Files and links under top are removed, but every folder stays, including top/empty,
        // because each listing also shows ghost.
        QCOMPARE(treeOf(root_->path()),
                 QStringList({"gone.txt", "keep", "keep/kept.txt", "linkedkeep", "stay.txt", "top", "top/empty",
                              "top/one", "top/one/two", "top/one/two/three", "top/second"}));
        const QStringList log = logLines(window->lstConnectionInfo);
        QVERIFY(log.contains("Error while attempting to change current remote folder to '/ghost'. Description: "
                             "550 No such file or directory."));
        QCOMPARE(window->xFtp.ServerFolder(), QString("/"));
    }

    void abortEndsTheWholeWalk()
    {
        // 300 files under top, with names padded to three digits, and a throttle of 2000 bytes per
        // second make the first listing slow enough for the abort at 800 ms to land inside it.
        for (int i = 0; i < 300; ++i)
            QVERIFY(writeWholeFile(serverPath(QString("top/file-%1.txt").arg(i, 3, 10, QChar('0'))), "x"));
        auto peer = startPeer({.noMlsd = true, .throttleBytesPerSecond = 2000});
        QVERIFY_PEER(*peer);
        auto window = connectedWindow(*peer);
        const QStringList before = treeOf(root_->path());
        selectRows(window->lstRemoteFileList, {"top", "gone.txt"});
        ScriptedPrompts prompts;
        prompts.answer(Answer::Yes);
        prompts.answer(Answer::Ok);
        // Aborted during the first listing of the walk: nothing at all is deleted.
        QTimer::singleShot(800, window.get(), [&] { window->cmdAbort->click(); });
        trigger(window->mnuRemote, "Delete");
        QCOMPARE(prompts.asked().back().text, QString("Operation Aported Succesfully"));
        QCOMPARE(treeOf(root_->path()), before);
        QCOMPARE(window->xFtp.ServerFolder(), QString("/"));
        // The refresh timer must stop within 30 seconds after the abort.
        QVERIFY(waitUntil([&] { return !window->tmrRefresh.isActive(); }, 30000));
    }
};

QUENMAR_TEST_MAIN(TestRemoteDelete)
#include "tst_remotedelete.moc"
