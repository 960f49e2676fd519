// The engine against pyftpdlib on loopback, IPv4 and ::1, passive and active: every operation
// of a session with byte-exact files.

#include "tests/ftpengine/ftpcontrolrecorder.h"
#include "tests/peers/pyftpdlibpeer.h"
#include "tests/peers/testfiles.h"
#include "tests/support/testenvironment.h"
#include "tests/support/wholefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace platform::ftpengine;

// Each slot builds its own PyftpdlibPeer over root_ and its own FtpControl with a recorder. No
// server or engine state carries from one test to the next; only the temporary tree made by init()
// is shared with the helpers.
class tst_FtpControlPeers : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sessionRoundTrip_data();
    void sessionRoundTrip();
    void folderTransfers_data();
    void folderTransfers();
    void hostileNamesAreSkipped();
    void dosListing();
    void keepsOrReplacesExistingFile();
    void linksAndTimesInListings_data();
    void linksAndTimesInListings();
    void onlyRegularFilesAreSent();
    void aBigListingComesInBatches();

private:
    // Fills in host, port, login and a 20-second timeout but opens nothing. The user and password
    // here repeat the ones every test passes to its PyftpdlibPeer, so the two must be changed
    // together.
    void connect(FtpControl& ftp, const PyftpdlibPeer& peer);
    // connect, then the session opened; false when it did not open.
    bool open(FtpControl& ftp, const PyftpdlibPeer& peer);

    // Recreated by init() before every test function and every data row, so each starts with empty
    // served and local folders; cleanup() deletes it again.
    std::unique_ptr<QTemporaryDir> dir_;
    // The folder the peer serves as its root. Tests write into it directly to plant remote files,
    // and read from it to check uploads without going through the engine.
    QString root_;
    // Local destination for downloads, kept apart from root_ so that a listing of the served tree
    // never shows downloaded copies.
    QString local_;
};

void tst_FtpControlPeers::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    root_ = dir_->filePath("served");
    local_ = dir_->filePath("local");
    // mkpath also succeeds when the folder already exists, so a false here means the temporary
    // folder itself could not be written.
    QVERIFY(QDir().mkpath(root_));
    QVERIFY(QDir().mkpath(local_));
}

void tst_FtpControlPeers::cleanup()
{
    // Resetting removes the whole temporary tree, including every file the peer wrote into root_
    // during the test.
    dir_.reset();
}

void tst_FtpControlPeers::connect(FtpControl& ftp, const PyftpdlibPeer& peer)
{
    ftp.HostAddress = peer.host();
    ftp.HostPort = peer.port();
    ftp.LoginUser = "tester";
    ftp.LoginPassword = "s3cret pass";
    ftp.TimeoutSeconds = 20;
}

bool tst_FtpControlPeers::open(FtpControl& ftp, const PyftpdlibPeer& peer)
{
    connect(ftp, peer);
    // On failure the code is printed in hex beside the description, so a failing
    // QVERIFY(open(...)) still shows why the session did not open.
    const FtpResult opened = ftp.OpenSession();
    if (!opened.ok())
        qWarning() << "OpenSession failed:" << Qt::hex << opened.code << opened.description;
    return opened.ok();
}

void tst_FtpControlPeers::sessionRoundTrip_data()
{
    // The shared helper declares the host and passive columns that sessionRoundTrip() fetches.
    addHostAndModeRows();
}

