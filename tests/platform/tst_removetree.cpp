/*
 * Tests removeTree, which deletes a whole tree, and removeFolderContents, which empties a folder
 * but keeps it. Both report the result as a std::error_code. Each test builds files, folders and
 * symbolic links inside a QTemporaryDir. The tests check that links are removed as entries and
 * never followed. Both functions also take an optional relative path below a base; no part of that
 * path is followed through a link, and a path that climbs out with ".." is refused.
 */
#include "platform/paths/removetree.h"
#include "tests/support/testenvironment.h"
#include "tests/support/wholefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

std::filesystem::path fsPath(const QString& path)
{
    // The path goes through toStdString, so it reaches std::filesystem as UTF-8 bytes.
    return std::filesystem::path(path.toStdString());
}

} // namespace

class TestRemoveTree : public QObject {
    Q_OBJECT

private slots:
    // A tree with read-only files, nested folders and links that lead out of it: the tree goes,
    // what the links point at stays.
    void removesTreeWithoutFollowingLinks()
    {
        QTemporaryDir dir;
        const QString outside = dir.filePath("outside");
        QVERIFY(QDir().mkpath(outside + "/keep"));
        QVERIFY(writeWholeFile(outside + "/keep/file.txt", "x"));
        const QString tree = dir.filePath("log");
        QVERIFY(QDir().mkpath(tree + "/a/b"));
        QVERIFY(writeWholeFile(tree + "/FTP.log", "x"));
        QVERIFY(writeWholeFile(tree + "/a/b/deep.log", "x"));
        // The read-only file must still be removed along with the rest.
        QFile::setPermissions(tree + "/a/b/deep.log", QFileDevice::ReadOwner);
        // One link leads to a folder outside the tree and one to a file outside it. Following
        // either one would delete outside/keep/file.txt.
        QVERIFY(QFile::link(outside, tree + "/folder-link"));
        QVERIFY(QFile::link(outside + "/keep/file.txt", tree + "/a/file-link"));

        // The trailing slash on the tree's path is accepted.
        QCOMPARE(platform::removeTree(fsPath(tree + "/")), std::error_code());
        QVERIFY(!QFileInfo::exists(tree));
        QVERIFY(QFileInfo::exists(outside + "/keep/file.txt"));
    }

    void linkAsTheTreeIsRemovedItself()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("target")));
        QVERIFY(writeWholeFile(dir.filePath("target/file"), "x"));
        // Here the path given to removeTree is itself a link to a folder.
        QVERIFY(QFile::link(dir.filePath("target"), dir.filePath("log")));

        QCOMPARE(platform::removeTree(fsPath(dir.filePath("log"))), std::error_code());
        // isSymLink is used because exists would follow the link. False means the link itself is
        // gone, while the target's file stays.
        QVERIFY(!QFileInfo(dir.filePath("log")).isSymLink());
        QVERIFY(QFileInfo::exists(dir.filePath("target/file")));
    }

    void missingPathSaysSo()
    {
        QTemporaryDir dir;
        // A missing path is reported as no_such_file_or_directory by both functions, not as
        // success.
        QCOMPARE(platform::removeTree(fsPath(dir.filePath("none"))),
                 std::make_error_code(std::errc::no_such_file_or_directory));
        QCOMPARE(platform::removeFolderContents(fsPath(dir.filePath("none"))),
                 std::make_error_code(std::errc::no_such_file_or_directory));
    }

    void contentsGoFolderStays()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("files/sub")));
        QVERIFY(writeWholeFile(dir.filePath("files/sub/a"), "x"));
        QVERIFY(writeWholeFile(dir.filePath("files/.hidden"), "x"));
        // The link "up" points at the temporary folder itself, so following it would empty
        // everything, files/ included.
        QVERIFY(QFile::link(dir.path(), dir.filePath("files/up")));

        QCOMPARE(platform::removeFolderContents(fsPath(dir.filePath("files"))), std::error_code());
        // Hidden and system entries must be gone as well.
        QVERIFY(QDir(dir.filePath("files")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        QVERIFY(QFileInfo(dir.filePath("files")).isDir());
    }

    // A folder given as a link is not emptied through it.
    void contentsOfALinkedFolderAreLeftAlone()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("real")));
        QVERIFY(writeWholeFile(dir.filePath("real/a"), "x"));
        QVERIFY(QFile::link(dir.filePath("real"), dir.filePath("link")));

        // An error_code converts to true only when it holds an error, so this requires
        // removeFolderContents to refuse the link.
        QVERIFY(platform::removeFolderContents(fsPath(dir.filePath("link"))));
        QVERIFY(QFileInfo::exists(dir.filePath("real/a")));
    }

    // Below a trusted base no part of the path is followed when it is a link.
    void belowABaseNoPartIsFollowed()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("elsewhere/files")));
        QVERIFY(writeWholeFile(dir.filePath("elsewhere/files/precious"), "x"));
        QVERIFY(QDir().mkpath(dir.filePath("base")));
        QVERIFY(QFile::link(dir.filePath("elsewhere"), dir.filePath("base/Trash")));

        // base/Trash is a link, so both calls return an error and the file behind the link stays.
        QVERIFY(platform::removeFolderContents(fsPath(dir.filePath("base")), "Trash/files"));
        QVERIFY(platform::removeTree(fsPath(dir.filePath("base")), "Trash/files/precious"));
        QVERIFY(QFileInfo::exists(dir.filePath("elsewhere/files/precious")));
        // A relative path that leaves the base through ".." gives invalid_argument.
        QCOMPARE(platform::removeTree(fsPath(dir.filePath("base")), "../elsewhere"),
                 std::make_error_code(std::errc::invalid_argument));

        QVERIFY(QFile::remove(dir.filePath("base/Trash")));
        QVERIFY(QDir().mkpath(dir.filePath("base/Trash/files/sub")));
        QVERIFY(writeWholeFile(dir.filePath("base/Trash/files/sub/old"), "x"));
        // Once Trash is a real folder, the same kind of relative path, here with a trailing slash,
        // empties Trash/files.
        QCOMPARE(platform::removeFolderContents(fsPath(dir.filePath("base")), "Trash/files/"), std::error_code());
        QVERIFY(QDir(dir.filePath("base/Trash/files")).isEmpty());
    }
};

QUENMAR_TEST_MAIN(TestRemoveTree)
#include "tst_removetree.moc"
