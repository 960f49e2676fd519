// The download manager's own files hold URLs with FTP logins and saved passwords: whoever writes
// them, they are left for their user alone, also where an older run made them open to others.

#include "manager/historyfile.h"
#include "manager/settingsholder.h"
#include "platform/paths/paths.h"
#include "shared/language.h"
#include "tests/support/testenvironment.h"

#include <QtTest>

#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/stat.h>

namespace fs = std::filesystem;

using Writer = std::function<void()>;
Q_DECLARE_METATYPE(Writer)

namespace {

unsigned modeOf(const fs::path& file)
{
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Nothing of the process's own mask narrows what a writer asks for.
class OpenUmask {
public:
    OpenUmask() : previous_(::umask(0)) {}
    ~OpenUmask() { ::umask(previous_); }

private:
    mode_t previous_;
};

} // namespace

class tst_StoredFileModes : public QObject {
    Q_OBJECT

private slots:
    void ownerOnly_data();
    void ownerOnly();
};

void tst_StoredFileModes::ownerOnly_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Writer>("write");
    QTest::addColumn<bool>("existsOpen");

    const Writer history = [] {
        QVERIFY(writeHistoryFile(historyFilePath(), {{"/d/a.zip", "0%", "N/A", "N/A", "Not Downloaded",
                                                         "ftp://user:secret@127.0.0.1/a.zip"}},
                                 {}, "1/2/24"));
    };
    const Writer settings = [] { QVERIFY(SettingsHolder::instance().saveToIni()); };
    const Writer errorLog = [] { WriteErrorLog(QStringLiteral("Error Description: x")); };
    for (const bool existsOpen : {false, true}) {
        const char* how = existsOpen ? "over a file open to all" : "new";
        QTest::addRow("History.ini, %s", how) << "History.ini" << history << existsOpen;
        QTest::addRow("Settings.ini, %s", how) << "Settings.ini" << settings << existsOpen;
        QTest::addRow("errorlog.txt, %s", how) << "errorlog.txt" << errorLog << existsOpen;
    }
}

void tst_StoredFileModes::ownerOnly()
{
    QFETCH(QString, name);
    QFETCH(Writer, write);
    QFETCH(bool, existsOpen);
    const fs::path file = platform::dataDir() / name.toStdString();
    fs::remove(file);
    const OpenUmask umask;
    if (existsOpen) {
        std::ofstream(file) << "older\r\n";
        fs::permissions(file, static_cast<fs::perms>(0666));
        QCOMPARE(modeOf(file), 0666u);
    }
    write();
    QVERIFY(fs::file_size(file) > 0);
    QCOMPARE(modeOf(file), 0600u);
}

QUENMAR_TEST_MAIN(tst_StoredFileModes)
#include "tst_storedfilemodes.moc"