void tst_FtpControlPeers::sessionRoundTrip()
{
    QFETCH(QString, host);
    QFETCH(bool, passive);
    PyftpdlibPeer peer({.root = root_, .user = "tester", .password = "s3cret pass", .host = host});
    QVERIFY_PEER(peer);
    FtpControl ftp;
    FtpControlRecorder events(ftp);
    connect(ftp, peer);
    ftp.UsePassive = passive;

    // Before OpenSession the engine reports not connected; after it, idle in the server's root
    // "/".
    QCOMPARE(ftp.EngineState(), int(engineNotConnected));
    QVERIFY_FTP(ftp.OpenSession());
    QCOMPARE(ftp.EngineState(), int(engineIdle));
    QCOMPARE(ftp.ServerFolder(), QStringLiteral("/"));
    // The log must show PASS masked, and no joined line may hold any part of the real password.
    QVERIFY(events.log.contains("PASS ****"));
    QVERIFY(!events.log.join('\n').contains("s3cret"));

    // A folder name with a space checks that the whole name reaches the server; the path read back
    // below confirms it.
    QVERIFY_FTP(ftp.MakeFolder("sub dir"));
    QVERIFY_FTP(ftp.ChangeFolder("sub dir"));
    QCOMPARE(ftp.ServerFolder(), QStringLiteral("/sub dir"));

    // Binary up and down, byte for byte.
    const QString original = dir_->filePath("original.bin");
    // 3145739 bytes, 11 bytes past a 1 MiB boundary, so a transfer that drops or repeats a short
    // tail fails the hash below.
    QVERIFY(makeTestFile(original, 3 * 1024 * 1024 + 11, 7));
    QVERIFY_FTP(ftp.UploadFile(original, 0, "data file.bin", false));
    // Checked on the server's disk through root_, not through the engine, so a fault on both sides
    // cannot cancel out.
    QCOMPARE(sha256OfFile(root_ + "/sub dir/data file.bin"), sha256OfFile(original));
    // Cleared so the listing below holds only this folder's entries and not those of earlier
    // steps.
    events.clear();
    QVERIFY_FTP(ftp.ListFolder(""));
    QCOMPARE(events.names(), QStringList{"data file.bin"});
    QCOMPARE(events.entry("data file.bin")->size, 3 * 1024 * 1024 + 11);
    QCOMPARE(events.entry("data file.bin")->kind, int(entryFile));
    QVERIFY(events.entry("data file.bin")->date.isValid());
    QVERIFY_FTP(ftp.DownloadFile("data file.bin", 0, local_ + "/copy.bin"));
    QCOMPARE(sha256OfFile(local_ + "/copy.bin"), sha256OfFile(original));
    // lastDone is the final progress count the recorder saw; it must reach the full 3145739 bytes.
    QCOMPARE(events.lastDone, 3 * 1024 * 1024 + 11);
    // pyftpdlib's 150 names no size: SIZE gave it.
    QCOMPARE(events.lastTotal, 3 * 1024 * 1024 + 11);

    // Resume a download from a partial copy with REST.
    const QByteArray whole = readWholeFile(original);
    // The partial copy holds the first 1000000 bytes. Downloading from offset 1000000 must add
    // exactly the remaining 2145739, so the file ends equal to the original.
    QVERIFY(writeWholeFile(local_ + "/partial.bin", whole.left(1000000)));
    QVERIFY_FTP(ftp.DownloadFile("data file.bin", 1000000, local_ + "/partial.bin"));
    QCOMPARE(readWholeFile(local_ + "/partial.bin"), whole);

    // Append the rest of a file to a partial upload.
    QVERIFY(writeWholeFile(root_ + "/sub dir/appended.bin", whole.left(12345)));
    // Offset 12345 with append true sends only bytes 12345 onward. They are appended to the 12345
    // bytes already on the server, so the result equals the whole file.
    QVERIFY_FTP(ftp.UploadFile(original, 12345, "appended.bin", true));
    QCOMPARE(readWholeFile(root_ + "/sub dir/appended.bin"), whole);

    // ASCII: CR LF on the wire, the local line end on disk.
    ftp.TransferType = transferAscii;
    // With LF as the local line end, both copies must equal these bytes exactly. The CR LF used on
    // the wire must therefore be undone each way, including for the empty line.
    const QByteArray text = "one\ntwo\n\nthree\n";
    QVERIFY(writeWholeFile(local_ + "/text.txt", text));
    QVERIFY_FTP(ftp.UploadFile(local_ + "/text.txt", 0, "text.txt", false));
    QCOMPARE(readWholeFile(root_ + "/sub dir/text.txt"), text);
    QVERIFY_FTP(ftp.DownloadFile("text.txt", 0, local_ + "/text copy.txt"));
    QCOMPARE(readWholeFile(local_ + "/text copy.txt"), text);
    ftp.TransferType = transferBinary;

    QList<FtpFolderItem> items;
    // The three items are data file.bin, appended.bin and text.txt; partial.bin and the copies
    // went to local_, not to the server.
    QVERIFY_FTP(ftp.FolderItems("", 0, items));
    QCOMPARE(items.size(), 3);

    QVERIFY_FTP(ftp.RenameItem("text.txt", "renamed.txt"));
    QVERIFY(QFile::exists(root_ + "/sub dir/renamed.txt"));
    // The folder is emptied first, so the RemoveFolder below acts on an empty folder.
    for (const QString& name : QStringList{"renamed.txt", "data file.bin", "appended.bin"})
        QVERIFY_FTP(ftp.RemoveFile(name));
    // From /sub dir this returns to /, where the now-empty folder can be removed by name.
    QVERIFY_FTP(ftp.GoToParentFolder());
    QCOMPARE(ftp.ServerFolder(), QStringLiteral("/"));
    QVERIFY_FTP(ftp.RemoveFolder("sub dir"));
    QVERIFY(!QFile::exists(root_ + "/sub dir"));

    QVERIFY_FTP(ftp.CloseSession());
    QCOMPARE(ftp.EngineState(), int(engineNotConnected));
    // Exactly one disconnect event is recorded for the whole session, the one from CloseSession.
    QCOMPARE(events.disconnects, 1);
}

