// The temporaries that atomic saves and downloads write beside their targets: a writer killed
// mid-save leaves one behind, and the next write into that folder removes it once it is stale,
// never a live writer's temporary and never any other file.

#include "platform/ftpengine/localtarget.h"
#include "platform/registry/registry.h"
#include "platform/textfile/atomicfile.h"
#include "platform/textfile/temporaries.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QProcess>

#include <fstream>
#include <iostream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A name the cleanup removes: a leading dot, the target's name, 16 lowercase hex digits and the
// .quenmar-tmp suffix; the rows below change one part at a time.
constexpr auto ourShape = ".History.ini.0123456789abcdef.quenmar-tmp";

// Child process: starts saving file, reports its temporary and waits to be killed mid-save.
int runHeldSave(const char* file)
{
    fs::path temporary;
    const int fd = platform::createTemporaryBeside(file, fs::perms::owner_read | fs::perms::owner_write, temporary);
    // Exit code 1 means the save could not start; the parent then finds no path or no file and the
    // test fails.
    if (fd < 0 || ::write(fd, "half a file", 11) != 11)
        return 1;
    // endl flushes, so the parent's readLine gets the path while this process is still sleeping.
    std::cout << temporary.string() << std::endl;
    // Two minutes outlasts every step of a test; returning 2 means the parent never killed it.
    std::this_thread::sleep_for(std::chrono::minutes(2));
    return 2;
}

// As if written longer ago than any live save takes.
void makeOld(const fs::path& file)
{
    // UTIME_OMIT leaves the access time alone, the modification time goes an hour back, and
    // AT_SYMLINK_NOFOLLOW ages a link itself rather than its target.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
    QVERIFY2(::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0, file.c_str());
}

void createFile(const fs::path& file)
{
    std::ofstream(file, std::ios::binary) << "some bytes";
    QVERIFY(fs::exists(file));
}

enum class NextWrite { AtomicSave, RegistryWrite, FtpDownload };

void writeInto(const fs::path& folder, NextWrite kind)
{
    // Three writers that put temporaries beside their targets; the rows check that each clears
    // stale temporaries from the folder it writes into.
    switch (kind) {
    case NextWrite::AtomicSave: QVERIFY(platform::writeFileAtomically(folder / "Settings.ini", "x")); break;
    case NextWrite::RegistryWrite:
        QVERIFY(platform::Registry(folder / "Some.hive").setValue("Software", "Timeout", "30"));
        break;
    case NextWrite::FtpDownload: {
        platform::ftpengine::LocalTarget target(folder / "download.bin", 0);
        target.write("data");
        target.commit();
        break;
    }
    }
}

} // namespace

Q_DECLARE_METATYPE(NextWrite)

class TestTemporaries : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    fs::path folder_;

    // Starts a save in another process and returns it once its temporary exists.
    std::unique_ptr<QProcess> startHeldSave(fs::path& temporary)
    {
        auto child = std::make_unique<QProcess>();
        // Restarts this test binary with --held-save, which childRole turns into runHeldSave
        // instead of running the tests.
        child->start(QCoreApplication::applicationFilePath(),
                     {"--held-save", QString::fromStdString((folder_ / "History.ini").string())});
        if (!child->waitForStarted(10000))
            return nullptr;
        // Waits in 10 s steps until a whole line is buffered or a wait fails.
        while (!child->canReadLine() && child->waitForReadyRead(10000)) {
        }
        temporary = child->readLine().trimmed().toStdString();
        // Null when the child printed nothing usable or the path does not exist; the caller's
        // QVERIFY then fails.
        return fs::exists(temporary) ? std::move(child) : nullptr;
    }

    static void kill(QProcess& child)
    {
        child.kill();
        QVERIFY(child.waitForFinished(10000));
    }

