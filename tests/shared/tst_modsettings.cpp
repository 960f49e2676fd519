/*
 * Checks LoadRegSettings, which fills the program's settings globals from stored settings. It
 * converts and range-checks each value; when a value is rejected it falls back to a default and
 * logs the setting name. Each test starts from an empty registry folder, no error log and globals
 * poisoned to values no load gives. It stores values through storeSetting, loads them, then reads
 * the globals back through the globals() table of getters. The tests also require that loading
 * writes nothing to the registry, leaves ExistAction at -2, opens sealed passwords and runs the
 * settings ini reader before anything else.
 */
#include "platform/protect/protect.h"
#include "shared/modsettings.h"
#include "shared/storedsettings.h"
#include "tests/support/testenvironment.h"
#include "tests/support/wholefile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>

#include <functional>
#include <map>

namespace {

QString registryDir()
{
    return QString::fromLocal8Bit(qgetenv("QUENMAR_REGISTRY_DIR"));
}

QString errorLogPath()
{
    return QString::fromLocal8Bit(qgetenv("QUENMAR_DATA_DIR")) + "/errorlog.txt";
}

void store(const QString& name, const QString& text)
{
    QVERIFY(storeSetting(name.toStdString(), text.toStdString()));
}

// Every file below the registry folder with its bytes, to show that loading writes nothing.
QMap<QString, QByteArray> registrySnapshot()
{
    return filesBelow(registryDir());
}

using Global = std::function<QVariant()>;

const std::map<QString, Global>& globals()
{
    // Maps each setting name to a getter that widens integers to qlonglong, so a single QVariant
    // comparison with a 0LL-style expected value works whatever the global's type.
    static const std::map<QString, Global> all{
        {"Downloads", [] { return QVariant(qlonglong(Downloads)); }},
        {"AllBytes", [] { return QVariant(qlonglong(AllBytes)); }},
        {"ClickCapture", [] { return QVariant(ClickCapture); }},
        {"ClipboardMonitoring", [] { return QVariant(ClipboardMonitoring); }},
        {"UsePASV", [] { return QVariant(UsePASV); }},
        {"UseProxy", [] { return QVariant(UseProxy); }},
        {"LoginProxy", [] { return QVariant(LoginProxy); }},
        {"UsePass", [] { return QVariant(UsePass); }},
        {"ProxyServer", [] { return QVariant(ProxyServer); }},
        {"ProxyPort", [] { return QVariant(qlonglong(ProxyPort)); }},
        {"UseFTPProxy", [] { return QVariant(UseFTPProxy); }},
        {"UserID", [] { return QVariant(UserID); }},
        {"UserPass", [] { return QVariant(UserPass); }},
        {"Timeout", [] { return QVariant(qlonglong(Timeout)); }},
        {"StopResume", [] { return QVariant(StopResume); }},
        {"TimeResume", [] { return QVariant(qlonglong(TimeResume)); }},
        {"TimeNoResume", [] { return QVariant(qlonglong(TimeNoResume)); }},
        {"Retry", [] { return QVariant(Retry); }},
        {"RetryTime", [] { return QVariant(qlonglong(RetryTime)); }},
        {"Retries", [] { return QVariant(qlonglong(Retries)); }},
        {"Rollback", [] { return QVariant(qlonglong(Rollback)); }},
        {"Segment", [] { return QVariant(qlonglong(Segment)); }},
        {"SegmentSize1", [] { return QVariant(qlonglong(SegmentSize1)); }},
        {"SegmentSize2", [] { return QVariant(qlonglong(SegmentSize2)); }},
        {"SegmentSize3", [] { return QVariant(qlonglong(SegmentSize3)); }},
        {"SegmentSize4", [] { return QVariant(qlonglong(SegmentSize4)); }},
        {"SegmentSize5", [] { return QVariant(qlonglong(SegmentSize5)); }},
        {"SegmentSize6", [] { return QVariant(qlonglong(SegmentSize6)); }},
        {"SegmentSize7", [] { return QVariant(qlonglong(SegmentSize7)); }},
        {"SegmentSize8", [] { return QVariant(qlonglong(SegmentSize8)); }},
        {"SegmentSize9", [] { return QVariant(qlonglong(SegmentSize9)); }},
        {"PromptDone", [] { return QVariant(PromptDone); }},
        {"CloseDownloadWindowWhenDone", [] { return QVariant(CloseDownloadWindowWhenDone); }},
        {"DownloadNowOption", [] { return QVariant(DownloadNowOption); }},
        {"DownloadLaterOption", [] { return QVariant(DownloadLaterOption); }},
        {"DownloadPromptOption", [] { return QVariant(DownloadPromptOption); }},
        {"StartupWithWindows", [] { return QVariant(StartupWithWindows); }},
        {"SaveSameDir", [] { return QVariant(SaveSameDir); }},
        {"TextSameDir", [] { return QVariant(TextSameDir); }},
        {"SaveFileType", [] { return QVariant(SaveFileType); }},
        {"SaveFileInfo", [] { return QVariant(SaveFileInfo); }},
        {"ParentDir", [] { return QVariant(ParentDir); }},
        {"UseServer", [] { return QVariant(UseServer); }},
        {"UseDate", [] { return QVariant(UseDate); }},
        {"UseFileExt", [] { return QVariant(UseFileExt); }},
        {"UseCustom", [] { return QVariant(UseCustom); }},
        {"TextCustom", [] { return QVariant(TextCustom); }},
    };
    return all;
}

// Values no load would produce, so a global the loader forgets shows up.
void poisonGlobals()
{
    Downloads = -7;
    AllBytes = -7;
    // Every switch is first set on, and the next line turns off those whose default is on, so each
    // switch starts opposite its default.
    ClickCapture = ClipboardMonitoring = UsePASV = UseProxy = LoginProxy = UsePass = UseFTPProxy = StopResume = Retry =
        PromptDone = CloseDownloadWindowWhenDone = DownloadNowOption = DownloadLaterOption = DownloadPromptOption =
            StartupWithWindows = SaveSameDir = SaveFileType = SaveFileInfo = UseServer = UseDate = UseFileExt =
                UseCustom = true;
    ClickCapture = DownloadPromptOption = StopResume = Retry = PromptDone = ClipboardMonitoring = false;
    ProxyServer = UserID = UserPass = TextSameDir = ParentDir = TextCustom = "poison";
    ProxyPort = 7;
    // Numbers get -7 or 7 and texts get poison, values that none of the defaults use.
    Timeout = TimeResume = TimeNoResume = RetryTime = Retries = -7;
    Rollback = -7;
    Segment = 7;
    SegmentSize1 = SegmentSize2 = SegmentSize3 = SegmentSize4 = SegmentSize5 = SegmentSize6 = SegmentSize7 =
        SegmentSize8 = SegmentSize9 = -7;
    // ExistAction is not in the table, but each load must leave it at -2.
    ExistAction = 7;
}

} // namespace