void tst_FtpControlPeers::folderTransfers_data()
{
    // The same tree is run once with MLSD and once with the server restricted to LIST, so both
    // listing parsers drive the folder walk.
    QTest::addColumn<bool>("noMlsd");
    QTest::newRow("MLSD offered") << false;
    QTest::newRow("LIST only") << true;
}

void tst_FtpControlPeers::folderTransfers()
{
    QFETCH(bool, noMlsd);
    // A local tree with a link to a folder (never followed) and a link to a file (sent as a file).
    const QString tree = dir_->filePath("tree");
    QVERIFY(QDir().mkpath(tree + "/sub/deeper"));
    QVERIFY(makeTestFile(tree + "/a.txt", 1000, 1));
    QVERIFY(makeTestFile(tree + "/sub/b.bin", 70000, 2));
    QVERIFY(makeTestFile(tree + "/sub/deeper/c d.bin", 5, 3));
    // Absolute link targets. The link to a folder must be skipped on upload, while the link to a
    // file must arrive holding the file's bytes.
    QVERIFY(QFile::link(tree + "/sub", tree + "/link to sub"));
    QVERIFY(QFile::link(tree + "/a.txt", tree + "/link to a.txt"));
    // The session works from /start, so the checks below can see that folder transfers put the
    // working folder back.
    QVERIFY(QDir().mkpath(root_ + "/start"));

    PyftpdlibPeer peer({.root = root_, .user = "tester", .password = "s3cret pass", .noMlsd = noMlsd});
    QVERIFY_PEER(peer);
    FtpControl ftp;
    FtpControlRecorder events(ftp);
    QVERIFY(open(ftp, peer));
    QVERIFY_FTP(ftp.ChangeFolder("/start"));

    QVERIFY_FTP(ftp.UploadFolder(tree + "/*", "/up", true, true));
    QCOMPARE(ftp.ServerFolder(), QStringLiteral("/start"));
    QCOMPARE(sha256OfFile(root_ + "/up/a.txt"), sha256OfFile(tree + "/a.txt"));
    QCOMPARE(sha256OfFile(root_ + "/up/link to a.txt"), sha256OfFile(tree + "/a.txt"));
    QCOMPARE(sha256OfFile(root_ + "/up/sub/b.bin"), sha256OfFile(tree + "/sub/b.bin"));
    QCOMPARE(sha256OfFile(root_ + "/up/sub/deeper/c d.bin"), sha256OfFile(tree + "/sub/deeper/c d.bin"));
    // Only "link to sub" is skipped, and with the link reason; the link to a file counts as sent.
    QVERIFY(!QFileInfo::exists(root_ + "/up/link to sub"));
    QCOMPARE(events.skipped.size(), size_t(1));
    QCOMPARE(events.skipped[0].reason, int(skippedLink));

    // A remote link to a folder is left alone on the way down too.
    QVERIFY(QFile::link(root_ + "/up/sub", root_ + "/up/remote link"));
    const QString down = local_ + "/down";
    // The target folder down does not exist yet; the checks below find it created together with
    // sub and sub/deeper.
    QVERIFY_FTP(ftp.DownloadFolder("/up/*", down, true));
    QCOMPARE(ftp.ServerFolder(), QStringLiteral("/start"));
    QCOMPARE(sha256OfFile(down + "/a.txt"), sha256OfFile(tree + "/a.txt"));
    QCOMPARE(sha256OfFile(down + "/sub/b.bin"), sha256OfFile(tree + "/sub/b.bin"));
    QCOMPARE(sha256OfFile(down + "/sub/deeper/c d.bin"), sha256OfFile(tree + "/sub/deeper/c d.bin"));
    // The server-side link to /up/sub is not copied, so sub's files arrive only once, under
    // down/sub.
    QVERIFY(!QFileInfo::exists(down + "/remote link"));

    // A mask and no recursion: only the folder's own matching files, into an existing folder.
    const QString masked = local_ + "/masked";
    QVERIFY(QDir().mkpath(masked));
    QVERIFY_FTP(ftp.ChangeFolder("/"));
    // A backslash separates folder and mask. With recursion off, only names at the top of /up that
    // end in .txt come down, and the uploaded "link to a.txt" is a plain file on the server by
    // now.
    QVERIFY_FTP(ftp.DownloadFolder("up\\*.txt", masked, false));
    QCOMPARE(QDir(masked).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{"a.txt", "link to a.txt"}));
    QCOMPARE(ftp.ServerFolder(), QStringLiteral("/"));
}

