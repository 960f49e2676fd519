/*
 * Tests a registry that keeps keys and text values in hive files. A Registry is opened either on
 * an explicit hive path or on a root such as LocalMachine or CurrentUser. Each test slot uses its
 * own hive file, named after the test function and deleted in init. The slots check five areas:
 * byte-exact round trips, names that ignore case but keep their first spelling, the key hierarchy
 * and path rules, and the handling of damaged hives through the damaged-file report hook. They
 * also check writing from several processes and several threads at once. For the process test, the
 * test executable starts itself again with --writer or --reader arguments, which childRole routes
 * to runWriter or runReader.
 */
#include "platform/paths/paths.h"
#include "platform/textfile/damagedfile.h"
#include "platform/registry/registry.h"
#include "platform/textfile/temporaries.h"
#include "platform/textfile/textcodec.h"
#include "tests/support/testenvironment.h"
#include "tests/support/wholefile.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>

#include <chrono>
#include <fstream>
#include <thread>

using platform::Registry;
using platform::RegistryRoot;
using namespace std::string_literals;

namespace {

// The concurrency children write under the LocalMachine root rather than a per-test hive, so every
// process opens the same file.
constexpr auto raceKey = "Software\\Quenmar\\Race";
// Four writers with 40 values each gives 160 distinct values, and all of them must be present
// after the race.
constexpr int raceWriters = 4;
constexpr int raceValuesPerWriter = 40;

// Names are unique per writer and index, for example writer 2, value 7 gives "W2_7". No two
// writers touch the same value, so any missing value means a lost write.
std::string raceName(int writer, int index)
{
    return "W" + std::to_string(writer) + "_" + std::to_string(index);
}

// The text is derived from the same pair, so the parent can recompute the expected value without
// any shared state.
std::string raceText(int writer, int index)
{
    return "text of writer " + std::to_string(writer) + ", number " + std::to_string(index);
}

// The reader is a separate process, so it is told to stop through a file in the registry folder.
// The parent creates this file only after every writer has exited.
std::filesystem::path stopFile()
{
    return platform::registryDir() / "stop-reading";
}

// Child process: sets its own values one write at a time.
int runWriter(int writer)
{
    Registry registry(RegistryRoot::LocalMachine);
    int failures = 0;
    for (int i = 0; i < raceValuesPerWriter; ++i)
        failures += registry.setValue(raceKey, raceName(writer, i), raceText(writer, i)) ? 0 : 1;
    return failures == 0 ? 0 : 1;
}

// Child process: reads until told to stop; every read must find the value set before the race.
int runReader()
{
    const Registry registry(RegistryRoot::LocalMachine);
    int reads = 0;
    // The deadline ends the loop after 120 seconds even if the stop file never appears, for
    // example when the parent gave up early.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!std::filesystem::exists(stopFile()) && std::chrono::steady_clock::now() < deadline) {
        // The parent planted "Seed" before it started the reader. Any other result, or a missing
        // key, means this read saw a hive that was half written or replaced, and the child exits
        // with 1.
        if (registry.value(raceKey, "Seed") != "planted" || !registry.keyExists(raceKey))
            return 1;
        ++reads;
    }
    // Exit code 2 marks a reader that never read at all, so a reader that stopped at once cannot
    // pass.
    return reads > 0 ? 0 : 2;
}

} // namespace

class TestRegistry : public QObject {
    Q_OBJECT

private:
    // The hive for the current test function, set anew before each test and each data row.
    std::filesystem::path hiveFile_;

private slots:
    void init()
    {
        // currentTestFunction gives a C string, and appending a std::string literal yields a name
        // such as "textsAreStoredWhole.hive". All rows of a data-driven test share this name.
        hiveFile_ = platform::registryDir() / (QTest::currentTestFunction() + ".hive"s);
        // Removing the file makes every row start from an empty hive. std::filesystem::remove just
        // returns false when the file is absent.
        std::filesystem::remove(hiveFile_);
    }

