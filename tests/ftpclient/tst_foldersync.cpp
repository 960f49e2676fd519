// The folder synchronisation without a window: what each direction copies against a scripted
// remote, by date and by size, and a run against pyftpdlib.

#include "ftpclient/foldersync.h"
#include "platform/ftpengine/ftpcontrol.h"
#include "tests/ftpclient/ftpclienttesthelpers.h"
#include "tests/ftpclient/scriptedremote.h"
#include "tests/support/testenvironment.h"

#include <QtTest>

using namespace platform::ftpengine;

namespace {

// A fixed UTC moment. Each side's times differ from it by 3600 seconds, so every date comparison
// has a clear winner.
const QDateTime base(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);

void writeDated(const QString& path, const QByteArray& bytes, const QDateTime& when)
{
    QVERIFY(writeWholeFile(path, bytes));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

// Replaces any entry already at that path in the scripted tree with a file entry holding these
// bytes and this time.
void addDated(ScriptedRemote& remote, const QString& path, const QByteArray& bytes, const QDateTime& when)
{
    remote.tree[path] = {entryFile, bytes, when};
}

// Keeps only the RETR and STOR calls, in call order, so the checks see the copies and not the
// listings or folder changes.
QStringList transfers(const ScriptedRemote& remote)
{
    QStringList found;
    for (const QString& call : remote.calls)
        if (call.startsWith("RETR") || call.startsWith("STOR"))
            found << call;
    return found;
}

} // namespace

class TestFolderSync : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> local_;
    // The default empty name yields the folder path itself with a trailing slash.
    QString local(const QString& name = {}) const { return local_->path() + '/' + name; }

    // "newer" is newer on the server, "older" older there, "sized" differs in size only; each
    // side has a file of its own, a folder, and a name the other has in other letters.
    void makeSides(ScriptedRemote& remote)
    {
        remote.addFolder("/r");
        addDated(remote, "/r/remote-only.txt", "remote only", base);
        // newer.txt is an hour newer on the server, so down by date fetches it. Its sizes are 12
        // and 11 bytes, so both by-size rows copy it as well.
        addDated(remote, "/r/newer.txt", "newer remote", base.addSecs(3600));
        writeDated(local("newer.txt"), "newer local", base);
        addDated(remote, "/r/older.txt", "older remote", base);
        writeDated(local("older.txt"), "older local", base.addSecs(3600));
        // The sized.bin times are equal but its sizes are 11 and 5 bytes, so only the by-size rows
        // copy it.
        addDated(remote, "/r/sized.bin", "remote size", base);
        writeDated(local("sized.bin"), "local", base);
        remote.addFolder("/r/folder");
        remote.addLink("/r/link");
        writeDated(local("local-only.txt"), "local only", base);
        writeDated(local("localfolder/inside.txt"), "inside", base);
        // README.TXT is older on the server than Readme.txt here, yet down by date still fetches
        // it. Names that differ only in letter case therefore count as different files in both
        // directions.
        addDated(remote, "/r/README.TXT", "readme remote", base.addSecs(-3600));
        writeDated(local("Readme.txt"), "readme local", base);
    }

private slots:
    void init()
    {
        local_ = std::make_unique<QTemporaryDir>();
        // Forgetting the setting means no comparison mode stored by an earlier test carries over.
        forgetFtpSetting("DIR SYNC BY FILE SIZE");
    }

    void whatEachDirectionCopies_data()
    {
        QTest::addColumn<bool>("down");
        QTest::addColumn<QString>("bySize");
        QTest::addColumn<QStringList>("copied");
        QTest::newRow("down by date") << true << "0" << QStringList({"RETR /r/README.TXT", "RETR /r/newer.txt", "RETR /r/remote-only.txt"});
        QTest::newRow("down by size") << true << "1"
                                      << QStringList({"RETR /r/README.TXT", "RETR /r/newer.txt", "RETR /r/older.txt",
                                                      "RETR /r/remote-only.txt", "RETR /r/sized.bin"});
        QTest::newRow("up by date") << false << "0"
                                    << QStringList({"STOR /r/Readme.txt", "STOR /r/local-only.txt", "STOR /r/older.txt"});
        QTest::newRow("up by size") << false << "1"
                                    << QStringList({"STOR /r/Readme.txt", "STOR /r/local-only.txt", "STOR /r/newer.txt",
                                                    "STOR /r/older.txt", "STOR /r/sized.bin"});
    }