void tst_FtpControlPeers::hostileNamesAreSkipped()
{
    // The backslash and the control character are legal in Unix names on the server, but neither
    // may reach the local tree.
    QVERIFY(QDir().mkpath(root_ + "/evil"));
    QVERIFY(writeWholeFile(root_ + "/evil/good.txt", "good"));
    QVERIFY(writeWholeFile(root_ + "/evil/back\\slash", "x"));
    QVERIFY(writeWholeFile(root_ + "/evil/ctrl\x01" "char", "x"));
    // Per the checks below, these raw lines reach the LIST output: a parent escape, an absolute
    // path, and the . and .. entries.
    PyftpdlibPeer peer({.root = root_,
                        .user = "tester",
                        .password = "s3cret pass",
                        .noMlsd = true,
                        .listingLines = {"-rw-r--r--   1 u g 5 Jan  1  2020 ../escaped.txt",
                                         "-rw-r--r--   1 u g 5 Jan  1  2020 /etc/passwd",
                                         "drwxr-xr-x   2 u g 5 Jan  1  2020 ..",
                                         "drwxr-xr-x   2 u g 5 Jan  1  2020 ."}});
    QVERIFY_PEER(peer);
    FtpControl ftp;
    FtpControlRecorder events(ftp);
    QVERIFY(open(ftp, peer));
    const QString target = local_ + "/inner";
    // Recursive download of /evil into a folder that does not exist yet.
    QVERIFY_FTP(ftp.DownloadFolder("/evil/*", target, true));
    // QDir::Hidden is included so that any file written under a dot name would still show up here.
    QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"good.txt"});
    // Nothing lands beside the target folder either, which is where ../escaped.txt would point.
    QVERIFY(!QFileInfo::exists(local_ + "/escaped.txt"));
    QStringList skippedNames;
    for (const RecordedSkip& skip : events.skipped) {
        QCOMPARE(skip.reason, int(skippedUnsafeName));
        QVERIFY(skip.first.isEmpty());
        skippedNames << skip.second;
    }
    // Sorted because the order of the skip events is not part of the check.
    skippedNames.sort();
    // The . and .. lines are not among the skips: they are dropped without a skip event.
    QCOMPARE(skippedNames, (QStringList{"../escaped.txt", "/etc/passwd", "back\\slash", "ctrl\x01" "char"}));
    // Listings never hold the folder itself or its parent.
    events.clear();
    QVERIFY_FTP(ftp.ChangeFolder("/evil"));
    QVERIFY_FTP(ftp.ListFolder(""));
    QVERIFY(!events.names().contains("."));
    QVERIFY(!events.names().contains(".."));
}

