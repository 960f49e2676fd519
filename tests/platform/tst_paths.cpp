/*
 * Tests how the platform folders are found: environment overrides, the fallbacks to XDG variables
 * and HOME, creation of missing folders, the permissions of the runtime folder, and the checks on
 * a child name. EnvValue changes one environment variable for a scope and restores it afterwards,
 * so each test sets exactly the variables it needs and leaves the rest of the environment as it
 * found it. Every folder a test expects lies under a QTemporaryDir, except the runtime last
 * resort, which lies under /tmp.
 */
#include "platform/paths/paths.h"
#include "tests/support/testenvironment.h"

#include <QDir>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Sets or clears one variable for the length of a scope.
class EnvValue {
public:
    // Records both the old value and whether the variable was set at all, so a variable that was
    // set to an empty string is restored as set, not removed.
    EnvValue(const char* name, const QByteArray& value) : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name))
    {
        // A null QByteArray means "unset", while an empty but non-null one sets the variable to an
        // empty string.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // Objects in one scope are destroyed in reverse order, so nested overrides of one variable
    // unwind back to the original value.
    ~EnvValue()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    // Stored as a pointer, so the name must outlive the object; every caller passes a string
    // literal.
    const char* name_;
    QByteArray old_;
    bool had_;
};

fs::path toPath(const QString& dir)
{
    // Converts through UTF-8 so that paths compare equal with those returned by the platform
    // functions.
    return fs::path(dir.toStdString());
}

