/*
 * Tests protect, which seals secrets into printable text under a key file in the registry folder
 * and opens them again. The round trip, the key file's size, mode and persistence, the refusal of
 * clear, damaged or foreign text, and openStored's acceptance of old clear-text values are each
 * checked in turn. RegistryDir redirects the registry folder for a scope, which moves the key file
 * with it. One test starts eight copies of this binary running sealAsChild; they create the key at
 * the same moment, and the parent then checks that all of them sealed with the one key that
 * remained.
 */
#include "platform/paths/paths.h"
#include "platform/protect/protect.h"
#include "tests/support/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cctype>
#include <memory>
#include <iostream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Carries the shared folder from the parent to each child, and marks a run as a child run.
constexpr char raceDirVariable[] = "PROTECT_RACE_REGISTRY_DIR";
// Tags the child output line that holds a hex-encoded sealed text.
constexpr char sealedLine[] = "sealed=";

QString keyFile()
{
    // Reads registryDir on every call, so the path follows any RegistryDir currently in effect.
    return QString::fromStdString((registryDir() / "protect.key").string());
}

// Points the key file at another folder for the length of a scope.
class RegistryDir {
public:
    // Saves the old value on entry and puts it back in the destructor.
    explicit RegistryDir(const QString& dir) : old_(qgetenv("QUENMAR_REGISTRY_DIR")) { qputenv("QUENMAR_REGISTRY_DIR", dir.toUtf8()); }
    ~RegistryDir() { qputenv("QUENMAR_REGISTRY_DIR", old_); }

private:
    QByteArray old_;
};

} // namespace