void tst_FtpControlPeers::dosListing()
{
    QVERIFY(QDir().mkpath(root_ + "/Program Files"));
    QVERIFY(makeTestFile(root_ + "/report 1999.doc", 123456, 4));
    // Both a folder and a file have spaces in their names, so each name must be taken as the whole
    // remainder of its DOS-style line.
    PyftpdlibPeer peer({.root = root_, .user = "tester", .password = "s3cret pass", .noMlsd = true, .dosListing = true});
    QVERIFY_PEER(peer);
    FtpControl ftp;
    FtpControlRecorder events(ftp);
    QVERIFY(open(ftp, peer));
    QVERIFY_FTP(ftp.ListFolder(""));
    QCOMPARE(events.names(), (QStringList{"Program Files", "report 1999.doc"}));
    QCOMPARE(events.entry("Program Files")->kind, int(entryFolder));
    QCOMPARE(events.entry("report 1999.doc")->size, 123456);
    // Only the day is compared; it must be the day this test wrote the file.
    QCOMPARE(events.entry("report 1999.doc")->date.date(), QFileInfo(root_ + "/report 1999.doc").lastModified().date());
}

void tst_FtpControlPeers::keepsOrReplacesExistingFile()
{
    QVERIFY(makeTestFile(root_ + "/new.bin", 5000, 5));
    PyftpdlibPeer peer({.root = root_, .user = "tester", .password = "s3cret pass"});
    QVERIFY_PEER(peer);
    FtpControl ftp;
    FtpControlRecorder events(ftp);
    QVERIFY(open(ftp, peer));
    const QString target = local_ + "/existing.bin";
    QVERIFY(writeWholeFile(target, "old"));
    // The recorder refuses the replacement, so the first download keeps "old" and reports a single
    // kept-file skip.
    events.replaceExisting = false;
    QVERIFY_FTP(ftp.DownloadFile("new.bin", 0, target));
    // The engine asks once, naming the full local path of the existing file.
    QCOMPARE(events.existQuestions, QStringList{target});
    QCOMPARE(readWholeFile(target), QByteArray("old"));
    QCOMPARE(events.skipped.size(), size_t(1));
    QCOMPARE(events.skipped[0].reason, int(skippedKeptLocalFile));
    events.replaceExisting = true;
    // Now the recorder answers yes, and the file is replaced with the server's 5000 bytes.
    QVERIFY_FTP(ftp.DownloadFile("new.bin", 0, target));
    QCOMPARE(sha256OfFile(target), sha256OfFile(root_ + "/new.bin"));
    // A missing remote file fails and leaves the local one as it was.
    QVERIFY(!ftp.DownloadFile("missing.bin", 0, target).ok());
    QCOMPARE(sha256OfFile(target), sha256OfFile(root_ + "/new.bin"));
    // Hidden files are listed too, so no temporary or partial file may remain beside existing.bin
    // after the failed download.
    QCOMPARE(QDir(local_).entryList(QDir::Files | QDir::Hidden), QStringList{"existing.bin"});
}

void tst_FtpControlPeers::linksAndTimesInListings_data()
{
    QTest::addColumn<bool>("noMlsd");
    QTest::newRow("MLSD offered") << false;
    QTest::newRow("LIST only") << true;
}

