/*
 * Checks clsLocalPaths, which reads local folders and reports each entry and each finished folder
 * by signal. It also checks the wildcard matching of MatchesMask and the single-item file
 * operations, which ask through message boxes. One lister lives for the whole test case, and its
 * log callback fills logged_, which init() empties before each function. A Recorder made in a
 * function turns the scan signals into lists. A ScriptedPrompts answers each box and keeps what
 * was asked, so tests compare texts, titles, buttons and icons. Each function works in a
 * QTemporaryDir of its own.
 */
#include "ftpclient/clslocalpaths.h"
#include "ftpclient/wildcard.h"
#include "platform/ui/scriptedprompts.h"
#include "tests/ftpclient/ftpclienttesthelpers.h"
#include "tests/support/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

using platform::ui::Answer;
using platform::ui::Buttons;
using platform::ui::Icon;
using platform::ui::ScriptedPrompts;

namespace {

// One reported entry: its date, its size in 64 bits, and its attribute flags.
struct Entry {
    QDateTime date;
    qint64 size = 0;
    qint16 attributes = 0;
};

// What a scan reported, by entry name, and the folders it finished.
struct Recorder {
    QStringList order;
    QMap<QString, Entry> entries;
    QStringList finished;
    QObject context; // the connections end with the recorder

    // order keeps every report in arrival order, duplicates included, while entries keeps only the
    // last report for each name.
    explicit Recorder(clsLocalPaths& lister)
    {
        QObject::connect(&lister, &clsLocalPaths::UpdateLocalEntry, &context,
                         [this](const QString& name, const QDateTime& date, qint64 size, qint16 attributes) {
                             order << name;
                             entries[name] = {date, size, attributes};
                         });
        QObject::connect(&lister, &clsLocalPaths::AddToLocalPaths, &context,
                         [this](const QString& path) { finished << path; });
    }
};


} // namespace

class TestLocalPaths : public QObject {
    Q_OBJECT

    QStringList logged_;
    // Shared by every function, so each function makes its own Recorder; the lambda adds each log
    // line to logged_.
    clsLocalPaths lister_{[this](const QString& line) { logged_ << line; }};

private slots:
    void init() { logged_.clear(); }