class TestProtect : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("clear");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("password") << QByteArray("s3cr3t pass");
        QTest::newRow("utf-8") << QByteArray("p\xc3\xa4ss\xe2\x82\xac");
        // The explicit length of 6 keeps the embedded NUL and the bytes after it.
        QTest::newRow("control and nul") << QByteArray("a\0\x01\r\nb", 6);
        QTest::newRow("long") << QByteArray(4000, 'x');
    }

    void roundTrip()
    {
        QFETCH(QByteArray, clear);
        const std::string_view text(clear.constData(), static_cast<std::size_t>(clear.size()));
        const auto sealed = protect::seal(text);
        QVERIFY(sealed);
        QVERIFY(protect::isSealed(*sealed));
        // Texts of three bytes or fewer could appear in the output by chance, so only longer ones
        // are checked for being absent.
        if (text.size() > 3)
            QVERIFY(sealed->find(text) == std::string::npos);
        // One line of printable text after the marker, so INI and registry values carry it.
        for (char c : sealed->substr(protect::sealedPrefix.size()))
            QVERIFY2(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_', sealed->c_str());

        const auto opened = protect::open(*sealed);
        QVERIFY(opened);
        QCOMPARE(*opened, std::string(text));
        // A fresh nonce every time.
        QVERIFY(protect::seal(text) != sealed);
    }

    void keyFileIsPrivateAndKept()
    {
        const auto sealed = protect::seal("x");
        QVERIFY(sealed);
        struct stat info {};
        QCOMPARE(::stat(keyFile().toLocal8Bit().constData(), &info), 0);
        // The key file must be readable and writable by its owner only, and exactly 32 bytes long.
        QCOMPARE(info.st_mode & 0777, 0600u);
        QCOMPARE(info.st_size, off_t(32));

        QFile file(keyFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray key = file.readAll();
        QVERIFY(protect::seal("y"));
        file.seek(0);
        // A later seal reuses the key and does not rewrite it.
        QCOMPARE(file.readAll(), key);
        // No stray files may be left beside the key file.
        QCOMPARE(QDir(QString::fromStdString(registryDir().string())).entryList(QDir::Files), QStringList {"protect.key"});
    }

    void notSealedOrDamagedOpensToNothing_data()
    {
        QTest::addColumn<QByteArray>("text");
        const QByteArray prefix(protect::sealedPrefix.data(), protect::sealedPrefix.size());
        const QByteArray good = QByteArray::fromStdString(*protect::seal("password"));
        QByteArray flipped = good;
        // Swaps the character three from the end between 'A' and 'B', so the decoded bytes change
        // and opening must fail.
        flipped[flipped.size() - 3] = flipped[flipped.size() - 3] == 'A' ? 'B' : 'A';

        QTest::newRow("clear text") << QByteArray("password");
        QTest::newRow("scrambled") << QByteArray("uhwwzt|i");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("prefix only") << prefix;
        // Drops the first character of the prefix, so the marker no longer matches.
        QTest::newRow("prefix without marker") << prefix.mid(1) + good.mid(prefix.size());
        QTest::newRow("not base64") << prefix + "!!!!";
        // "AAAA" decodes to only 3 bytes, too few for a nonce and a tag.
        QTest::newRow("shorter than nonce and tag") << prefix + "AAAA";
        QTest::newRow("flipped byte") << flipped;
        QTest::newRow("cut short") << good.left(good.size() - 4);
        // Even one trailing character is rejected; nothing is trimmed before decoding.
        QTest::newRow("trailing junk") << good + "=";
        QTest::newRow("trailing newline") << good + "\n";
    }

    void notSealedOrDamagedOpensToNothing()
    {
        QFETCH(QByteArray, text);
        QCOMPARE(protect::open(text.toStdString()), std::nullopt);
    }

    void storedSecretIsOpenedOrTakenAsItStands()
    {
        // Text without the prefix is returned as it stands, which keeps older clear-text values
        // usable.
        QCOMPARE(protect::openStored("clear old password"), std::optional<std::string>("clear old password"));
        QCOMPARE(protect::openStored(""), std::optional<std::string>(""));
        const auto sealed = protect::seal("secret");
        QVERIFY(sealed);
        QCOMPARE(protect::openStored(*sealed), std::optional<std::string>("secret"));
        // Text that carries the prefix but fails to open gives nullopt; it is not passed through
        // as clear text.
        QCOMPARE(protect::openStored(std::string(protect::sealedPrefix) + "AAAA"), std::nullopt);
    }

    void foreignKeyOpensToNothing()
    {
        const auto sealed = protect::seal("password");
        QVERIFY(sealed);
        QTemporaryDir other;
        RegistryDir elsewhere(other.path());
        QCOMPARE(protect::open(*sealed), std::nullopt); // no key there at all
        // Sealing creates a new key in the empty folder, and it cannot open the earlier text
        // either.
        QVERIFY(protect::seal("make a key"));
        QCOMPARE(protect::open(*sealed), std::nullopt); // another key
    }

    void unusableKeyFileIsLeftAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("wrong size") << "short";
        QTest::newRow("folder") << "folder";
        QTest::newRow("symlink") << "symlink";
    }

    void unusableKeyFileIsLeftAlone()
    {
        QFETCH(QString, kind);
        // Removes the key so each row builds its own unusable key file.
        QFile::remove(keyFile());
        QTemporaryDir outside;
        const QString target = outside.path() + "/key";
        QFile real(target);
        QVERIFY(real.open(QIODevice::WriteOnly));
        // A full 32-byte file outside the folder, so the symlink row fails only because it is a
        // link, not because of the target's size.
        real.write(QByteArray(32, 'k'));
        real.close();

        if (kind == "short") {
            QFile file(keyFile());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("tiny");
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(keyFile()));
        } else {
            QVERIFY(QFile::link(target, keyFile()));
        }
        QCOMPARE(protect::seal("password"), std::nullopt);
        // Refusing does not replace a symlink with a real file.
        QCOMPARE(QFileInfo(keyFile()).isSymLink(), kind == "symlink");
        if (kind == "short") {
            QFile file(keyFile());
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The short file keeps its content; it is not overwritten with a new key.
            QCOMPARE(file.readAll(), QByteArray("tiny"));
        }
        // Removes the folder case, then the file or link, so later tests create a fresh key.
        QDir(keyFile()).removeRecursively();
        QFile::remove(keyFile());
    }

    // Processes that make the key at the same moment must all seal with the key that stays.
    void racingProcessesShareOneKey()
    {
        QTemporaryDir shared;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(raceDirVariable, shared.path());

        // Eight children run in parallel to give the key creation a real chance to collide.
        constexpr std::size_t racers = 8;
        std::vector<std::unique_ptr<QProcess>> children;
        std::vector<QByteArray> output(racers);
        for (std::size_t i = 0; i < racers; ++i) {
            auto child = std::make_unique<QProcess>();
            child->setProcessEnvironment(environment);
            child->start(QCoreApplication::applicationFilePath(), {"sealAsChild"});
            QVERIFY(child->waitForStarted(10000));
            children.push_back(std::move(child));
        }
        // Each child waits on its input, so all of them go for the key together.
        for (std::size_t i = 0; i < children.size(); ++i) {
            // Waits until each child has printed ready, which it does only after pointing the
            // registry at the shared folder.
            while (!output[i].contains("ready\n")) {
                QVERIFY(children[i]->waitForReadyRead(30000));
                output[i] += children[i]->readAllStandardOutput();
            }
        }
        for (auto& child : children)
            child->write("go\n");
        // Written straight away, not when each child's turn to be waited on comes.
        for (auto& child : children)
            QVERIFY(child->waitForBytesWritten(10000));
        std::vector<std::string> sealed;
        for (std::size_t i = 0; i < children.size(); ++i) {
            QVERIFY(children[i]->waitForFinished(30000));
            QCOMPARE(children[i]->exitCode(), 0);
            output[i] += children[i]->readAllStandardOutput();
            for (const QByteArray& line : output[i].split('\n')) {
                if (line.startsWith(sealedLine))
                    sealed.push_back(QByteArray::fromHex(line.mid(int(sizeof sealedLine) - 1)).toStdString());
            }
        }
        // Each child must have printed exactly one sealed line overall.
        QCOMPARE(sealed.size(), children.size());

        RegistryDir sharedDir(shared.path());
        for (const std::string& text : sealed)
            QCOMPARE(protect::open(text), std::optional<std::string>("raced"));
        // Only the key file may remain, with no leftovers from the race.
        QCOMPARE(QDir(shared.path()).entryList(QDir::Files), QStringList {"protect.key"});
    }

    // Not a test of its own: the body of one racing process started above.
    void sealAsChild()
    {
        if (!qEnvironmentVariableIsSet(raceDirVariable))
            QSKIP("runs only as a child of racingProcessesShareOneKey");
        // Points the registry at the folder the parent passed down, before announcing ready.
        RegistryDir sharedDir(qEnvironmentVariable(raceDirVariable));
        // endl flushes, so the parent sees ready at once.
        std::cout << "ready" << std::endl;
        std::string go;
        // Blocks until the parent writes go, so all children seal at about the same moment.
        std::getline(std::cin, go);
        const auto sealed = protect::seal("raced");
        QVERIFY(sealed);
        // Hex-encoded so the line survives the trip through the parent, which decodes it.
        std::cout << sealedLine << QByteArray::fromStdString(*sealed).toHex().toStdString() << std::endl;
    }
};

QUENMAR_TEST_MAIN(TestProtect)
#include "tst_protect.moc"