class TestModSettings : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        QDir(registryDir()).removeRecursively();
        QDir().mkpath(registryDir());
        QFile::remove(errorLogPath());
        poisonGlobals();
    }

    // Clears the reader hook, so a test's lambda, which captures that test's locals, is never
    // called after the test ends.
    void cleanup() { setSettingsIniReader({}); }

    void emptyRegistryGivesDefaults_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("expected");
        // The default for TextSameDir is the program folder, so it is read from the environment
        // rather than written out.
        const QString programDir = QString::fromLocal8Bit(qgetenv("QUENMAR_PROGRAM_DIR"));
        // Each odd SegmentSize default is one above the even one before it, matching the one that
        // loading adds to upper bounds.
        const QList<std::pair<const char*, QVariant>> defaults{
            {"Downloads", 0LL}, {"AllBytes", 0LL}, {"ClickCapture", true}, {"ClipboardMonitoring", true},
            {"UsePASV", false}, {"UseProxy", false}, {"LoginProxy", false}, {"UsePass", false},
            {"ProxyServer", ""}, {"ProxyPort", 80LL}, {"UseFTPProxy", false}, {"UserID", ""}, {"UserPass", ""},
            {"Timeout", 60LL}, {"StopResume", true}, {"TimeResume", 300LL}, {"TimeNoResume", 600LL},
            {"Retry", true}, {"RetryTime", 300LL}, {"Retries", 30LL}, {"Rollback", 4096LL}, {"Segment", 0LL},
            {"SegmentSize1", 2097152LL}, {"SegmentSize2", 5242880LL}, {"SegmentSize3", 5242881LL},
            {"SegmentSize4", 10485760LL}, {"SegmentSize5", 10485761LL}, {"SegmentSize6", 15728640LL},
            {"SegmentSize7", 15728641LL}, {"SegmentSize8", 20971520LL}, {"SegmentSize9", 20971521LL},
            {"PromptDone", true}, {"CloseDownloadWindowWhenDone", false}, {"DownloadNowOption", false},
            {"DownloadLaterOption", false}, {"DownloadPromptOption", true}, {"StartupWithWindows", false},
            {"SaveSameDir", false}, {"TextSameDir", programDir}, {"SaveFileType", false}, {"SaveFileInfo", false},
            {"ParentDir", ""}, {"UseServer", false}, {"UseDate", false}, {"UseFileExt", false},
            {"UseCustom", false}, {"TextCustom", ""}};
        // Guards against a global added to the table without a default row, which would otherwise
        // go untested.
        QCOMPARE(qsizetype(defaults.size()), qsizetype(globals().size()));
        for (const auto& [name, value] : defaults)
            QTest::newRow(name) << QString(name) << value;
    }

    void emptyRegistryGivesDefaults()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, expected);

        LoadRegSettings();

        QCOMPARE(globals().at(name)(), expected);
        QCOMPARE(ExistAction, -2);
        // Defaults come without touching storage: an empty registry stays empty and nothing is
        // logged.
        QVERIFY2(registrySnapshot().isEmpty(), "loading created a registry file");
        QVERIFY(!QFile::exists(errorLogPath()));
    }

    void conversions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<bool>("logged");

        QTest::newRow("number") << "Timeout" << "90" << QVariant(90LL) << false;
        QTest::newRow("number with blanks") << "Timeout" << " 45 " << QVariant(45LL) << false;
        // Halves round to even, so 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2, while 3,5 is read
        // as 3.5 and so also gives 4.
        QTest::newRow("half to even, down") << "Timeout" << "2.5" << QVariant(2LL) << false;
        QTest::newRow("half to even, up") << "Timeout" << "3.5" << QVariant(4LL) << false;
        QTest::newRow("negative half") << "Timeout" << "-2.5" << QVariant(-2LL) << false;
        QTest::newRow("comma as decimal mark") << "Timeout" << "3,5" << QVariant(4LL) << false;
        // A comma works only as a decimal mark, so grouped digits fail, fall back to 60 and are
        // logged, whereas an empty text counts as absent and is not logged.
        QTest::newRow("grouping is no number") << "Timeout" << "1,000,000" << QVariant(60LL) << true;
        QTest::newRow("empty text is missing") << "Timeout" << "" << QVariant(60LL) << false;
        QTest::newRow("not a number") << "Timeout" << "abc" << QVariant(60LL) << true;
        // Timeout must fit in signed 16 bits. 32767.5 rounds to 32768 and fails the same way,
        // while -32768 is kept.
        QTest::newRow("beyond 16 bits") << "Timeout" << "32768" << QVariant(60LL) << true;
        QTest::newRow("rounds into overflow") << "Timeout" << "32767.5" << QVariant(60LL) << true;
        QTest::newRow("16-bit edge") << "Timeout" << "-32768" << QVariant(-32768LL) << false;
        // Ports take 0 to 65535, so 40000 passes though it is above the signed 16-bit range, and
        // -1 or 65536 fall back to 80.
        QTest::newRow("port above signed 16 bits") << "ProxyPort" << "40000" << QVariant(40000LL) << false;
        QTest::newRow("port 65535") << "ProxyPort" << "65535" << QVariant(65535LL) << false;
        QTest::newRow("port too large") << "ProxyPort" << "65536" << QVariant(80LL) << true;
        QTest::newRow("negative port") << "ProxyPort" << "-1" << QVariant(80LL) << true;
        // Downloads must fit in signed 32 bits and AllBytes in signed 64 bits, so 9.3e18 and inf
        // fail for AllBytes while 1.5E+10 is read as 15000000000.
        QTest::newRow("count beyond 32 bits") << "Downloads" << "2147483648" << QVariant(0LL) << true;
        QTest::newRow("bytes beyond 32 bits") << "AllBytes" << "5368709120" << QVariant(5368709120LL) << false;
        QTest::newRow("bytes in exponent form") << "AllBytes" << "1.5E+10" << QVariant(15000000000LL) << false;
        QTest::newRow("bytes beyond 64 bits") << "AllBytes" << "9.3e18" << QVariant(0LL) << true;
        QTest::newRow("no infinity") << "AllBytes" << "inf" << QVariant(0LL) << true;
        QTest::newRow("byte") << "Segment" << "1" << QVariant(1LL) << false;
        // Segment holds one byte, so 256 is rejected.
        QTest::newRow("byte overflow") << "Segment" << "256" << QVariant(0LL) << true;
        // Odd-numbered sizes are upper bounds and get one added as they load, so a stored 5242880
        // reads 5242881. A bad one falls back to its default, which already includes the one.
        QTest::newRow("upper bound plus one") << "SegmentSize3" << "5242880" << QVariant(5242881LL) << false;
        QTest::newRow("bound beyond 32 bits") << "SegmentSize9" << "8589934592" << QVariant(8589934593LL) << false;
        QTest::newRow("bad upper bound") << "SegmentSize5" << "ten" << QVariant(10485761LL) << true;
        // Even-numbered sizes load unchanged apart from rounding: 1048576.5 rounds to even, giving
        // 1048576.
        QTest::newRow("lower bound unchanged") << "SegmentSize4" << "1048576.5" << QVariant(1048576LL) << false;

        // Switches read 0, or false in any case, as off. They read true in any case, or any
        // non-zero number including 0.5, as on. Any other text, blanks included, keeps the default
        // and is logged.
        QTest::newRow("switch 0") << "ClickCapture" << "0" << QVariant(false) << false;
        QTest::newRow("switch False") << "ClickCapture" << "False" << QVariant(false) << false;
        QTest::newRow("switch false") << "ClickCapture" << "false" << QVariant(false) << false;
        QTest::newRow("no switch takes the default") << "ClickCapture" << "maybe" << QVariant(true) << true;
        QTest::newRow("switch 1") << "UsePASV" << "1" << QVariant(true) << false;
        QTest::newRow("switch tRuE") << "UsePASV" << "tRuE" << QVariant(true) << false;
        QTest::newRow("switch -1") << "UsePASV" << "-1" << QVariant(true) << false;
        QTest::newRow("switch 0.5 is not 0") << "UsePASV" << "0.5" << QVariant(true) << false;
        QTest::newRow("switch word") << "UsePASV" << "yes" << QVariant(false) << true;
        QTest::newRow("switch blanks") << "StopResume" << "  " << QVariant(true) << true;

        // ClipboardMonitoring is on only when the rounded number equals 1: 2 is off, 1.4 is on,
        // and text that is not a number keeps the default.
        QTest::newRow("=1: 1") << "ClipboardMonitoring" << "1" << QVariant(true) << false;
        QTest::newRow("=1: 0") << "ClipboardMonitoring" << "0" << QVariant(false) << false;
        QTest::newRow("=1: 2") << "ClipboardMonitoring" << "2" << QVariant(false) << false;
        QTest::newRow("=1: 1.4 rounds to 1") << "ClipboardMonitoring" << "1.4" << QVariant(true) << false;
        QTest::newRow("=1: True is no number") << "ClipboardMonitoring" << "True" << QVariant(true) << true;

        // PromptDone and CloseDownloadWindowWhenDone are on only for the exact text 1; True or a
        // leading blank turns them off without a log entry.
        QTest::newRow("=\"1\": True is off") << "PromptDone" << "True" << QVariant(false) << false;
        QTest::newRow("=\"1\": 1") << "PromptDone" << "1" << QVariant(true) << false;
        QTest::newRow("=\"1\": blank and 1") << "PromptDone" << " 1" << QVariant(false) << false;
        QTest::newRow("=\"1\": close 1") << "CloseDownloadWindowWhenDone" << "1" << QVariant(true) << false;

        // Texts are kept byte for byte, blanks included, and an unsealed password is taken as it
        // stands.
        QTest::newRow("text as read") << "ProxyServer" << " proxy.local " << QVariant(" proxy.local ") << false;
        QTest::newRow("old clear password") << "UserPass" << "s3cret" << QVariant("s3cret") << false;
        QTest::newRow("folder") << "TextSameDir" << "/srv/downloads" << QVariant("/srv/downloads") << false;
    }

    void conversions()
    {
        QFETCH(QString, name);
        QFETCH(QString, stored);
        QFETCH(QVariant, expected);
        QFETCH(bool, logged);
        store(name, stored);
        store("Retries", "12"); // read after most of the table: a bad value does not stop the load

        LoadRegSettings();

        QCOMPARE(globals().at(name)(), expected);
        QCOMPARE(Retries, qint16(12));
        QCOMPARE(ExistAction, -2);
        const QByteArray log = readWholeFile(errorLogPath());
        // A rejected value's log entry names the setting in brackets along with the loading
        // method.
        QCOMPARE(!log.isEmpty(), logged);
        if (logged) {
            QVERIFY2(log.contains("(" + name.toUtf8() + ")"), log.constData());
            QVERIFY(log.contains("Method: LoadRegSettings"));
        }
    }

    void sealedPasswordIsOpened()
    {
        // seal returns an optional, and the text includes a quote and a blank to show that both
        // survive the round trip.
        const auto sealed = platform::protect::seal("pa\"ss word");
        QVERIFY(sealed);
        store("UserPass", QString::fromStdString(*sealed));

        LoadRegSettings();

        QCOMPARE(UserPass, QString("pa\"ss word"));
        QVERIFY(!QFile::exists(errorLogPath()));
    }

    void damagedSealedPasswordIsEmptyAndLoggedWithoutText()
    {
        const auto sealed = platform::protect::seal("topsecret");
        QVERIFY(sealed);
        // Cutting the last four characters leaves text that cannot be opened, so the password
        // loads empty and the log names the setting but never the plain text.
        store("UserPass", QString::fromStdString(sealed->substr(0, sealed->size() - 4)));

        LoadRegSettings();

        QCOMPARE(UserPass, QString());
        QVERIFY(readWholeFile(errorLogPath()).contains("(UserPass)"));
        QVERIFY(!readWholeFile(errorLogPath()).contains("topsecret"));
    }

    void repeatedLoadsDoNotAccumulateAndWriteNothing()
    {
        // A stored upper bound plus a bad value: two loads must still give 5242881, not 5242882,
        // and the registry files must keep the same bytes.
        store("SegmentSize3", "5242880");
        store("Timeout", "bad");
        const auto before = registrySnapshot();

        LoadRegSettings();
        LoadRegSettings();

        QCOMPARE(SegmentSize3, qint64(5242881));
        QCOMPARE(registrySnapshot(), before);
    }

    void settingsIniReaderRunsFirst()
    {
        int calls = 0;
        qint16 timeoutSeen = 0;
        // The reader records the Timeout it sees; -7 is the poison, which shows it ran before any
        // default or stored value was set.
        setSettingsIniReader([&] {
            ++calls;
            timeoutSeen = Timeout;
        });

        LoadRegSettings();

        QCOMPARE(calls, 1);
        QCOMPARE(timeoutSeen, qint16(-7));
        QCOMPARE(Timeout, qint16(60));
    }
};

QUENMAR_TEST_MAIN(TestModSettings)
#include "tst_modsettings.moc"
