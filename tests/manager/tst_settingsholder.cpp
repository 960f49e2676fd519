/*
 * Checks how SettingsHolder fills itself from two stores: load reads values written with
 * storeSetting into its stored texts and into the Dest save-location globals, while loadFromIni
 * and saveToIni read and write a line-based ini file. That file holds LastSavePath, type-to-folder
 * rules and server logins. init deletes both the hive and the ini file and clears LastSavePath, so
 * nothing carries over between tests or rows. snapshot turns the Dest switches into one comma
 * list, so one comparison covers a whole option group. The last tests cover lastSaveFolder's
 * fallbacks and LoadRegSettings filling the installed instance.
 */
#include "manager/settingsholder.h"
#include "platform/paths/paths.h"
#include "platform/protect/protect.h"
#include "shared/modsettings.h"
#include "shared/storedsettings.h"
#include "shared/utilities.h"
#include "tests/support/testenvironment.h"
#include "tests/support/wholefile.h"

#include <QDir>
#include <QFile>

namespace {

// QVERIFY returns only from this helper on failure, so the calling test is marked failed but keeps
// running.
void store(const QString& name, const QString& text)
{
    QVERIFY(storeSetting(name.toStdString(), text.toStdString()));
}

// The ini path that loadFromIni and saveToIni use, as a QString for QFile and writeWholeFile.
QString iniPath()
{
    return QString::fromStdString(settingsIniPath().string());
}

// Lists the Dest switches that are on, in the fixed order of the table below; a default holder
// with DestLastDir and DestByServer set yields "LastDir,Server".
QString snapshot()
{
    QStringList on;
    const std::pair<const char*, bool> flags[] = {{"SameDir", DestSameDir},   {"LastDir", DestLastDir},
                                                  {"FileType", DestFileType}, {"FileInfo", DestFileInfo},
                                                  {"Server", DestByServer},   {"Date", DestByDate},
                                                  {"Ext", DestByExt}};
    for (const auto& [name, value] : flags) {
        if (value)
            on << name;
    }
    return on.join(',');
}

} // namespace