void tst_FtpControlPeers::linksAndTimesInListings()
{
    QFETCH(bool, noMlsd);
    // A fixed UTC stamp, set on plain.txt below and compared with what each listing reports.
    const QDateTime stamp(QDate(2021, 6, 1), QTime(12, 34, 56), Qt::UTC);
    QVERIFY(QDir().mkpath(root_ + "/sub"));
    QVERIFY(writeWholeFile(root_ + "/plain.txt", "plain"));
    {
        // Scoped so the file is closed before the peer starts and serves it.
        QFile plain(root_ + "/plain.txt");
        QVERIFY(plain.open(QIODevice::ReadWrite) && plain.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    // Relative targets: "to sub" and "to plain" resolve inside root_, while "nowhere" points at a
    // missing name.
    QVERIFY(QFile::link("sub", root_ + "/to sub"));
    QVERIFY(QFile::link("plain.txt", root_ + "/to plain"));
    QVERIFY(QFile::link("gone", root_ + "/nowhere"));
    PyftpdlibPeer peer({.root = root_, .user = "tester", .password = "s3cret pass", .noMlsd = noMlsd});
    QVERIFY_PEER(peer);
    FtpControl ftp;
    FtpControlRecorder events(ftp);
    QVERIFY(open(ftp, peer));
    QVERIFY_FTP(ftp.ListFolder(""));
    // All three links are listed, the dangling one included.
    QCOMPARE(events.names(), (QStringList{"nowhere", "plain.txt", "sub", "to plain", "to sub"}));
    QCOMPARE(events.entry("plain.txt")->kind, int(entryFile));
    QCOMPARE(events.entry("sub")->kind, int(entryFolder));
    // Links keep the link kind whether their target is a folder, a file or missing.
    for (const QString link : {"to sub", "to plain", "nowhere"})
        QVERIFY2(events.entry(link)->kind == entryLink, qPrintable(link));
    QList<FtpFolderItem> items;
    // FolderItems must report the link kind too, not only the listing events.
    QVERIFY_FTP(ftp.FolderItems("", 0, items));
    const auto toSub = std::find_if(items.cbegin(), items.cend(), [](const FtpFolderItem& item) { return item.name == "to sub"; });
    QVERIFY(toSub != items.cend() && toSub->kind == entryLink);
    // MLSD times are UTC; LIST times are the server's clock as it shows them (a day of an
    // earlier year, without its time), read as this machine's.
    const QDateTime listed = events.entry("plain.txt")->date;
    if (noMlsd) {
        // LIST loses the stamp's time of day, so midnight of that day on the local clock is
        // expected.
        QCOMPARE(listed.toLocalTime(), QDateTime(stamp.date(), QTime(0, 0)));
    } else {
        QCOMPARE(listed.timeSpec(), Qt::UTC);
        QCOMPARE(listed, stamp);
    }
}

void tst_FtpControlPeers::onlyRegularFilesAreSent()
{
    // A pipe would block its open for ever, a device would never end: both are refused at once.
    const QString tree = dir_->filePath("tree");
    QVERIFY(QDir().mkpath(tree));
    QVERIFY(writeWholeFile(tree + "/a.txt", "a"));
    // mkfifo returns 0 on success; 0600 lets only this user open the pipe.
    QCOMPARE(::mkfifo(QFile::encodeName(tree + "/pipe.txt").constData(), 0600), 0);
    PyftpdlibPeer peer({.root = root_, .user = "tester", .password = "s3cret pass"});
    QVERIFY_PEER(peer);
    FtpControl ftp;
    FtpControlRecorder events(ftp);
    QVERIFY(open(ftp, peer));
    // A FIFO and /dev/zero each get localFileError with the exact message, and the check below
    // shows that no sent.bin was created.
    for (const QString& local : {tree + "/pipe.txt", QStringLiteral("/dev/zero")}) {
        const FtpResult result = ftp.UploadFile(local, 0, "sent.bin", false);
        QCOMPARE(result.code, localFileError);
        QCOMPARE(result.description, "Cannot send " + local + ": it is not a regular file.");
    }
    QVERIFY(!QFileInfo::exists(root_ + "/sent.bin"));
    // The *.txt mask matches both a.txt and pipe.txt. Only a.txt is sent, and the pipe is skipped
    // with its own reason and a log line.
    QVERIFY_FTP(ftp.UploadFolder(tree + "/*.txt", "/up", true, false));
    QCOMPARE(QDir(root_ + "/up").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"a.txt"});
    QCOMPARE(events.skipped.size(), size_t(1));
    QCOMPARE(events.skipped[0].reason, int(skippedNotAFile));
    QVERIFY(events.log.contains("Skipped " + tree + "/pipe.txt: it is not a regular file."));
}

void tst_FtpControlPeers::aBigListingComesInBatches()
{
    // 2500 empty files; each temporary QFile closes its file as soon as it is destroyed.
    for (int i = 0; i < 2500; ++i)
        QVERIFY(QFile(QStringLiteral("%1/entry-%2.dat").arg(root_).arg(i)).open(QIODevice::WriteOnly));
    PyftpdlibPeer peer({.root = root_, .user = "tester", .password = "s3cret pass"});
    QVERIFY_PEER(peer);
    FtpControl ftp;
    FtpControlRecorder events(ftp);
    QVERIFY(open(ftp, peer));
    QVERIFY_FTP(ftp.ListFolder(""));
    QCOMPARE(events.entries.size(), size_t(2500));
    // A few events for the whole folder, not one per entry.
    QVERIFY2(events.batches > 1 && events.batches <= 3, qPrintable(QString::number(events.batches)));
}

QUENMAR_TEST_MAIN(tst_FtpControlPeers)
#include "tst_ftpcontrolpeers.moc"
