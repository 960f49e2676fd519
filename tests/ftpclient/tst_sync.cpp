/*
 * Tests directory synchronization in the client window in both directions, along with the pure
 * comparison rules behind it. Each window test builds dated files on both sides with writeDated
 * and stores the "DIR SYNC BY FILE SIZE" setting. It then starts a pyftpdlib peer, connects a
 * window and triggers "Synchronize Directory" from the remote or local menu. Afterwards it checks
 * file bytes, the prompts asked and the log lines. ScriptedPrompts supplies answers to the
 * window's questions in the order they are asked, so it must exist before the trigger.
 */
#include "ftpclient/syncrules.h"
#include "platform/ui/moviepanel.h"
#include "platform/ui/scriptedprompts.h"
#include "tests/ftpclient/ftpclientwindowtest.h"
#include "tests/support/testenvironment.h"

#include <QComboBox>
#include <QLabel>
#include <QtTest>

#include <ctime>

using namespace platform::ftpengine;
using platform::ui::Answer;
using platform::ui::ScriptedPrompts;

namespace {

// Fixed UTC moment that every dated file is set from, so the newer/older pairs differ by exactly
// one hour, whatever the machine's clock or zone.
const QDateTime base = QDateTime(QDate(2024, 3, 1), QTime(12, 0, 0), Qt::UTC);

// The file is opened because setFileTime works only on an open file. A QVERIFY inside this void
// helper returns from the helper alone, so the calling test records the failure but goes on.
void setModified(const QString& path, const QDateTime& when)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

// The bytes are written before the date is set, because writing the file would move its
// modification time to now.
void writeDated(const QString& path, const QByteArray& bytes, const QDateTime& when)
{
    QVERIFY(writeWholeFile(path, bytes));
    setModified(path, when);
}

} // namespace

class TestSync : public FtpClientWindowTest {
    Q_OBJECT

    // Both sides: "newer" is newer on the server, "older" older there, "sized" differs in size
    // only, "same" is the same on both; each side has one file of its own and a folder.
    void makeSides()
    {
        // Each file below is placed on one or both sides, with the date that makes it a case for
        // the comparisons.
        writeDated(serverPath("remote-only.txt"), "remote only", base);
        writeDated(serverPath("newer.txt"), "newer remote", base.addSecs(3600));
        writeDated(localPath("newer.txt"), "newer local", base);
        writeDated(serverPath("older.txt"), "older remote", base);
        writeDated(localPath("older.txt"), "older local", base.addSecs(3600));
        writeDated(serverPath("sized.bin"), "remote size", base);
        // Both copies of sized.bin carry the same date, with 11 bytes on the server against 5
        // locally, so only a comparison by size sees them differ.
        writeDated(localPath("sized.bin"), "local", base);
        writeDated(serverPath("same.txt"), "same", base);
        writeDated(localPath("same.txt"), "same", base);
        writeDated(localPath("local-only.txt"), "local only", base);
        writeDated(serverPath("folder/inside.txt"), "inside", base);
        writeDated(localPath("localfolder/inside.txt"), "inside", base);
        // README.TXT and Readme.txt differ only in letter case. The server copy is an hour older,
        // and the tests check that the two are kept as separate files in both directions.
        writeDated(serverPath("README.TXT"), "readme remote", base.addSecs(-3600));
        writeDated(localPath("Readme.txt"), "readme local", base);
    }

    // Hides the base helper so it can refresh the local pane after connecting. The files makeSides
    // wrote before the window existed are then listed.
    std::unique_ptr<frmMain> connectedWindow(const PyftpdlibPeer& peer)
    {
        auto window = FtpClientWindowTest::connectedWindow(peer);
        trigger(window->mnuLocal, "Refresh");
        return window;
    }

private slots:
    void init()
    {
        beginFunction();
        // The mode is a stored setting. Forgetting it here keeps the value from one data row out
        // of the next test.
        forgetFtpSetting("DIR SYNC BY FILE SIZE");
    }

    void cleanup() { endFunction(); }