    void textsAreStoredWhole_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("plain") << QByteArray("C:\\Downloads\\");
        QTest::newRow("quotes and escapes") << QByteArray("say \"hi\" \\x41 \\n");
        QTest::newRow("line breaks and tab") << QByteArray("one\r\ntwo\nthree\tfour\r");
        // The explicit length of 4 keeps both NUL bytes, which the C-string constructor would cut
        // off.
        QTest::newRow("NUL inside and at the end") << QByteArray("a\0b\0", 4);
        QTest::newRow("control characters") << QByteArray("\x01\x1f\x7f");
        QTest::newRow("UTF-8") << QByteArray("Grüße, 下载 🙂");
        QTest::newRow("bytes that are not UTF-8") << QByteArray("caf\xE9 \xC3 \xF0\x9F");
        QTest::newRow("long") << QByteArray(100000, 'x');
        // This text looks like a line break followed by a key header and a value line. When read
        // back, it must stay one value rather than create a key.
        QTest::newRow("header look-alike") << QByteArray("\r\n[Software]\r\n\"a\"=\"b\"");
    }
    void textsAreStoredWhole()
    {
        QFETCH(QByteArray, text);
        // toStdString copies every byte of the QByteArray, embedded NULs included.
        const std::string stored = text.toStdString();
        // A new Registry is made for each call, so every read goes back to the file instead of
        // reusing one object's state.
        QVERIFY(Registry(hiveFile_).setValue("Software\\Quenmar", "Value", stored));
        // A second value written afterwards shows that the first text did not swallow or damage
        // what follows it in the file.
        QVERIFY(Registry(hiveFile_).setValue("Software\\Quenmar", "After", "next"));
        QCOMPARE(Registry(hiveFile_).value("Software\\Quenmar", "Value"), stored);
        QCOMPARE(Registry(hiveFile_).value("Software\\Quenmar", "After"), "next"s);
        // The file must be valid UTF-8 even for the row with non-UTF-8 bytes, so such bytes cannot
        // appear raw in the hive.
        QVERIFY(platform::text::isValidUtf8(readWholeFile(hiveFile_).toStdString()));
    }

    void namesIgnoreCaseAndKeepIt()
    {
        Registry registry(hiveFile_);
        QVERIFY(registry.setValue("Software\\Quenmar\\Test", "Timeout", "30"));
        // This write uses another spelling of the same key and value, so it replaces 45 for 30
        // instead of adding entries.
        QVERIFY(registry.setValue("SOFTWARE\\quenmar\\TEST", "TIMEOUT", "45"));
        QCOMPARE(registry.value("software\\QUENMAR\\test", "timeout"), "45"s);
        // subKeys, and the file text checked below, both show the spelling from the first write.
        QCOMPARE(registry.subKeys(""), std::vector<std::string>{"Software"});
        QCOMPARE(registry.subKeys("software"), std::vector<std::string>{"Quenmar"});
        QVERIFY(readWholeFile(hiveFile_).contains("\"Timeout\"=\"45\""));
    }

    void defaultValueIsTheEmptyName()
    {
        Registry registry(hiveFile_);
        QVERIFY(registry.setValue("Key", "", "default text"));
        // "@" is an ordinary value name here, separate from the empty name, even though a hive
        // file written by hand uses @ for the default value.
        QVERIFY(registry.setValue("Key", "@", "named at"));
        QCOMPARE(registry.value("Key", ""), "default text"s);
        QCOMPARE(registry.value("Key", "@"), "named at"s);
        QVERIFY(registry.deleteValue("Key", ""));
        QCOMPARE(registry.value("Key", ""), std::nullopt);
        QCOMPARE(registry.value("Key", "@"), "named at"s);
    }

    void keysAndIntermediates()
    {
        Registry registry(hiveFile_);
        QVERIFY(!registry.keyExists("A"));
        QCOMPARE(registry.value("A", "x"), std::nullopt);
        QVERIFY(registry.setValue("A\\B\\C", "x", "1"));
        // Writing to A\B\C created A and A\B along the way, and a single trailing backslash is
        // accepted.
        QVERIFY(registry.keyExists("A") && registry.keyExists("a\\b") && registry.keyExists("A\\B\\C\\"));
        QVERIFY(registry.createKey("A\\zeta"));
        QVERIFY(registry.createKey("A\\Alpha"));
        QVERIFY(registry.createKey("A\\Alpha")); // already there
        // zeta was created before Alpha but is listed last, so the result is sorted and not in
        // creation order.
        QCOMPARE(registry.subKeys("A"), (std::vector<std::string>{"Alpha", "B", "zeta"}));
        QCOMPARE(registry.subKeys("A\\B\\C"), std::vector<std::string>{});
        QCOMPARE(registry.subKeys("Missing"), std::vector<std::string>{});
        QVERIFY(registry.setValue("A\\B\\C", "", "default"));
        // "x" comes before the empty name, so the value names are not in ascending order.
        QCOMPARE(registry.valueNames("a\\b\\c"), (std::vector<std::string>{"x", ""}));
        QVERIFY(registry.deleteValue("A\\B\\C", ""));
        // The intermediate key A\B has no values of its own.
        QCOMPARE(registry.valueNames("A\\B"), std::vector<std::string>{});
        QCOMPARE(registry.value("A\\B", "x"), std::nullopt);
        QVERIFY(!registry.deleteValue("A\\B\\C", "missing"));
        QVERIFY(!registry.deleteValue("A\\Missing", "x"));
        // The name matches the value "x" despite the different case.
        QVERIFY(registry.deleteValue("A\\B\\C", "X"));
        QCOMPARE(registry.value("A\\B\\C", "x"), std::nullopt);
    }

    void deleteKeyOnlyWithoutSubKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("deleted");
        // Each row deletes one path after A\B\Leaf has been written. Only the leaf itself, in any
        // case and with one trailing backslash, may go. The empty path, a lone backslash and a
        // leading backslash are refused.
        QTest::newRow("leaf") << "A\\B\\Leaf" << true;
        QTest::newRow("leaf with trailing backslash") << "a\\b\\leaf\\" << true;
        QTest::newRow("key with sub-keys") << "A\\B" << false;
        QTest::newRow("missing") << "A\\Missing" << false;
        QTest::newRow("empty path") << "" << false;
        QTest::newRow("backslash only") << "\\" << false;
        QTest::newRow("leading backslash") << "\\A\\B\\Leaf" << false;
    }
    void deleteKeyOnlyWithoutSubKeys()
    {
        QFETCH(QString, key);
        QFETCH(bool, deleted);
        Registry registry(hiveFile_);
        QVERIFY(registry.setValue("A\\B\\Leaf", "x", "1"));
        QCOMPARE(registry.deleteKey(key.toStdString()), deleted);
        QCOMPARE(registry.keyExists("A\\B\\Leaf"), !deleted);
        // A\B must survive every row, including the one that removes its only sub-key.
        QVERIFY(registry.keyExists("A\\B"));
    }

    void invalidPathsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("key");
        // Each row is a path that setValue must refuse: an empty part, a control character, or the
        // root itself.
        QTest::newRow("leading backslash") << QByteArray("\\Software");
        QTest::newRow("doubled backslash") << QByteArray("Software\\\\Quenmar");
        QTest::newRow("two trailing backslashes") << QByteArray("Software\\\\");
        QTest::newRow("control character") << QByteArray("Soft\nware");
        QTest::newRow("root") << QByteArray("");
    }
    void invalidPathsAreRefused()
    {
        QFETCH(QByteArray, key);
        Registry registry(hiveFile_);
        QVERIFY(!registry.setValue(key.toStdString(), "x", "1"));
        QCOMPARE(registry.value(key.toStdString(), "x"), std::nullopt);
        // A refused write must create no key at all, so the root stays without sub-keys.
        QCOMPARE(registry.subKeys(""), std::vector<std::string>{});
    }

    void rootsHaveTheirOwnHive()
    {
        // The two roots keep separate hives, so the same key and name hold two different values.
        QVERIFY(Registry(RegistryRoot::LocalMachine).setValue("Software", "Where", "machine"));
        QVERIFY(Registry(RegistryRoot::CurrentUser).setValue("Software", "Where", "user"));
        QCOMPARE(Registry(RegistryRoot::LocalMachine).value("Software", "Where"), "machine"s);
        QCOMPARE(Registry(RegistryRoot::CurrentUser).value("Software", "Where"), "user"s);
        // This delete succeeds because Software has no sub-keys in the CurrentUser hive.
        QVERIFY(Registry(RegistryRoot::CurrentUser).deleteKey("Software"));
    }

    void brokenHiveIsSetAsideAndWritesGoOn_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Each row breaks one rule of the hive format: the header line, a closed quote, a known
        // escape, a value inside a key section, a unique key, a unique value name, or nothing
        // after the value.
        QTest::newRow("not a hive") << QByteArray("Timeout=30\r\n");
        QTest::newRow("cut inside a text")
            << QByteArray("Quenmar registry hive 1\r\n\r\n[Software]\r\n\"Timeout\"=\"3");
        QTest::newRow("unknown escape") << QByteArray("Quenmar registry hive 1\r\n[Software]\r\n\"a\"=\"\\q\"\r\n");
        QTest::newRow("value outside a key") << QByteArray("Quenmar registry hive 1\r\n\"a\"=\"b\"\r\n");
        // The two headers differ only in case, so they name one key twice.
        QTest::newRow("key declared twice")
            << QByteArray("Quenmar registry hive 1\r\n[Software]\r\n[SOFTWARE]\r\n");
        QTest::newRow("value set twice")
            << QByteArray("Quenmar registry hive 1\r\n[Software]\r\n\"a\"=\"1\"\r\n\"A\"=\"2\"\r\n");
        QTest::newRow("text after the value") << QByteArray("Quenmar registry hive 1\r\n[S]\r\n\"a\"=\"1\" x\r\n");
    }
    // Reads find nothing in a hive that cannot be parsed; the first write keeps it aside whole,
    // reports it once and goes on with a new hive.
    void brokenHiveIsSetAsideAndWritesGoOn()
    {
        QFETCH(QByteArray, content);
        QVERIFY(writeWholeFile(hiveFile_, content));
        std::vector<platform::DamagedFile> reports;
        // The hook collects the reports. The scope guard clears it when the test ends, because the
        // lambda refers to a vector that goes out of scope.
        platform::setDamagedFileReport([&](const platform::DamagedFile& damaged) { reports.push_back(damaged); });
        const auto uninstall = qScopeGuard([] { platform::setDamagedFileReport({}); });

        Registry registry(hiveFile_);
        // Reading a hive that cannot be parsed finds nothing, leaves the file byte for byte as it
        // was, and reports nothing.
        QCOMPARE(registry.value("Software", "Timeout"), std::nullopt);
        QVERIFY(!registry.keyExists("Software"));
        QCOMPARE(readWholeFile(hiveFile_), content);
        QVERIFY(reports.empty());

        // The first write sets the broken file aside and starts a new hive. The second write lands
        // in that new hive, which is why reports.size() is 1.
        QVERIFY(registry.setValue("Software", "Timeout", "60"));
        QVERIFY(registry.setValue("Software", "Retries", "3"));
        QCOMPARE(registry.value("Software", "Timeout"), "60"s);
        QCOMPARE(registry.value("Software", "Retries"), "3"s);
        QCOMPARE(reports.size(), std::size_t(1));
        QCOMPARE(reports[0].file, hiveFile_);
        QVERIFY(reports[0].recovery == platform::DamageRecovery::StartsAnew);
        const std::filesystem::path keptAs = reports[0].keptAs;
        // The kept copy sits next to the hive, its name begins with the hive's file name plus
        // ".damaged-", and it holds the original bytes.
        QCOMPARE(keptAs.parent_path(), hiveFile_.parent_path());
        QVERIFY2(keptAs.filename().string().starts_with(hiveFile_.filename().string() + ".damaged-"), keptAs.c_str());
        QCOMPARE(readWholeFile(keptAs), content);
    }

    void eachDamagedHiveIsKeptUnderItsOwnName()
    {
        std::vector<std::filesystem::path> kept;
        platform::setDamagedFileReport([&](const platform::DamagedFile& damaged) { kept.push_back(damaged.keptAs); });
        const auto uninstall = qScopeGuard([] { platform::setDamagedFileReport({}); });
        for (int i = 0; i < 3; ++i) {
            QVERIFY(writeWholeFile(hiveFile_, "damaged " + QByteArray::number(i)));
            // createKey on a damaged hive sets the file aside before it writes. Each loop pass
            // damages the new hive again.
            QVERIFY(Registry(hiveFile_).createKey("Software"));
        }
        QCOMPARE(kept.size(), std::size_t(3));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(readWholeFile(kept[std::size_t(i)]), "damaged " + QByteArray::number(i));
    }

    // The check at a program's start leaves a good hive alone and keeps a damaged one aside at
    // once, told once.
    void startCheckSetsADamagedHiveAside()
    {
        std::vector<platform::DamagedFile> reports;
        platform::setDamagedFileReport([&](const platform::DamagedFile& damaged) { reports.push_back(damaged); });
        const auto uninstall = qScopeGuard([] { platform::setDamagedFileReport({}); });
        QVERIFY(Registry(hiveFile_).setValue("Software", "Timeout", "60"));
        const QByteArray good = readWholeFile(hiveFile_);
        // On a hive that parses, setAsideIfDamaged changes nothing and reports nothing.
        Registry(hiveFile_).setAsideIfDamaged();
        QCOMPARE(readWholeFile(hiveFile_), good);
        QVERIFY(reports.empty());

        QVERIFY(writeWholeFile(hiveFile_, "Quenmar registry hive 1\r\n[Software]\r\n\"Timeout\"=\"6"));
        Registry(hiveFile_).setAsideIfDamaged();
        // After the first call the hive file is gone, so the second call finds nothing to set
        // aside, and only one report exists.
        Registry(hiveFile_).setAsideIfDamaged();
        QCOMPARE(reports.size(), std::size_t(1));
        QVERIFY(!std::filesystem::exists(hiveFile_));
        QCOMPARE(readWholeFile(reports[0].keptAs), QByteArray("Quenmar registry hive 1\r\n[Software]\r\n\"Timeout\"=\"6"));
    }

    void hiveWrittenByHandIsRead()
    {
        QVERIFY(writeWholeFile(hiveFile_, "\xEF\xBB\xBFQuenmar registry hive 1\n; comment\n\n[Software\\Quenmar]\n"
                              "@=\"dflt\"\n\"Path\"=\"C:\\\\x\\x41\"\n"));
        const Registry registry(hiveFile_);
        QCOMPARE(registry.value("Software\\Quenmar", ""), "dflt"s);
        // The lower-case name finds "Path".
        QCOMPARE(registry.value("Software\\Quenmar", "path"), "C:\\xA"s);
        QCOMPARE(registry.subKeys("Software"), std::vector<std::string>{"Quenmar"});
    }

    // Several processes write into one hive while another reads it all the time: no write is
    // lost and no read ever meets a half-written file.
    void concurrentWritersLoseNothing()
    {
        Registry registry(RegistryRoot::LocalMachine);
        // The seed is written before the reader starts, so every read the reader makes must find
        // it.
        QVERIFY(registry.setValue(raceKey, "Seed", "planted"));
        // Removing a stop file left from an earlier run keeps the reader from quitting at once.
        std::filesystem::remove(stopFile());

        // The children are this same test executable, sent into a child role by their arguments.
        const QString self = QCoreApplication::applicationFilePath();
        QProcess reader;
        reader.start(self, {"--reader"});
        QVERIFY(reader.waitForStarted(10000));
        std::vector<std::unique_ptr<QProcess>> writers;
        for (int w = 0; w < raceWriters; ++w) {
            writers.push_back(std::make_unique<QProcess>());
            writers.back()->start(self, {"--writer", QString::number(w)});
        }
        for (auto& writer : writers) {
            QVERIFY(writer->waitForFinished(120000));
            QCOMPARE(writer->exitStatus(), QProcess::NormalExit);
            QCOMPARE(writer->exitCode(), 0);
        }
        // The stop file appears only after all writers have finished, so the reader's reads cover
        // the whole writing period.
        std::ofstream(stopFile()).put('x');
        QVERIFY(reader.waitForFinished(120000));
        QCOMPARE(reader.exitStatus(), QProcess::NormalExit);
        QCOMPARE(reader.exitCode(), 0);

        // The parent then checks all 160 values the writers set.
        for (int w = 0; w < raceWriters; ++w)
            for (int i = 0; i < raceValuesPerWriter; ++i)
                QCOMPARE(registry.value(raceKey, raceName(w, i)), raceText(w, i));
    }

    void threadsShareTheLockToo()
    {
        std::vector<std::thread> threads;
        std::atomic<int> failures{0};
        // Four threads in one process each open their own Registry on the same hive and write 25
        // values each, 100 in all.
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                Registry registry(hiveFile_);
                for (int i = 0; i < 25; ++i)
                    if (!registry.setValue("Threads", raceName(t, i), raceText(t, i)))
                        ++failures;
            });
        for (auto& thread : threads)
            thread.join();
        QCOMPARE(failures.load(), 0);
        const Registry registry(hiveFile_);
        for (int t = 0; t < 4; ++t)
            for (int i = 0; i < 25; ++i)
                QCOMPARE(registry.value("Threads", raceName(t, i)), raceText(t, i));
        // After all the writes, no entry in the hive's folder may have a temporary-file name.
        for (const auto& entry : std::filesystem::directory_iterator(hiveFile_.parent_path()))
            QVERIFY2(!platform::isTemporaryName(entry.path().filename().string()), entry.path().c_str());
    }
};

// Child roles of the concurrency test; they inherit the parent's registry folder.
std::optional<int> childRole(int argc, char** argv)
{
    if (argc == 3 && std::string_view(argv[1]) == "--writer")
        return runWriter(std::atoi(argv[2]));
    if (argc == 2 && std::string_view(argv[1]) == "--reader")
        return runReader();
    return std::nullopt;
}

QUENMAR_TEST_MAIN_WITH_CHILD_ROLES(TestRegistry, childRole)

#include "tst_registry.moc"
