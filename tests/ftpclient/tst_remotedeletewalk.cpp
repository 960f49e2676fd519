// The remote delete without a window: its walk against a scripted remote (order, what stays,
// folders it must not leave, aborts) and against pyftpdlib.

#include "ftpclient/remotedelete.h"
#include "platform/ftpengine/ftpcontrol.h"
#include "tests/ftpclient/ftpclienttesthelpers.h"
#include "tests/ftpclient/scriptedremote.h"
#include "tests/support/testenvironment.h"

#include <QDirIterator>
#include <QtTest>

using namespace platform::ftpengine;

namespace {

FileRow row(const QString& name, FileKind kind)
{
    return {name, kind, 0, FileRow::noTime, {}};
}

// A chain with a file at every level, a second subfolder, a link and a file beside it.
void addTree(ScriptedRemote& remote)
{
    remote.addFolder("/keep");
    remote.addFile("/keep/kept.txt");
    remote.addFile("/gone.txt");
    remote.addLink("/link");
    remote.addFolder("/top");
    remote.addFile("/top/a.txt");
    remote.addLink("/top/tokeep");
    remote.addFolder("/top/one");
    remote.addFile("/top/one/b.txt");
    remote.addFolder("/top/one/two");
    remote.addFile("/top/one/two/c.txt");
    remote.addFolder("/top/second");
}

} // namespace

class TestRemoteDeleteWalk : public QObject {
    Q_OBJECT

private slots:
    // Files first, then the subfolders deepest first; each folder goes once empty, and the
    // walk ends where it started.
    void deepestFirst()
    {
        ScriptedRemote remote;
        addTree(remote);
        RecordingHost host;
        QVERIFY(RemoteDelete(remote, host).deleteRows(
            {row("top", FileKind::Folder), row("gone.txt", FileKind::File), row("link", FileKind::Link)}));
        QCOMPARE(remote.paths(), QStringList({"/keep", "/keep/kept.txt"}));
        QStringList removals;
        for (const QString& call : remote.calls)
            if (call.startsWith("RMD") || call.startsWith("DELE"))
                removals << call;
        QCOMPARE(removals, QStringList({"DELE /top/a.txt", "DELE /top/tokeep", "DELE /top/one/b.txt",
                                        "DELE /top/one/two/c.txt", "RMD /top/one/two", "RMD /top/one", "RMD /top/second",
                                        "RMD /top", "DELE /gone.txt", "DELE /link"}));
        // A link is an entry of its own: never entered.
        QVERIFY(!remote.calls.contains("CWD /top/tokeep"));
        QCOMPARE(remote.folder, QString("/"));
        QVERIFY(host.log.isEmpty());
    }

    // What cannot be deleted stays, with every folder above it; the rest goes.
    void whatCannotGoKeepsItsFolders()
    {
        ScriptedRemote remote;
        addTree(remote);
        remote.refused = {"DELE /top/one/two/c.txt"};
        RecordingHost host;
        QVERIFY(RemoteDelete(remote, host).deleteRows({row("top", FileKind::Folder)}));
        QCOMPARE(remote.paths(), QStringList({"/gone.txt", "/keep", "/keep/kept.txt", "/link", "/top", "/top/one",
                                              "/top/one/two", "/top/one/two/c.txt"}));
        QCOMPARE(host.log, QStringList({"Error deleting remote file(s): 550 Not allowed."}));
    }

    // A server that lands somewhere else than asked: that folder is skipped, and nothing
    // outside the selection is touched.
    void aFolderTheServerWillNotEnterIsSkipped()
    {
        ScriptedRemote remote;
        addTree(remote);
        remote.landsIn["/top/one"] = "/keep";
        RecordingHost host;
        QVERIFY(RemoteDelete(remote, host).deleteRows({row("top", FileKind::Folder)}));
        QVERIFY(remote.tree.contains("/keep/kept.txt"));
        QVERIFY(remote.tree.contains("/top/one/b.txt"));
        QVERIFY(!remote.tree.contains("/top/second"));
        QVERIFY(host.log.contains("The server did not enter the remote folder '/top/one' but '/keep'; that folder is skipped."));
        QCOMPARE(remote.folder, QString("/"));
    }

    // An abort ends the whole command: nothing after it is deleted.
    void anAbortEndsEverything()
    {
        ScriptedRemote remote;
        addTree(remote);
        remote.abortAt = [](const QString& call) { return call == "LIST /top/one"; };
        RecordingHost host;
        QVERIFY(!RemoteDelete(remote, host).deleteRows({row("top", FileKind::Folder), row("gone.txt", FileKind::File)}));
        QVERIFY(remote.tree.contains("/gone.txt"));
        QVERIFY(remote.tree.contains("/top/one/b.txt"));
        QVERIFY(!remote.tree.contains("/top/a.txt"));
    }

    // Called on its own, with a path relative to the current folder.
    void deleteRemoteFolderRec()
    {
        ScriptedRemote remote;
        addTree(remote);
        remote.folder = "/top";
        RecordingHost host;
        QVERIFY(RemoteDelete(remote, host).DeleteRemoteFolderRec("one"));
        QVERIFY(!remote.tree.contains("/top/one"));
        QVERIFY(remote.tree.contains("/top/second"));
        // Where the server cannot say where it is, nothing is deleted.
        remote.folder.clear();
        QVERIFY(!RemoteDelete(remote, host).DeleteRemoteFolderRec("second"));
        QVERIFY(remote.tree.contains("/top/second"));
    }

    void againstPyftpdlib()
    {
        QTemporaryDir served;
        const QString root = served.path();
        QVERIFY(writeWholeFile(root + "/keep/kept.txt", "kept"));
        QVERIFY(writeWholeFile(root + "/top/a.txt", "a"));
        QVERIFY(writeWholeFile(root + "/top/one/two/c.txt", "c"));
        QVERIFY(QFile::link("../keep", root + "/top/tokeep"));
        auto peer = startUserPeer(root);
        QVERIFY_PEER(*peer);
        FtpControl ftp;
        QVERIFY(openAsTestUser(ftp, *peer));
        RecordingHost host;
        QVERIFY(RemoteDelete(ftp, host).deleteRows({row("top", FileKind::Folder)}));
        QVERIFY(!QFileInfo::exists(root + "/top"));
        QCOMPARE(readWholeFile(root + "/keep/kept.txt"), QByteArray("kept"));
        QCOMPARE(ftp.ServerFolder(), QString("/"));
        QVERIFY(ftp.CloseSession().ok());
    }
};

QUENMAR_TEST_MAIN(TestRemoteDeleteWalk)
#include "tst_remotedeletewalk.moc"