    void comparisons()
    {
        // Spaces are trimmed and only the number 1 yields true. Any other number, such as "2",
        // yields false, and text that is no number yields nullopt, which modeThatIsNoNumber shows
        // as a logged error.
        QCOMPARE(SyncBySize("1"), std::optional<bool>(true));
        QCOMPARE(SyncBySize(" 1 "), std::optional<bool>(true));
        QCOMPARE(SyncBySize("0"), std::optional<bool>(false));
        QCOMPARE(SyncBySize("2"), std::optional<bool>(false));
        QCOMPARE(SyncBySize("x"), std::nullopt);

        // The local side holds a 5-byte file "a" dated base and a folder "dir". MissingLocally
        // matches names exactly, so "A" is missing.
        const QList<LocalEntry> local = {{"a", 5, base, false}, {"dir", 0, base, true}};
        const FtpFolderItem newer{"a", base.addSecs(1), 5, entryFile, {}};
        const FtpFolderItem same{"a", base, 5, entryFile, {}};
        const FtpFolderItem bigger{"a", base.addSecs(-60), 6, entryFile, {}};
        QVERIFY(!MissingLocally(same, local));
        QVERIFY(MissingLocally({"A", base, 5, entryFile, {}}, local));
        // A local folder of the name: not missing.
        QVERIFY(!MissingLocally({"dir", base, 5, entryFile, {}}, local));
        // By date, the remote file differs only when it is later. newer is one second later and
        // differs, while bigger is 60 seconds earlier and does not, despite 6 bytes against 5. By
        // size, only the size counts, so newer (5 bytes) does not differ and bigger does.
        QVERIFY(RemoteFileDiffers(newer, local, false));
        QVERIFY(!RemoteFileDiffers(newer, local, true));
        QVERIFY(!RemoteFileDiffers(same, local, false));
        QVERIFY(RemoteFileDiffers(bigger, local, true));
        QVERIFY(!RemoteFileDiffers(bigger, local, false));
        // Dates in different zones compare as the moments they are.
        const FtpFolderItem utcEarlier{"a", base.toOffsetFromUtc(3600).addSecs(-1), 5, entryFile, {}};
        // base at offset +01:00 minus one second is one second before base in UTC. The remote copy
        // is therefore older and does not differ by date.
        QVERIFY(!RemoteFileDiffers(utcEarlier, local, false));

        // MissingRemotely matches files and folders by exact name. LocalFileDiffers mirrors
        // RemoteFileDiffers: a local copy one second later differs by date only, and 4 bytes
        // against 5 differs by size only.
        const QList<FtpFolderItem> remote = {same, {"dir", base, 0, entryFolder, {}}};
        QVERIFY(!MissingRemotely("a", remote));
        QVERIFY(!MissingRemotely("dir", remote));
        QVERIFY(MissingRemotely("A", remote));
        QVERIFY(LocalFileDiffers({"a", 5, base.addSecs(1), false}, remote, false));
        QVERIFY(!LocalFileDiffers({"a", 5, base.addSecs(1), false}, remote, true));
        QVERIFY(LocalFileDiffers({"a", 4, base, false}, remote, true));
        QVERIFY(!LocalFileDiffers({"a", 5, base, false}, remote, false));
    }