    void whatEachDirectionCopies()
    {
        QFETCH(bool, down);
        QFETCH(QString, bySize);
        QFETCH(QStringList, copied);
        // "0" compares by date and "1" by size, as the data rows show.
        storeFtpSetting("DIR SYNC BY FILE SIZE", bySize);
        ScriptedRemote remote;
        makeSides(remote);
        RecordingHost host;
        QList<FtpFolderItem> items;
        FolderSync sync(remote, host, items);
        // std::nullopt is the success result; a failure would return a description.
        QCOMPARE(down ? sync.SyncFolderDown(local(), "/r") : sync.SyncFolderUp(local(), "/r"), std::nullopt);
        QStringList made = transfers(remote);
        // Sorting the list leaves only the set of copies under test, not the order in which they
        // were made.
        made.sort();
        QCOMPARE(made, copied);
        // The server's folder items are kept until the next synchronisation.
        QCOMPARE(items.size(), 7);
        QCOMPARE(host.progressResets, 2);
        // Checking the contents proves the copy overwrote the older side, not merely that a
        // transfer command was sent.
        if (down)
            QCOMPARE(readWholeFile(local("newer.txt")), QByteArray("newer remote"));
        else
            QCOMPARE(remote.tree["/r/older.txt"].data, QByteArray("older local"));
    }

    // A comparison mode that is no number is the caller's to tell; a failed copy ends the
    // run with its description.
    void failures()
    {
        ScriptedRemote remote;
        makeSides(remote);
        RecordingHost host;
        QList<FtpFolderItem> items;
        FolderSync sync(remote, host, items);
        storeFtpSetting("DIR SYNC BY FILE SIZE", "x");
        // The bad mode is rejected before any command reaches the remote, as the empty call list
        // shows.
        QVERIFY(sync.SyncFolderDown(local(), "/r")->contains("not a number"));
        QVERIFY(remote.calls.isEmpty());

        storeFtpSetting("DIR SYNC BY FILE SIZE", "1");
        // Only README.TXT's RETR is recorded, so nothing more was fetched after the refusal. The
        // run still returns std::nullopt, and the server's reply goes to the host log.
        remote.refused = {"RETR /r/README.TXT"};
        QCOMPARE(sync.SyncFolderDown(local(), "/r"), std::nullopt);
        QCOMPARE(host.log, QStringList({"550 Not allowed."}));
        QCOMPARE(transfers(remote), QStringList({"RETR /r/README.TXT"}));

        // A folder that cannot be listed is logged with its path and the reply, and the run again
        // returns std::nullopt.
        remote.refused = {"CWD /none"};
        QCOMPARE(sync.SyncFolderUp(local(), "/none"), std::nullopt);
        QCOMPARE(host.log.last(), QString("Cannot read the contents of /none: 550 Not allowed."));
    }

    void againstPyftpdlib()
    {
        QTemporaryDir served;
        writeDated(served.filePath("remote.txt"), "remote", base);
        // The length is given as 3 because the bytes begin with NUL. The NUL, CR and LF must
        // survive both ways unchanged, so line endings are not altered in transit.
        writeDated(local("local.bin"), QByteArray("\x00\r\n", 3), base);
        auto peer = startUserPeer(served.path());
        QVERIFY_PEER(*peer);
        FtpControl ftp;
        QVERIFY(openAsTestUser(ftp, *peer));
        RecordingHost host;
        QList<FtpFolderItem> items;
        FolderSync sync(ftp, host, items);
        QCOMPARE(sync.SyncFolderDown(local(), "/"), std::nullopt);
        // Down runs first, so the upload afterwards sees remote.txt already present on both sides.
        QCOMPARE(sync.SyncFolderUp(local(), "/"), std::nullopt);
        QCOMPARE(readWholeFile(local("remote.txt")), QByteArray("remote"));
        QCOMPARE(readWholeFile(served.filePath("local.bin")), QByteArray("\x00\r\n", 3));
        // An empty log means no step of either run reported a failure.
        QVERIFY(host.log.isEmpty());
        QVERIFY(ftp.CloseSession().ok());
    }
};

QUENMAR_TEST_MAIN(TestFolderSync)
#include "tst_foldersync.moc"