private slots:
    void init()
    {
        // Each function and data row gets its own folder, so one test's temporaries are never
        // cleaned or counted by another.
        folder_ = fs::path(dir_.path().toStdString()) / QTest::currentTestFunction();
        if (const char* row = QTest::currentDataTag())
            folder_ /= row;
        fs::create_directories(folder_);
    }

    void killedSaveIsCleanedByTheNextWrite_data()
    {
        QTest::addColumn<NextWrite>("next");
        QTest::newRow("atomic save") << NextWrite::AtomicSave;
        QTest::newRow("registry write") << NextWrite::RegistryWrite;
        QTest::newRow("FTP download") << NextWrite::FtpDownload;
    }
    void killedSaveIsCleanedByTheNextWrite()
    {
        QFETCH(NextWrite, next);
        fs::path temporary;
        const auto child = startHeldSave(temporary);
        QVERIFY(child);
        kill(*child);
        QVERIFY(platform::isTemporaryName(temporary.filename().string()));

        // Fresh, it may still be a save under way on a clock that runs behind.
        writeInto(folder_, next);
        QVERIFY(fs::exists(temporary));
        makeOld(temporary);
        // Once aged an hour, the same temporary counts as stale, and this write removes it.
        writeInto(folder_, next);
        QVERIFY(!fs::exists(temporary));
        // No temporary remains, including any the writes themselves used.
        for (const auto& entry : fs::directory_iterator(folder_))
            QVERIFY2(!platform::isTemporaryName(entry.path().filename().string()), entry.path().c_str());
    }

    void liveWritersTemporaryIsKept()
    {
        fs::path temporary;
        const auto child = startHeldSave(temporary);
        QVERIFY(child);
        // Aged but still held by a running writer, the temporary must survive; only after the kill
        // does the next save remove it.
        makeOld(temporary);
        writeInto(folder_, NextWrite::AtomicSave);
        QVERIFY(fs::exists(temporary));
        kill(*child);
        writeInto(folder_, NextWrite::AtomicSave);
        QVERIFY(!fs::exists(temporary));
    }

    void onlyOurStaleTemporariesGo_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("removed");
        QTest::newRow("ours") << ourShape << "file" << true;
        QTest::newRow("ours, short name") << ".a.fedcba9876543210.quenmar-tmp" << "file" << true;
        QTest::newRow("download state file") << "setup.zip.state" << "file" << false;
        QTest::newRow("hidden state file") << ".setup.zip.quenmar-state" << "file" << false;
        QTest::newRow("capital digits") << ".History.ini.0123456789ABCDEF.quenmar-tmp" << "file" << false;
        QTest::newRow("too few digits") << ".History.ini.0123456789abcde.quenmar-tmp" << "file" << false;
        QTest::newRow("not hidden") << "History.ini.0123456789abcdef.quenmar-tmp" << "file" << false;
        QTest::newRow("another program's") << ".History.ini.4021356789.tmp" << "file" << false;
        QTest::newRow("folder of our shape") << ourShape << "folder" << false;
        QTest::newRow("link of our shape") << ourShape << "link" << false;
        QTest::newRow("another user's") << ourShape << "foreign" << false;
    }
    void onlyOurStaleTemporariesGo()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        const fs::path path = folder_ / name.toStdString();
        const fs::path linked = folder_ / "linked";
        if (kind == "folder") {
            fs::create_directory(path);
        } else if (kind == "link") {
            createFile(linked);
            makeOld(linked);
            fs::create_symlink(linked, path);
        } else {
            createFile(path);
        }
        if (kind == "foreign") {
            if (::geteuid() != 0)
                QSKIP("only root can give a file to another user");
            QCOMPARE(::chown(path.c_str(), 65534, 65534), 0);
        }
        // For the link row this ages the link itself; its target was aged when it was created.
        makeOld(path);
        writeInto(folder_, NextWrite::AtomicSave);
        // symlink_status checks the name itself, so a kept link counts as present wherever it
        // points.
        QCOMPARE(fs::exists(fs::symlink_status(path)), !removed);
        // Removing a link must not take the file it points to.
        if (kind == "link")
            QVERIFY(fs::exists(linked));
    }

    void longNamesGetAShortTemporary()
    {
        // 200 + 2 + 40 + 4 = 246 bytes, within the 255-byte name limit, but a dot, 16 digits, a
        // dot and the 12-byte suffix would make 276.
        const std::string name = std::string(200, 'n') + "\xC3\xA9" + std::string(40, 'e') + ".txt";
        QVERIFY(platform::writeFileAtomically(folder_ / name, "whole"));
        QVERIFY(fs::exists(folder_ / name));
        // The largest 64-bit value, whose hex form uses all 16 digits.
        const std::string temporary = platform::temporaryName(name, 0xFFFFFFFFFFFFFFFF);
        QVERIFY(temporary.size() < 255);
        QVERIFY(platform::isTemporaryName(temporary));
    }
};

// The save that a test kills.
std::optional<int> childRole(int argc, char** argv)
{
    // Only the exact --held-save form with one path selects the child role; nullopt lets the tests
    // run as usual.
    if (argc == 3 && std::string_view(argv[1]) == "--held-save")
        return runHeldSave(argv[2]);
    return std::nullopt;
}

QUENMAR_TEST_MAIN_WITH_CHILD_ROLES(TestTemporaries, childRole)

#include "tst_temporaries.moc"