class TestSettingsHolder : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test and every data row, so each load starts from defaults and no
    // LastSavePath leaks from one test into the next.
    void init()
    {
        // The key file that seals passwords stays beside it.
        QFile::remove(QString::fromStdString((platform::registryDir() / "LocalMachine.hive").string()));
        QFile::remove(iniPath());
        LastSavePath.clear();
    }

    void freshMachineHasDialogDefaults()
    {
        // On empty storage the holder must show the window's defaults, with no folder texts, ini
        // rules or logins.
        SettingsHolder holder;
        holder.load();
        QCOMPARE(holder.stored.text(Setting::MonitorTypes), QString(StoredDefaultMonitorTypes));
        QVERIFY(holder.stored.text(Setting::MonitorTypes).contains(".R0?;.R1?;"));
        QCOMPARE(holder.stored.text(Setting::MonitorServer), QString(StoredDefaultMonitorServers));
        QCOMPARE(holder.stored.text(Setting::LimitHTTP), QString("3"));
        QCOMPARE(holder.stored.text(Setting::LimitFTP), QString("3"));
        // By default the save location is the last folder used, with a per-server sub-folder.
        QCOMPARE(snapshot(), QString("LastDir,Server"));
        QVERIFY(DestSameDirPath.isEmpty());
        QVERIFY(DestParentDir.isEmpty());
        QVERIFY(holder.fileTypes.empty());
        QVERIFY(holder.logins.empty());
    }

    void storedValuesAndEmptyListsReset()
    {
        store("MonitorTypes", " ");
        store("LimitHTTP", "5");
        SettingsHolder holder;
        holder.load();
        QCOMPARE(holder.stored.text(Setting::MonitorTypes), QString(" ")); // blanks are a stored list, not a missing one
        QCOMPARE(holder.stored.text(Setting::LimitHTTP), QString("5"));
    }

    void optionGroups_data()
    {
        QTest::addColumn<QStringList>("stored"); // name=value pairs
        QTest::addColumn<QString>("expected");
        // Each row stores name=value pairs. The save-location switches (SameDir, LastDir,
        // FileType, FileInfo) form one group and the sub-folder kinds (Server, Date, Ext) another;
        // a stored on replaces the group's default.
        QTest::newRow("none stored") << QStringList{} << "LastDir,Server";
        QTest::newRow("same dir") << QStringList{"SaveSameDir=True", "TextSameDir=/d"} << "SameDir,Server";
        // With two save-location switches stored on, only the one read later stays on, FileInfo
        // here.
        QTest::newRow("last on wins") << QStringList{"SaveSameDir=True", "SaveFileInfo=True"} << "FileInfo,Server";
        // -1 and 1 both count as on, and turning Date on drops the default Server.
        QTest::newRow("numbers read as switches") << QStringList{"SaveFileType=-1", "UseDate=1"} << "FileType,Date";
        QTest::newRow("all sub-folder kinds off") << QStringList{"UseServer=False", "UseDate=False", "UseFileExt=False"}
                                                  << "LastDir";
        // Texts that aren't read as switches leave the defaults as they were.
        QTest::newRow("unreadable leaves unchanged") << QStringList{"SaveSameDir=maybe", "UseServer=yes"}
                                                     << "LastDir,Server";
        // A False stored for a switch that isn't the chosen one leaves SameDir on.
        QTest::newRow("off clears only the chosen one") << QStringList{"SaveSameDir=True", "SaveFileType=False"}
                                                        << "SameDir,Server";
        QTest::newRow("extension") << QStringList{"SaveFileInfo=True", "UseFileExt=True", "ParentDir=/p"}
                                   << "FileInfo,Ext";
    }
    void optionGroups()
    {
        QFETCH(QStringList, stored);
        QFETCH(QString, expected);
        // section splits at the first '=': "TextSameDir=/d" gives the name "TextSameDir" and the
        // value "/d".
        for (const QString& pair : stored)
            store(pair.section('=', 0, 0), pair.section('=', 1));
        SettingsHolder holder;
        holder.load();
        QCOMPARE(snapshot(), expected);
        // Rows without TextSameDir or ParentDir expect empty folder texts, even though init does
        // not clear these globals.
        QCOMPARE(DestSameDirPath, QString(stored.contains("TextSameDir=/d") ? "/d" : ""));
        QCOMPARE(DestParentDir, QString(stored.contains("ParentDir=/p") ? "/p" : ""));
    }

    void readsIniFile_data()
    {
        // The layout the rows follow: LastSavePath on the first line, then type and folder lines
        // in pairs, then a "Logins:" line followed by server, user and password triples, with CRLF
        // or LF endings.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("lastSavePath");
        QTest::addColumn<QStringList>("types");  // type=folder
        QTest::addColumn<QStringList>("logins"); // server|user|password
        // Two forms a password can take, scrambled by ScrambleText or sealed by
        // platform::protect::seal; both must read back as the plain text.
        const QByteArray scrambled = ScrambleText("pw1").toLatin1();
        const QByteArray sealed = QByteArray::fromStdString(*platform::protect::seal("pw2"));
        QTest::newRow("full, both password forms")
            << "/d/b.exe\r\nzip\r\n/arch\r\nexe\r\n/progs\r\nLogins:\r\nh1\r\nu1\r\n" + scrambled + "\r\nh2\r\nu2\r\n"
                   + sealed + "\r\n"
            << "/d/b.exe" << QStringList{"zip=/arch", "exe=/progs"} << QStringList{"h1|u1|pw1", "h2|u2|pw2"};
        QTest::newRow("LF only") << QByteArray("/d/b.exe\nzip\n/arch\n") << "/d/b.exe" << QStringList{"zip=/arch"}
                                 << QStringList{};
        // An empty line ends the rules, so the zip rule after it is not read.
        QTest::newRow("second line empty") << QByteArray("/d/b.exe\r\n\r\nzip\r\n/arch\r\n") << "/d/b.exe"
                                           << QStringList{} << QStringList{};
        // An empty first line leaves LastSavePath at "kept" and no rules are read after it.
        QTest::newRow("empty first line") << QByteArray("\r\nzip\r\n/arch\r\n") << "kept" << QStringList{}
                                          << QStringList{};
        // A type with no folder line is dropped.
        QTest::newRow("rule without folder") << QByteArray("/d/b\r\nzip") << "/d/b" << QStringList{} << QStringList{};
        // A login whose password line is missing is kept with an empty password.
        QTest::newRow("login cut short") << QByteArray("/d/b\r\nLogins:\r\nh1\r\nu1") << "/d/b" << QStringList{}
                                         << QStringList{"h1|u1|"};
        // The password line starts with the same bytes saveToIni writes before a sealed password,
        // but it can't be unsealed, so the password reads as empty.
        QTest::newRow("unreadable password is empty")
            << QByteArray("/d/b\r\nLogins:\r\nh1\r\nu1\r\n\x01seal1:broken\r\n") << "/d/b" << QStringList{}
            << QStringList{"h1|u1|"};
        // 0xE9 alone is not valid UTF-8, so the file is read as Latin-1, where that byte is é.
        QTest::newRow("Latin-1 file") << QByteArray("/d/caf\xe9/a.zip\r\n") << QString::fromUtf8("/d/café/a.zip")
                                      << QStringList{} << QStringList{};
    }
    void readsIniFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, lastSavePath);
        QFETCH(QStringList, types);
        QFETCH(QStringList, logins);
        QVERIFY(writeWholeFile(iniPath(), file));
        // Preset so the rows with an empty first line can show that LastSavePath is left alone.
        LastSavePath = "kept";
        SettingsHolder holder;
        // A stale rule shows that loadFromIni replaces the list instead of appending to it.
        holder.fileTypes.push_back({"old", "/old"});
        holder.loadFromIni();
        QCOMPARE(LastSavePath, lastSavePath);
        QStringList gotTypes;
        for (const FileTypeRow& row : holder.fileTypes)
            gotTypes << row.type + '=' + row.folder;
        QCOMPARE(gotTypes, types);
        QStringList gotLogins;
        for (const engine::SavedLogin& login : holder.logins)
            gotLogins << login.server + '|' + login.user + '|' + login.password;
        QCOMPARE(gotLogins, logins);
    }

    // init has deleted the ini file, so there is nothing to read: the rule list is emptied but
    // LastSavePath keeps its value.
    void missingFileEmptiesListsAndKeepsLastPath()
    {
        LastSavePath = "/d/x.zip";
        SettingsHolder holder;
        holder.fileTypes.push_back({"zip", "/z"});
        holder.loadFromIni();
        QVERIFY(holder.fileTypes.empty());
        QCOMPARE(LastSavePath, QString("/d/x.zip"));
    }

    void savesSealedAndReadsBack()
    {
        SettingsHolder holder;
        holder.fileTypes = {{"zip", "/arch"}, {"exe", "/progs"}};
        // The leading space in " h1" checks that server names are written and read untrimmed, so
        // the two logins stay apart.
        holder.logins = {{" h1", "u1", "secret1"}, {"h1", "u2", "secret2"}};
        LastSavePath = "/d/b.exe";
        QVERIFY(holder.saveToIni());
        const QByteArray bytes = readWholeFile(iniPath());
        // No password may appear in clear text, and the first password must follow its user in
        // sealed form.
        QVERIFY(!bytes.contains("secret"));
        QVERIFY(bytes.startsWith("/d/b.exe\r\nzip\r\n/arch\r\nexe\r\n/progs\r\nLogins:\r\n h1\r\nu1\r\n\x01seal1:"));
        QVERIFY(bytes.endsWith("\r\n"));

        SettingsHolder reread;
        LastSavePath.clear();
        reread.loadFromIni();
        QCOMPARE(LastSavePath, QString("/d/b.exe"));
        QCOMPARE(reread.fileTypes.size(), std::size_t(2));
        QCOMPARE(reread.fileTypes[1].folder, QString("/progs"));
        QCOMPARE(reread.logins.size(), std::size_t(2));
        QCOMPARE(reread.logins[0].server, QString(" h1"));
        QCOMPARE(reread.logins[0].password, QString("secret1"));
        QCOMPARE(reread.logins[1].password, QString("secret2"));
    }

    void ruleNamedLoginsStartsTheLogins()
    {
        SettingsHolder holder;
        // A rule typed "Logins:" is written as that exact line, which the reader takes as the
        // start of the logins. Its folder "/odd" then becomes a login server, and only the zip
        // rule remains.
        holder.fileTypes = {{"zip", "/arch"}, {"Logins:", "/odd"}};
        LastSavePath = "/d/b.exe";
        QVERIFY(holder.saveToIni());
        holder.loadFromIni();
        QCOMPARE(holder.fileTypes.size(), std::size_t(1));
        QCOMPARE(holder.logins.size(), std::size_t(1));
        QCOMPARE(holder.logins[0].server, QString("/odd"));
    }

    void lastPathWithoutFolderIsSavedAsDownloadFolder()
    {
        // A path with no folder part leaves no folder to keep; after a save and a load,
        // lastSaveFolder falls back to defaultDownloadFolder while LastSavePath stays non-empty.
        LastSavePath = "bare.zip";
        SettingsHolder holder;
        QVERIFY(holder.saveToIni());
        holder.loadFromIni();
        QCOMPARE(lastSaveFolder(), defaultDownloadFolder());
        QVERIFY(!LastSavePath.isEmpty());
    }

    void defaultFolderIsDownloadFolderNeverRoot()
    {
        LastSavePath.clear();
        // With no last path, the folder comes from the download-folder lookup and must be neither
        // empty nor the root.
        QVERIFY(!lastSaveFolder().isEmpty());
        QVERIFY(lastSaveFolder() != "/");
        // The XDG download folder once it is configured and exists.
        QTemporaryDir downloads;
        // user-dirs.dirs under XDG_CONFIG_HOME names the download folder; the temporary directory
        // exists, so it is chosen.
        QDir().mkpath(qEnvironmentVariable("XDG_CONFIG_HOME"));
        QFile dirs(qEnvironmentVariable("XDG_CONFIG_HOME") + "/user-dirs.dirs");
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOWNLOAD_DIR=\"" + downloads.path().toUtf8() + "\"\n");
        dirs.close();
        QCOMPARE(lastSaveFolder(), downloads.path());
        // A file directly under the root gives "/" as its folder, and "/d/e/a.zip" gives its
        // parent "/d/e".
        LastSavePath = "/a.zip";
        QCOMPARE(lastSaveFolder(), QString("/"));
        LastSavePath = "/d/e/a.zip";
        QCOMPARE(lastSaveFolder(), QString("/d/e"));
        // Removing the file keeps this download folder out of later tests.
        dirs.remove();
    }

    void loadRegSettingsLoadsTheHolder()
    {
        // Sets up the shared instance first, so LoadRegSettings has something to fill and instance
        // returns the loaded holder.
        SettingsHolder::install();
        store("LimitFTP", "7");
        store("SaveSameDir", "True");
        QVERIFY(writeWholeFile(iniPath(), "/d/b.exe\r\nLogins:\r\nh\r\nu\r\n"
                                              + QByteArray::fromStdString(*platform::protect::seal("p")) + "\r\n"));
        // One call must read both stores: the stored LimitFTP and SaveSameDir values, and the ini
        // file with its path and one sealed login.
        LoadRegSettings();
        const SettingsHolder& holder = SettingsHolder::instance();
        QCOMPARE(holder.stored.text(Setting::LimitFTP), QString("7"));
        QVERIFY(DestSameDir);
        QCOMPARE(holder.logins.size(), std::size_t(1));
        QCOMPARE(holder.logins[0].password, QString("p"));
        QCOMPARE(LastSavePath, QString("/d/b.exe"));
        // Resets the ini reader to an empty value once the checks are done.
        setSettingsIniReader({});
    }
};

QUENMAR_TEST_MAIN(TestSettingsHolder)
#include "tst_settingsholder.moc"
