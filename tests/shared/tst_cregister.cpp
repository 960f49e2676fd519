/*
 * Tests CRegister against platform::Registry, whose keys live under platform::registryDir; init
 * wipes that directory before every test. The tests cover reading with a fallback default and
 * saving text that reads back byte for byte. They also cover dropping one leading and one trailing
 * backslash from key paths, "*" and "" both naming the unnamed value, deleting values and keys
 * without sub-keys, and listing sub-keys. The last test keeps the current-user and local-machine
 * roots apart and makes every call fail for any other root.
 */
#include "platform/paths/paths.h"
#include "platform/registry/registry.h"
#include "shared/cregister.h"
#include "tests/support/testenvironment.h"

#include <QApplication>

using namespace std::string_literals;

namespace {

// After CRegister drops the outer backslashes, this is the key written as
// "Software\\Quenmar\\Test" when platform::Registry is used directly.
constexpr auto key = "\\Software\\Quenmar\\Test\\";

// Copies the bytes without decoding, so UTF-8 text and an embedded NUL reach CRegister unchanged.
std::string text(const QByteArray& bytes)
{
    return bytes.toStdString();
}

} // namespace

class TestCRegister : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and each data row, so no row sees values left by another.
    void init()
    {
        std::filesystem::remove_all(platform::registryDir());
    }

    void getSettingFallsBackToDefault_data()
    {
        QTest::addColumn<QByteArray>("stored"); // empty: nothing stored
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("missing key") << QByteArray() << QByteArray("Timeout") << QByteArray("dflt");
        QTest::newRow("missing value") << QByteArray("30") << QByteArray("Other") << QByteArray("dflt");
        QTest::newRow("stored") << QByteArray("30") << QByteArray("Timeout") << QByteArray("30");
        // Value names are matched without regard to case.
        QTest::newRow("name ignores case") << QByteArray("30") << QByteArray("TIMEOUT") << QByteArray("30");
        // The stored three bytes end in a NUL, which the read drops, giving "30".
        QTest::newRow("terminator dropped") << QByteArray("30\0", 3) << QByteArray("Timeout") << QByteArray("30");
    }
    void getSettingFallsBackToDefault()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, expected);
        // The value is written through platform::Registry directly, so only CRegister's reading is
        // under test.
        if (!stored.isEmpty())
            QVERIFY(platform::Registry(platform::RegistryRoot::LocalMachine)
                        .setValue("Software\\Quenmar\\Test", "Timeout", text(stored)));
        QCOMPARE(CRegister().REGGetSetting(HKEY_LOCAL_MACHINE, key, text(name), "dflt"), text(expected));
    }

    void emptyTextReadsAsDefault()
    {
        CRegister reg;
        // An empty stored value reads as the given default, and as an empty string when no default
        // is passed, exactly like a missing value.
        QVERIFY(reg.REGSaveSetting(HKEY_LOCAL_MACHINE, key, "Proxy", ""));
        QCOMPARE(reg.REGGetSetting(HKEY_LOCAL_MACHINE, key, "Proxy", "none"), "none"s);
        QCOMPARE(reg.REGGetSetting(HKEY_LOCAL_MACHINE, key, "Proxy"), ""s);
        QCOMPARE(reg.REGGetSetting(HKEY_LOCAL_MACHINE, key, "Missing"), ""s);
    }

    void savedTextReadsBackWhole_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("path") << QByteArray("C:\\Program Files\\Harlune\\Harlune.exe");
        QTest::newRow("UTF-8") << QByteArray("Größe 下载");
        QTest::newRow("line breaks") << QByteArray("a\r\nb");
        QTest::newRow("long") << QByteArray(5000, 'z');
        QTest::newRow("blanks kept") << QByteArray("  x  ");
    }
    void savedTextReadsBackWhole()
    {
        QFETCH(QByteArray, value);
        CRegister reg;
        // Saving creates every missing key along the path. The save path carries outer backslashes
        // and the read path does not, and both name the same key.
        QVERIFY(reg.REGSaveSetting(HKEY_LOCAL_MACHINE, "\\Software\\New\\Deep\\Key\\", "V", text(value)));
        QCOMPARE(CRegister().REGGetSetting(HKEY_LOCAL_MACHINE, "Software\\New\\Deep\\Key", "V"), text(value));
    }

    // One leading and one trailing "\" are dropped; more stay and make another (invalid) path.
    void keyPathTrimming_data()
    {
        QTest::addColumn<QByteArray>("savePath");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QByteArray>("readPath");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("both ends") << QByteArray("\\Software\\Q\\") << true << QByteArray("Software\\Q") << QByteArray("v");
        QTest::newRow("neither end") << QByteArray("Software\\Q") << true << QByteArray("\\Software\\Q\\") << QByteArray("v");
        QTest::newRow("leading only") << QByteArray("\\Software\\Q") << true << QByteArray("Software\\Q\\") << QByteArray("v");
        // After one backslash is dropped from each end, "\Software\Q\" still remains; the save
        // rejects it, so the read falls back to the default.
        QTest::newRow("doubled at both ends")
            << QByteArray("\\\\Software\\Q\\\\") << false << QByteArray("Software\\Q") << QByteArray("dflt");
        QTest::newRow("doubled read path")
            << QByteArray("Software\\Q") << true << QByteArray("\\\\Software\\Q\\\\") << QByteArray("dflt");
    }
    void keyPathTrimming()
    {
        QFETCH(QByteArray, savePath);
        QFETCH(bool, saved);
        QFETCH(QByteArray, readPath);
        QFETCH(QByteArray, expected);
        CRegister reg;
        QCOMPARE(reg.REGSaveSetting(HKEY_LOCAL_MACHINE, text(savePath), "n", "v"), saved);
        QCOMPARE(reg.REGGetSetting(HKEY_LOCAL_MACHINE, text(readPath), "n", "dflt"), text(expected));
    }

    void starAndEmptyNameTheDefaultValue()
    {
        CRegister reg;
        // "*" and the empty name address the same unnamed value, so a save under one reads back
        // under the other. Once that value is deleted, a second delete finds nothing and returns
        // false.
        QVERIFY(reg.REGSaveSetting(HKEY_LOCAL_MACHINE, key, "*", "star"));
        QCOMPARE(reg.REGGetSetting(HKEY_LOCAL_MACHINE, key, ""), "star"s);
        QVERIFY(reg.REGSaveSetting(HKEY_LOCAL_MACHINE, key, "", "empty"));
        QCOMPARE(reg.REGGetSetting(HKEY_LOCAL_MACHINE, key, "*"), "empty"s);
        QCOMPARE(platform::Registry(platform::RegistryRoot::LocalMachine).value("Software\\Quenmar\\Test", ""), "empty"s);
        QVERIFY(reg.REGDeleteSetting(HKEY_LOCAL_MACHINE, key, "*"));
        QCOMPARE(reg.REGGetSetting(HKEY_LOCAL_MACHINE, key, "*", "gone"), "gone"s);
        QVERIFY(!reg.REGDeleteSetting(HKEY_LOCAL_MACHINE, key, "*"));
    }

    void deleteSetting_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QByteArray>("gonePath"); // a key that no longer exists afterwards
        QTest::newRow("value") << QByteArray("\\Software\\Quenmar\\Test\\") << QByteArray("Retry") << true << QByteArray();
        QTest::newRow("missing value") << QByteArray("\\Software\\Quenmar\\Test\\") << QByteArray("Nope") << false << QByteArray();
        QTest::newRow("value of a missing key") << QByteArray("\\Software\\Missing\\") << QByteArray("Retry") << false << QByteArray();
        QTest::newRow("key without sub-keys")
            << QByteArray("\\Software\\Quenmar\\Test\\Schedule\\") << QByteArray() << true
            << QByteArray("Software\\Quenmar\\Test\\Schedule");
        QTest::newRow("key with sub-keys") << QByteArray("\\Software\\Quenmar\\Test\\") << QByteArray() << false << QByteArray();
        QTest::newRow("missing key") << QByteArray("\\Software\\Missing\\") << QByteArray() << false << QByteArray();
        QTest::newRow("empty path") << QByteArray() << QByteArray() << false << QByteArray();
        QTest::newRow("backslash only") << QByteArray("\\") << QByteArray() << false << QByteArray();
        QTest::newRow("two backslashes") << QByteArray("\\\\") << QByteArray() << false << QByteArray();
    }
    // Each row starts with Test holding Retry and its sub-key Schedule holding Time. An empty name
    // deletes the key itself, which succeeds only for a key without sub-keys, so Test always fails
    // and Schedule succeeds. Paths that trim to nothing, such as "\" or "\\", fail.
    void deleteSetting()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, name);
        QFETCH(bool, deleted);
        QFETCH(QByteArray, gonePath);
        CRegister reg;
        QVERIFY(reg.REGSaveSetting(HKEY_LOCAL_MACHINE, key, "Retry", "1"));
        QVERIFY(reg.REGSaveSetting(HKEY_LOCAL_MACHINE, "\\Software\\Quenmar\\Test\\Schedule\\", "Time", "1"));
        QCOMPARE(reg.REGDeleteSetting(HKEY_LOCAL_MACHINE, text(path), text(name)), deleted);
        const platform::Registry registry(platform::RegistryRoot::LocalMachine);
        if (!gonePath.isEmpty())
            QVERIFY(!registry.keyExists(text(gonePath)));
        QVERIFY(registry.keyExists("Software\\Quenmar\\Test"));
        // Retry is gone only after a successful delete of a named value; a whole-key delete never
        // touches Test.
        QCOMPARE(registry.value("Software\\Quenmar\\Test", "Retry"), deleted && !name.isEmpty() ? std::nullopt : std::optional("1"s));
    }

    // The sub-key names come back in ascending order, not the order they were saved in. A trailing
    // backslash on the path is accepted, a key without sub-keys gives an empty list, and so do a
    // missing key and the other root.
    void getAllKeys()
    {
        CRegister reg;
        const std::string bho = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects\\";
        QVERIFY(reg.REGSaveSetting(HKEY_LOCAL_MACHINE, bho + "{7C3E9B21-5A4F-4E86-9D17-2B6F0C84A5E3}\\", "*", "x"));
        QVERIFY(reg.REGSaveSetting(HKEY_LOCAL_MACHINE, bho + "{00000000-0000-0000-0000-000000000001}\\", "*", "y"));
        const std::string path = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects";
        const std::vector<std::string> expected{"{00000000-0000-0000-0000-000000000001}",
                                                "{7C3E9B21-5A4F-4E86-9D17-2B6F0C84A5E3}"};
        QCOMPARE(reg.GetAllKeys(HKEY_LOCAL_MACHINE, path), expected);
        QCOMPARE(reg.GetAllKeys(HKEY_LOCAL_MACHINE, path + "\\"), expected);
        QVERIFY(reg.GetAllKeys(HKEY_LOCAL_MACHINE, path + "\\" + expected[0]).empty());
        QVERIFY(reg.GetAllKeys(HKEY_LOCAL_MACHINE, "Software\\Missing").empty());
        QVERIFY(reg.GetAllKeys(HKEY_LOCAL_MACHINE, "\\" + path).empty()); // used as given: no trimming
        QVERIFY(reg.GetAllKeys(HKEY_CURRENT_USER, path).empty());
    }

    void rootsAreSeparateAndOthersFail()
    {
        CRegister reg;
        QVERIFY(reg.REGSaveSetting(HKEY_CURRENT_USER, key, "Who", "user"));
        QVERIFY(reg.REGSaveSetting(HKEY_LOCAL_MACHINE, key, "Who", "machine"));
        QCOMPARE(reg.REGGetSetting(HKEY_CURRENT_USER, key, "Who"), "user"s);
        QCOMPARE(reg.REGGetSetting(HKEY_LOCAL_MACHINE, key, "Who"), "machine"s);
        // Any root value other than the two used above, zero included, makes saving, deleting and
        // listing fail and reading return the default.
        for (const std::uint32_t root : {0x80000000u, 0x80000003u, 0u}) {
            QVERIFY(!reg.REGSaveSetting(root, key, "Who", "other"));
            QCOMPARE(reg.REGGetSetting(root, key, "Who", "dflt"), "dflt"s);
            QVERIFY(!reg.REGDeleteSetting(root, key, "Who"));
            QVERIFY(reg.GetAllKeys(root, "Software").empty());
        }
    }
};

QUENMAR_TEST_MAIN(TestCRegister)
#include "tst_cregister.moc"