    void masks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<bool>("matches");
        // The rows show that matching ignores letter case, that "*.*" matches names with no dot or
        // a leading one, that brackets are literal, and that an empty mask matches anything.
        QTest::newRow("star dot star, no extension") << "README" << "*.*" << true;
        QTest::newRow("star dot star, hidden") << ".profile" << "*.*" << true;
        QTest::newRow("star") << "a.b.c" << "*" << true;
        QTest::newRow("extension") << "photo.gif" << "*.gif" << true;
        QTest::newRow("extension, other case") << "PHOTO.GIF" << "*.gif" << true;
        QTest::newRow("other extension") << "photo.png" << "*.gif" << false;
        QTest::newRow("longer extension") << "photo.gifs" << "*.gif" << false;
        QTest::newRow("question mark") << "a1.txt" << "a?.txt" << true;
        QTest::newRow("question mark needs one") << "a.txt" << "a?.txt" << false;
        QTest::newRow("star in the middle") << "report-2024.txt" << "report*.txt" << true;
        QTest::newRow("brackets are plain") << "[a].txt" << "[a].txt" << true;
        QTest::newRow("bracket no class") << "a.txt" << "[a].txt" << false;
        QTest::newRow("empty mask") << "a" << "" << true;
    }

    void masks()
    {
        QFETCH(QString, name);
        QFETCH(QString, mask);
        QFETCH(bool, matches);
        QCOMPARE(MatchesMask(name, mask), matches);
    }

    // Names keep their letter case; "." and ".." never show; hidden entries do; a link is
    // reported as what it leads to, a dangling one as unreadable; sizes are 64-bit.
    void scanReportsEveryEntry()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + '/';
        QVERIFY(writeWholeFile(folder + "Notes.TXT", "12345"));
        QVERIFY(writeWholeFile(folder + ".hidden", "x"));
        QVERIFY(QDir().mkdir(folder + "Docs"));
        QVERIFY(QFile::link(folder + "Docs", folder + "docs-link"));
        QVERIFY(QFile::link(folder + "gone", folder + "dangling"));
        QFile sparse(folder + "big.iso");
        QVERIFY(sparse.open(QIODevice::WriteOnly));
        // 5 * 1024^3 + 7 = 5368709127 bytes, past the 32-bit range, so a size kept in 32 bits
        // would not compare equal below.
        QVERIFY(sparse.resize(5LL * 1024 * 1024 * 1024 + 7));
        sparse.close();
        QVERIFY(writeWholeFile(folder + "readonly.txt", "x"));
        // Owner read only, so the scan must flag the file attrReadOnly.
        QFile::setPermissions(folder + "readonly.txt", QFileDevice::ReadOwner);
        const QDateTime stamp(QDate(2021, 6, 15), QTime(14, 30, 0));
        QFile notes(folder + "Notes.TXT");
        QVERIFY(notes.open(QIODevice::ReadWrite));
        // Sets the modification time through the open file; the scan must report exactly this
        // date.
        QVERIFY(notes.setFileTime(stamp, QFileDevice::FileModificationTime));
        notes.close();

        Recorder seen(lister_);
        lister_.RetrieveLocalFolderContents(folder);
        // The folder finishes exactly once, reported with the trailing slash it was given.
        QCOMPARE(seen.finished, QStringList({folder}));
        QStringList names = seen.order;
        // Sorted, since only the set of names is checked, not the scan order.
        names.sort();
        QCOMPARE(names, QStringList({".hidden", "Docs", "Notes.TXT", "big.iso", "dangling", "docs-link", "readonly.txt"}));
        QCOMPARE(seen.entries["Notes.TXT"].size, 5);
        QCOMPARE(seen.entries["Notes.TXT"].date, stamp);
        // A plain writable file carries attrArchive alone, while a folder, reached directly or
        // through a link, carries attrFolder alone.
        QCOMPARE(seen.entries["Notes.TXT"].attributes, clsLocalPaths::attrArchive);
        QCOMPARE(seen.entries["big.iso"].size, 5LL * 1024 * 1024 * 1024 + 7);
        QCOMPARE(seen.entries[".hidden"].attributes, clsLocalPaths::attrHidden | clsLocalPaths::attrArchive);
        QCOMPARE(seen.entries["Docs"].attributes, clsLocalPaths::attrFolder);
        QCOMPARE(seen.entries["docs-link"].attributes, clsLocalPaths::attrFolder);
        // A link whose target is missing is still reported, flagged unreadable, rather than left
        // out.
        QCOMPARE(seen.entries["dangling"].attributes, clsLocalPaths::attrUnreadable);
        QCOMPARE(seen.entries["readonly.txt"].attributes, clsLocalPaths::attrReadOnly | clsLocalPaths::attrArchive);
        // A successful plain scan writes nothing to the log.
        QVERIFY(logged_.isEmpty());
    }

    void emptyFolderFinishesOnce()
    {
        QTemporaryDir dir;
        Recorder seen(lister_);
        lister_.RetrieveLocalFolderContents(dir.path() + '/');
        QVERIFY(seen.order.isEmpty());
        // Even with no entries, the finish is reported, once.
        QCOMPARE(seen.finished, QStringList({dir.path() + '/'}));
    }

    void patternScan()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + '/';
        QVERIFY(writeWholeFile(folder + "a.gif", "x"));
        QVERIFY(writeWholeFile(folder + "B.GIF", "x"));
        QVERIFY(writeWholeFile(folder + "c.png", "x"));
        QVERIFY(QDir().mkdir(folder + "pics.gif"));
        Recorder seen(lister_);
        lister_.RetrieveDefinedLocalFolderContents(folder, "*.gif");
        QStringList names = seen.order;
        names.sort();
        // B.GIF matches "*.gif" regardless of case, and the folder pics.gif matches too, so the
        // mask applies to folders as well as files.
        QCOMPARE(names, QStringList({"B.GIF", "a.gif", "pics.gif"}));
        QCOMPARE(seen.finished, QStringList({folder}));
    }

    // The pattern scan stops at an entry it cannot read, with the box and the log line.
    void patternScanStopsAtAnUnreadableEntry()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + '/';
        QVERIFY(QFile::link(folder + "gone", folder + "dangling.gif"));
        Recorder seen(lister_);
        ScriptedPrompts prompts;
        prompts.answer(Answer::Ok);
        // The dangling link matches the mask, so it is the entry the scan cannot read. The box and
        // the log name the folder, not the entry, and the folder never finishes.
        lister_.RetrieveDefinedLocalFolderContents(folder, "*.gif");
        QVERIFY(seen.finished.isEmpty());
        QCOMPARE(prompts.asked().at(0).text, "Cannot read the contents of " + folder);
        QCOMPARE(logged_, QStringList({"Cannot read the contents of " + folder}));
    }

    void folderThatCannotBeRead_data()
    {
        QTest::addColumn<bool>("definedScan");
        QTest::newRow("plain") << false;
        QTest::newRow("pattern") << true;
    }

    void folderThatCannotBeRead()
    {
        QFETCH(bool, definedScan);
        QTemporaryDir dir;
        const QString folder = dir.path() + "/missing/";
        Recorder seen(lister_);
        ScriptedPrompts prompts;
        prompts.answer(Answer::Ok);
        if (definedScan)
            lister_.RetrieveDefinedLocalFolderContents(folder, "*.*");
        else
            lister_.RetrieveLocalFolderContents(folder);
        QVERIFY(seen.order.isEmpty());
        QVERIFY(seen.finished.isEmpty());
        // One box per failure: the plain scan shows it without a log line, and the pattern scan
        // also logs it.
        QCOMPARE(prompts.asked().size(), 1u);
        QCOMPARE(prompts.asked()[0].text, "Cannot read the contents of " + folder);
        QCOMPARE(prompts.asked()[0].title, QString("FTP Client[Error]"));
        QCOMPARE(prompts.asked()[0].icon, Icon::Critical);
        QCOMPARE(logged_.size(), definedScan ? 1 : 0);
    }

    // A folder is read while the window's events go on; a scan started from one of them (the
    // user moved on) ends the running one, whose entries never mix with the new folder's, and
    // a lister that goes away during its scan reports nothing more.
    void aNewScanEndsTheRunningOne()
    {
        QTemporaryDir dir;
        const QString big = dir.path() + "/big/";
        const QString small = dir.path() + "/small/";
        QVERIFY(QDir().mkpath(big) && QDir().mkpath(small));
        // 5000 files, so big would still have entries to report after its first if the running
        // scan went on.
        for (int i = 0; i < 5000; ++i)
            QVERIFY(QFile(big + QString::number(i)).open(QIODevice::WriteOnly));
        QVERIFY(writeWholeFile(small + "only.txt", "x"));
        Recorder seen(lister_);
        bool movedOn = false;
        QObject context;
        // Connected after the Recorder, so this slot runs second: the first entry of big is
        // already in order and is cleared here before small is scanned.
        connect(&lister_, &clsLocalPaths::UpdateLocalEntry, &context, [&] {
            if (movedOn)
                return;
            movedOn = true;
            seen.order.clear();
            lister_.RetrieveLocalFolderContents(small);
        });
        lister_.RetrieveLocalFolderContents(big);
        // Only small's entry remains and only small finished, so big reported nothing after its
        // first entry and never finished.
        QCOMPARE(seen.order, QStringList({"only.txt"}));
        QCOMPARE(seen.finished, QStringList({small}));

        // A lister with no log callback. The handler destroys it on its first entry, and a count
        // of 1 shows that its scan reported nothing afterwards.
        auto gone = std::make_unique<clsLocalPaths>(nullptr);
        int reported = 0;
        connect(gone.get(), &clsLocalPaths::UpdateLocalEntry, &context, [&] {
            ++reported;
            gone.reset();
        });
        gone->RetrieveLocalFolderContents(big);
        QCOMPARE(reported, 1);
    }

    void drivesStartWithTheRoot()
    {
        QSignalSpy found(&lister_, &clsLocalPaths::LogicalDriveFound);
        lister_.RetrieveLogicalDrives();
        QVERIFY(!found.isEmpty());
        // The root "/" comes first; the loop checks that every root is an existing folder ending
        // in '/'.
        QCOMPARE(found.first().first().toString(), QString("/"));
        QStringList roots;
        for (const auto& call : found) {
            const QString root = call.first().toString();
            QVERIFY2(root.endsWith('/') && QFileInfo(root).isDir(), qPrintable(root));
            roots << root;
        }
        // removeDuplicates returns how many it removed, so 0 means each root was found once.
        QCOMPARE(roots.removeDuplicates(), 0);
    }

    void singleItemOperations()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + '/';
        QVERIFY(writeWholeFile(folder + "a.txt", "A"));
        QVERIFY(writeWholeFile(folder + "b.txt", "B"));

        QVERIFY(lister_.CreateLocalFolder(folder + "New Folder"));
        QVERIFY(QFileInfo(folder + "New Folder").isDir());
        // Renaming across folders moves the file into New Folder.
        QVERIFY(lister_.RenameLocalFile(folder + "a.txt", folder + "New Folder/moved.txt"));
        QVERIFY(QFileInfo::exists(folder + "New Folder/moved.txt"));
        QVERIFY(lister_.DeleteLocalFile(folder + "New Folder/moved.txt"));
        // Succeeds only because moved.txt was deleted first, leaving New Folder empty.
        QVERIFY(lister_.RemoveLocalFolder(folder + "New Folder"));
        QVERIFY(!QFileInfo::exists(folder + "New Folder"));
    }

    void singleItemFailures_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("message");
        // operation picks the call in the switch below: 0 delete, 1 rename, 2 remove, 3 create.
        // message is the start of the box text.
        QTest::newRow("delete missing") << 0 << "none.txt" << "" << "Cannot delete ";
        QTest::newRow("delete a folder") << 0 << "sub" << "" << "Cannot delete ";
        // Rename refuses to replace an existing file rather than overwrite it.
        QTest::newRow("rename onto an existing file") << 1 << "a.txt" << "b.txt" << "Cannot rename ";
        QTest::newRow("rename missing") << 1 << "none" << "c.txt" << "Cannot rename ";
        QTest::newRow("remove a folder with content") << 2 << "sub" << "" << "Cannot remove ";
        QTest::newRow("create existing") << 3 << "sub" << "" << "Cannot create ";
    }

    void singleItemFailures()
    {
        QFETCH(int, operation);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString folder = dir.path() + '/';
        QVERIFY(writeWholeFile(folder + "a.txt", "A"));
        QVERIFY(writeWholeFile(folder + "b.txt", "B"));
        QVERIFY(QDir().mkdir(folder + "sub"));
        QVERIFY(writeWholeFile(folder + "sub/inner", "x"));

        ScriptedPrompts prompts;
        // Cancel is the scripted answer; the call must still return false.
        prompts.answer(Answer::Cancel);
        // Starts true, so the check below passes only through a false returned by the call.
        bool done = true;
        switch (operation) {
        case 0: done = lister_.DeleteLocalFile(folder + first); break;
        case 1: done = lister_.RenameLocalFile(folder + first, folder + second); break;
        case 2: done = lister_.RemoveLocalFolder(folder + first); break;
        default: done = lister_.CreateLocalFolder(folder + first); break;
        }
        QVERIFY(!done);
        QCOMPARE(prompts.asked().size(), 1u);
        // The box names the first path only: for the rename onto b.txt it reads "Cannot rename "
        // plus the folder and a.txt.
        QCOMPARE(prompts.asked()[0].text, message + folder + first);
        QCOMPARE(prompts.asked()[0].title, QString("FTP Client[Notice]"));
        QCOMPARE(prompts.asked()[0].buttons, Buttons::OkCancel);
        QCOMPARE(prompts.asked()[0].icon, Icon::Critical);
        // Nothing is lost: both files of a refused rename keep their content.
        QCOMPARE(readWholeFile(folder + "a.txt"), QByteArray("A"));
        QCOMPARE(readWholeFile(folder + "b.txt"), QByteArray("B"));
        QVERIFY(QFileInfo::exists(folder + "sub/inner"));
    }
};

QUENMAR_TEST_MAIN(TestLocalPaths)
#include "tst_clslocalpaths.moc"