    void syncDown_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("replaced");
        QTest::addColumn<QStringList>("kept");
        // By date, only newer.txt is newer on the server. By size, "newer"/"older" differ (12
        // bytes remote against 11 local), as does sized.bin, while the two same.txt copies are
        // equal.
        QTest::newRow("by date") << "0" << QStringList{"newer.txt"} << QStringList{"older.txt", "sized.bin", "same.txt"};
        QTest::newRow("by size") << "1" << QStringList{"newer.txt", "older.txt", "sized.bin"} << QStringList{"same.txt"};
    }

    void syncDown()
    {
        QFETCH(QString, mode);
        QFETCH(QStringList, replaced);
        QFETCH(QStringList, kept);
        makeSides();
        storeFtpSetting("DIR SYNC BY FILE SIZE", mode);
        auto peer = startPeer();
        QVERIFY_PEER(*peer);
        auto window = connectedWindow(*peer);
        // Local bytes before the sync, so the files that must be kept can be shown untouched
        // afterwards.
        const QMap<QString, QByteArray> before = {{"older.txt", readWholeFile(localPath("older.txt"))},
                                                  {"sized.bin", readWholeFile(localPath("sized.bin"))},
                                                  {"same.txt", readWholeFile(localPath("same.txt"))},
                                                  {"newer.txt", readWholeFile(localPath("newer.txt"))}};
        ScriptedPrompts prompts;
        // One Yes for each local file the sync replaces. remote-only.txt has no local copy and
        // asks nothing, and the number of questions is checked right after.
        for (int i = 0; i < replaced.size(); ++i)
            prompts.answer(Answer::Yes);
        trigger(window->mnuRemote, "Synchronize Directory");
        QCOMPARE(int(prompts.asked().size()), replaced.size());
        for (const auto& asked : prompts.asked())
            QVERIFY2(asked.text.endsWith(" already exits. Do you want to replace it?"), qPrintable(asked.text));
        QCOMPARE(readWholeFile(localPath("remote-only.txt")), QByteArray("remote only"));
        for (const QString& name : replaced)
            QCOMPARE(readWholeFile(localPath(name)), readWholeFile(serverPath(name)));
        for (const QString& name : kept)
            QCOMPARE(readWholeFile(localPath(name)), before[name]);
        // Folders never come down; another letter case is another name.
        QVERIFY(!QFile::exists(localPath("folder")));
        // The server's README.TXT comes down as a new file beside Readme.txt, which keeps its own
        // bytes.
        QCOMPARE(readWholeFile(localPath("README.TXT")), QByteArray("readme remote"));
        QCOMPARE(readWholeFile(localPath("Readme.txt")), QByteArray("readme local"));
        QVERIFY(rowOf(window->lstLocalFileList, "remote-only.txt") >= 0);
        // The connected variable still reads "1" after the sync, unlike the failed run in
        // modeThatIsNoNumber.
        QCOMPARE(window->Flash->GetVariable(platform::ui::MoviePanel::connectedVariable), QString("1"));
    }

    void syncUp_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QStringList>("kept");
        // By date, older.txt (newer locally) and Readme.txt (no server file of that exact name) go
        // up. By size, every pair of unequal length goes up, and same.txt stays.
        QTest::newRow("by date") << "0" << QStringList{"older.txt", "Readme.txt"} << QStringList{"newer.txt", "sized.bin", "same.txt"};
        QTest::newRow("by size") << "1" << QStringList{"newer.txt", "older.txt", "sized.bin", "Readme.txt"} << QStringList{"same.txt"};
    }

    void syncUp()
    {
        QFETCH(QString, mode);
        QFETCH(QStringList, sent);
        QFETCH(QStringList, kept);
        makeSides();
        storeFtpSetting("DIR SYNC BY FILE SIZE", mode);
        auto peer = startPeer();
        QVERIFY_PEER(*peer);
        auto window = connectedWindow(*peer);
        QMap<QString, QByteArray> before;
        // Only the kept files need their server bytes saved; sent files are compared with their
        // local copies instead.
        for (const QString& name : kept)
            before[name] = readWholeFile(serverPath(name));
        trigger(window->mnuLocal, "Synchronize Directory");
        QCOMPARE(readWholeFile(serverPath("local-only.txt")), QByteArray("local only"));
        for (const QString& name : sent)
            QCOMPARE(readWholeFile(serverPath(name)), readWholeFile(localPath(name)));
        for (const QString& name : kept)
            QCOMPARE(readWholeFile(serverPath(name)), before[name]);
        QVERIFY(!QFile::exists(serverPath("localfolder")));
        QVERIFY(!window->lstDel->isVisible());
        QVERIFY(rowOf(window->lstRemoteFileList, "local-only.txt") >= 0);
        // The log shows local-only.txt stored under its bare name in the current server folder.
        QVERIFY(logLines(window->lstConnectionInfo).join('\n').contains("STOR local-only.txt"));
    }

    void modeThatIsNoNumber()
    {
        makeSides();
        // "yes" is not a number, so SyncBySize gives nullopt. The window logs the value, the
        // connected variable reads "0" and nothing comes down.
        storeFtpSetting("DIR SYNC BY FILE SIZE", "yes");
        auto peer = startPeer();
        QVERIFY_PEER(*peer);
        auto window = connectedWindow(*peer);
        trigger(window->mnuRemote, "Synchronize Directory");
        QVERIFY(logLines(window->lstConnectionInfo).contains("Error: The value of \"DIR SYNC BY FILE SIZE\" is not a number: yes"));
        QCOMPARE(window->Flash->GetVariable(platform::ui::MoviePanel::connectedVariable), QString("0"));
        QVERIFY(!QFile::exists(localPath("remote-only.txt")));
    }

    void failuresAndHostileNames()
    {
        QVERIFY(writeWholeFile(serverPath("fine.txt"), "fine"));
        // With MLSD off, the peer lists through LIST and adds a line whose name climbs out of the
        // folder.
        auto peer = startPeer({.noMlsd = true,
                                                  .listingLines = {"-rw-r--r--   1 owner group 5 Jan 01  2020 ../evil.txt"}});
        QVERIFY_PEER(*peer);
        auto window = connectedWindow(*peer);
        trigger(window->mnuRemote, "Synchronize Directory");
        // The hostile name is skipped and logged, and the sync goes on, so fine.txt still arrives.
        QVERIFY(logLines(window->lstConnectionInfo).contains(
            "Skipped '../evil.txt': the name cannot be a file name in the local folder."));
        QVERIFY(!QFile::exists(home_->root() + "/evil.txt"));
        QCOMPARE(readWholeFile(localPath("fine.txt")), QByteArray("fine"));

        // A local folder that is gone: said as a listing failure.
        QVERIFY(writeWholeFile(localPath("gone/x.txt"), "x"));
        // The window is moved into "gone/" while the folder exists, and the folder is removed
        // afterwards. The local sync then meets a folder it can no longer read, and the scripted
        // Ok answers the prompt this raises.
        window->cboLocalPath->setEditText(localPath("gone/"));
        emit window->cboLocalPath->lineEdit()->returnPressed();
        QVERIFY(QDir(localPath("gone")).removeRecursively());
        {
            ScriptedPrompts prompts;
            prompts.answer(Answer::Ok);
            trigger(window->mnuLocal, "Synchronize Directory");
        }
        QVERIFY(logLines(window->lstConnectionInfo).contains("Cannot read the contents of " + localPath("gone/")));
    }

    void datesAcrossTimeZones()
    {
        // A zone far from UTC: the server's MLSD times are UTC and must compare as such.
        const QByteArray zone = qgetenv("TZ");
        // POSIX TZ for nine hours east of UTC; tzset makes the C library take it up. The old zone
        // is restored before the checks, because a failing QCOMPARE returns at once and would
        // otherwise leave it changed.
        qputenv("TZ", "JST-9");
        tzset();
        writeDated(serverPath("later.txt"), "later remote", base.addSecs(3600));
        writeDated(localPath("later.txt"), "later local", base);
        writeDated(serverPath("earlier.txt"), "earlier remote", base.addSecs(-3600));
        writeDated(localPath("earlier.txt"), "earlier local", base);
        auto peer = startPeer();
        QVERIFY_PEER(*peer);
        auto window = connectedWindow(*peer);
        ScriptedPrompts prompts;
        // One Yes, for later.txt only: read as UTC, it is an hour newer on the server, while
        // earlier.txt is an hour older there and is kept.
        prompts.answer(Answer::Yes);
        trigger(window->mnuRemote, "Synchronize Directory");
        qputenv("TZ", zone);
        tzset();
        QCOMPARE(readWholeFile(localPath("later.txt")), QByteArray("later remote"));
        QCOMPARE(readWholeFile(localPath("earlier.txt")), QByteArray("earlier local"));
        (void)prompts.takeProblems();
    }
};

QUENMAR_TEST_MAIN(TestSync)
#include "tst_sync.moc"