unsigned modeOf(const fs::path& dir)
{
    struct stat info {};
    // Masks the file type out but keeps the setuid, setgid and sticky bits, so 0700 matches only a
    // plain private folder; a failed stat gives 0, which never matches.
    return ::stat(dir.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

} // namespace

class TestPaths : public QObject {
    Q_OBJECT

private slots:
    void overridesWin()
    {
        // These values come from the test environment, which sets the overrides before the tests
        // run.
        QCOMPARE(platform::registryDir(), toPath(qEnvironmentVariable("QUENMAR_REGISTRY_DIR")));
        QCOMPARE(platform::dataDir(), toPath(qEnvironmentVariable("QUENMAR_DATA_DIR")));
        QCOMPARE(platform::runtimeDir(), toPath(qEnvironmentVariable("QUENMAR_RUNTIME_DIR")));

        QTemporaryDir program;
        EnvValue programDir("QUENMAR_PROGRAM_DIR", program.path().toUtf8());
        QCOMPARE(platform::programDir(), toPath(program.path()));
    }

    void programDirIsTheExecutablesFolder()
    {
        // A null value unsets the override, so programDir has to fall back to the folder of the
        // running executable.
        EnvValue programDir("QUENMAR_PROGRAM_DIR", QByteArray());
        QCOMPARE(platform::programDir(), toPath(QCoreApplication::applicationDirPath()));
    }

    void overriddenFoldersAreCreated()
    {
        QTemporaryDir root;
        // Two levels below the temporary root do not exist yet, so the checks below show that the
        // lookups create whole missing chains.
        const QString data = root.path() + "/new/data";
        const QString registry = root.path() + "/new/registry";
        EnvValue dataDir("QUENMAR_DATA_DIR", data.toUtf8());
        EnvValue registryDir("QUENMAR_REGISTRY_DIR", registry.toUtf8());
        QVERIFY(fs::is_directory(platform::dataDir()));
        QVERIFY(fs::is_directory(platform::registryDir()));
    }

    void dataDirFallsBack()
    {
        QTemporaryDir root;
        EnvValue dataDir("QUENMAR_DATA_DIR", QByteArray());
        EnvValue xdg("XDG_DATA_HOME", (root.path() + "/share").toUtf8());

        {
            // While the program folder is writable, data goes there in preference to
            // XDG_DATA_HOME.
            EnvValue writableProgram("QUENMAR_PROGRAM_DIR", root.path().toUtf8());
            QCOMPARE(platform::dataDir(), toPath(root.path()));
        }
        // A folder nobody can write in (root may write anywhere, so one that is not there).
        EnvValue lockedProgram("QUENMAR_PROGRAM_DIR", (root.path() + "/missing").toUtf8());
        // The fallback is the program's subfolder under XDG_DATA_HOME, and it is created by the
        // lookup.
        const fs::path expected = toPath(root.path() + "/share/Quenmar");
        QCOMPARE(platform::dataDir(), expected);
        QVERIFY(fs::is_directory(expected));
    }

    void registryDirFallsBack_data()
    {
        QTest::addColumn<QByteArray>("xdgConfigHome");
        QTest::addColumn<QString>("expectedUnderRoot");
        QTest::newRow("xdg") << QByteArray("/cfg") << "/cfg/Quenmar/registry";
        // With XDG_CONFIG_HOME unset, the registry goes under HOME/.config.
        QTest::newRow("unset") << QByteArray() << "/home/.config/Quenmar/registry";
        // A relative XDG_CONFIG_HOME is ignored just as if it were unset.
        QTest::newRow("relative ignored") << QByteArray("relative/cfg") << "/home/.config/Quenmar/registry";
    }

    void registryDirFallsBack()
    {
        QFETCH(QByteArray, xdgConfigHome);
        QFETCH(QString, expectedUnderRoot);
        QTemporaryDir root;
        EnvValue registryDir("QUENMAR_REGISTRY_DIR", QByteArray());
        EnvValue home("HOME", (root.path() + "/home").toUtf8());
        // Only absolute values are moved under the temporary root, for example /cfg becomes
        // root/cfg; the null row stays null and so unsets the variable, and the relative value
        // passes through unchanged.
        EnvValue xdg("XDG_CONFIG_HOME", xdgConfigHome.startsWith('/') ? root.path().toUtf8() + xdgConfigHome : xdgConfigHome);
        const fs::path expected = toPath(root.path() + expectedUnderRoot);
        QCOMPARE(platform::registryDir(), expected);
        QVERIFY(fs::is_directory(expected));
    }

    void runtimeDirIsPrivate()
    {
        QTemporaryDir root;
        EnvValue runtime("QUENMAR_RUNTIME_DIR", QByteArray());
        EnvValue xdg("XDG_RUNTIME_DIR", root.path().toUtf8());
        const fs::path expected = toPath(root.path() + "/Quenmar");
        QCOMPARE(platform::runtimeDir(), expected);
        // The runtime folder must have mode exactly 0700, with no bits for group or others.
        QCOMPARE(modeOf(expected), 0700u);

        // A folder of ours left too open is tightened.
        ::chmod(expected.c_str(), 0755);
        // Looking the folder up again is what tightens it back to 0700.
        QCOMPARE(platform::runtimeDir(), expected);
        QCOMPARE(modeOf(expected), 0700u);
    }

    void runtimeDirLastResortIsPerUser()
    {
        EnvValue runtime("QUENMAR_RUNTIME_DIR", QByteArray());
        EnvValue xdg("XDG_RUNTIME_DIR", QByteArray());
        // Without XDG_RUNTIME_DIR, the folder goes in /tmp and its name ends in the user id, so
        // users never share one.
        const fs::path expected = fs::path("/tmp") / ("Quenmar-" + std::to_string(::getuid()));
        QCOMPARE(platform::runtimeDir(), expected);
        QCOMPARE(modeOf(expected), 0700u);
    }

    void childPath_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << QByteArray("file.txt") << true;
        // Names made only of dots are refused just when they are "." or ".."; three dots and names
        // with leading dots pass.
        QTest::newRow("three dots") << QByteArray("...") << true;
        QTest::newRow("leading dots") << QByteArray("..hidden") << true;
        QTest::newRow("blanks") << QByteArray(" a b ") << true;
        QTest::newRow("utf-8") << QByteArray("f\xc3\xbcr.zip") << true;
        QTest::newRow("empty") << QByteArray("") << false;
        QTest::newRow("dot") << QByteArray(".") << false;
        QTest::newRow("dot dot") << QByteArray("..") << false;
        QTest::newRow("slash") << QByteArray("a/b") << false;
        QTest::newRow("absolute") << QByteArray("/etc/passwd") << false;
        QTest::newRow("climbing") << QByteArray("../x") << false;
        // A backslash is refused as well, not only the slash.
        QTest::newRow("backslash") << QByteArray("..\\x") << false;
        // Control characters are refused, from NUL through the escape character to DEL.
        QTest::newRow("nul") << QByteArray("a\0b", 3) << false;
        QTest::newRow("tab") << QByteArray("a\tb") << false;
        QTest::newRow("newline") << QByteArray("a\n") << false;
        QTest::newRow("escape") << QByteArray("\x1b[31m") << false;
        QTest::newRow("delete") << QByteArray("a\x7f") << false;
    }

    void childPath()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, safe);
        // The string_view takes an explicit length, so the embedded NUL in the "nul" row reaches
        // the check instead of ending the name early.
        const std::string_view view(name.constData(), static_cast<std::size_t>(name.size()));
        QCOMPARE(platform::isSafeName(view), safe);
        const auto child = platform::childPath("/parent", view);
        // childPath returns a path exactly when isSafeName accepts the name.
        QCOMPARE(child.has_value(), safe);
        if (safe) {
            // An accepted name becomes one path component directly under the parent.
            QCOMPARE(child->parent_path(), fs::path("/parent"));
            QCOMPARE(child->filename().string(), std::string(view));
        }
    }
};

QUENMAR_TEST_MAIN(TestPaths)
#include "tst_paths.moc"
