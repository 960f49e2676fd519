#include "platform/ui/scriptedprompts.h"
#include "shared/language.h"
#include "shared/utilities.h"
#include "tests/support/wholefile.h"
#include "tests/support/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

Q_DECLARE_METATYPE(SYSTEMTIME)

namespace {

SYSTEMTIME timeOfDay(int hour, int minute, int second, int milliseconds)
{
    SYSTEMTIME t;
    t.wHour = qint16(hour);
    t.wMinute = qint16(minute);
    t.wSecond = qint16(second);
    t.wMilliseconds = qint16(milliseconds);
    return t;
}

QString text(const SYSTEMTIME& t)
{
    return QStringLiteral("%1-%2-%3 %4 %5:%6:%7.%8")
        .arg(t.wYear).arg(t.wMonth).arg(t.wDay).arg(t.wDayOfWeek)
        .arg(t.wHour).arg(t.wMinute).arg(t.wSecond).arg(t.wMilliseconds);
}

class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

class TestUtilities : public QObject {
    Q_OBJECT

    QTemporaryDir files_;

private slots:
    void initTestCase()
    {
        // Texts must not follow the user's locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        LangFile.clear();
    }

    void formatSize_data()
    {
        QTest::addColumn<double>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0") << 0.0 << "0 Bytes";
        QTest::newRow("1023") << 1023.0 << "1023 Bytes";
        QTest::newRow("fraction") << 1023.5 << "1023.5 Bytes";
        QTest::newRow("1024") << 1024.0 << "1.00 KB";
        QTest::newRow("1536") << 1536.0 << "1.50 KB";
        QTest::newRow("half rounds up") << 1152.0 << "1.13 KB";
        QTest::newRow("1048576 still KB") << 1048576.0 << "1024.00 KB";
        QTest::newRow("1048577") << 1048577.0 << "1.00 MB";
        QTest::newRow("5 GiB") << 5368709120.0 << "5,120.00 MB";
        QTest::newRow("1 TiB") << 1099511627776.0 << "1,048,576.00 MB";
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << "0 Bytes";
    }

    void formatSize()
    {
        QFETCH(double, bytes);
        QFETCH(QString, expected);
        QCOMPARE(FormatSize(bytes), expected);
    }

    void formatTime_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("negative") << -5.0 << "00:00:00";
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << "00:00:00";
        QTest::newRow("45.9") << 45.9 << "00:00:45";
        QTest::newRow("59.99") << 59.99 << "00:00:59";
        QTest::newRow("60") << 60.0 << "00:01:00";
        QTest::newRow("119.99") << 119.99 << "00:01:59";
        QTest::newRow("3599") << 3599.0 << "00:59:59";
        QTest::newRow("3600") << 3600.0 << "01:00:00";
        QTest::newRow("3725") << 3725.0 << "01:02:05";
        QTest::newRow("86399") << 86399.0 << "23:59:59";
        QTest::newRow("25 hours") << 90000.0 << "25:00:00";
        QTest::newRow("100 hours") << 360000.0 << "100:00:00";
        QTest::newRow("infinite stays defined") << std::numeric_limits<double>::infinity() << "2500000000000000:00:00";
    }

    void formatTime()
    {
        QFETCH(double, seconds);
        QFETCH(QString, expected);
        QCOMPARE(FormatTime(seconds), expected);
    }

    void subtractTime_data()
    {
        QTest::addColumn<SYSTEMTIME>("a");
        QTest::addColumn<SYSTEMTIME>("b");
        QTest::addColumn<SYSTEMTIME>("expected");
        QTest::addColumn<SYSTEMTIME>("aAfter");
        SYSTEMTIME dated = timeOfDay(12, 30, 15, 250);
        dated.wYear = 2024;
        dated.wMonth = 5;
        dated.wDay = 17;
        dated.wDayOfWeek = 5;
        QTest::newRow("borrows all the way") << timeOfDay(10, 0, 0, 0) << timeOfDay(9, 59, 59, 500)
                                             << timeOfDay(0, 0, 0, 500) << timeOfDay(9, 59, 59, 1000);
        QTest::newRow("earlier in the day") << timeOfDay(8, 0, 0, 0) << timeOfDay(9, 0, 0, 0)
                                            << timeOfDay(-1, 0, 0, 0) << timeOfDay(8, 0, 0, 0);
        QTest::newRow("minutes borrow") << timeOfDay(10, 5, 30, 0) << timeOfDay(9, 50, 10, 0)
                                        << timeOfDay(0, 15, 20, 0) << timeOfDay(9, 65, 30, 0);
        QTest::newRow("date fields cleared") << dated << timeOfDay(12, 30, 15, 250) << timeOfDay(0, 0, 0, 0) << dated;
    }

    void subtractTime()
    {
        QFETCH(SYSTEMTIME, a);
        QFETCH(SYSTEMTIME, b);
        QFETCH(SYSTEMTIME, expected);
        QFETCH(SYSTEMTIME, aAfter);
        const SYSTEMTIME result = SubtractTime(a, b);
        QCOMPARE(text(result), text(expected));
        QCOMPARE(text(a), text(aAfter));
    }

    void isScheduleDay_data()
    {
        QTest::addColumn<int>("day");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("expected");
        QTest::newRow("Mon") << 1 << "Mon" << true;
        QTest::newRow("Thr") << 4 << "Thr" << true;
        QTest::newRow("Thu is not the name") << 4 << "Thu" << false;
        QTest::newRow("Sun") << 7 << "Sun" << true;
        QTest::newRow("case counts") << 7 << "sun" << false;
        QTest::newRow("other day") << 2 << "Mon" << false;
        QTest::newRow("day 0") << 0 << "Mon" << false;
        QTest::newRow("day 8") << 8 << "Sun" << false;
    }

    void isScheduleDay()
    {
        QFETCH(int, day);
        QFETCH(QString, name);
        QFETCH(bool, expected);
        QCOMPARE(IsScheduleDay(qint16(day), name), expected);
    }

    void scrambler_data()
    {
        QTest::addColumn<QString>("clear");
        QTest::newRow("empty") << "";
        QTest::newRow("word") << "password";
        QTest::newRow("punctuation and blanks") << " p@ss \"w0rd\"!~ ";
        QTest::newRow("Latin-1 edges") << QString(QChar(0)) + QChar(0x7F) + QChar(0xE4) + QChar(0xFC);
    }

    void scrambler()
    {
        QFETCH(QString, clear);
        const QString scrambled = ScrambleText(clear);
        QCOMPARE(scrambled.size(), clear.size());
        QCOMPARE(UnscrambleText(scrambled), clear);
    }

    void scramblerForm()
    {
        // Values already stored depend on the shift staying the same.
        QCOMPARE(ScrambleText("abc"), QString("def"));
        QCOMPARE(UnscrambleText("def"), QString("abc"));
        QCOMPARE(ScrambleText(QString(QChar(0xFF))), QString());
        QCOMPARE(ScrambleText(QString::fromUtf8("\xe2\x82\xac")), QString());
        QCOMPARE(UnscrambleText(QString("ab") + QChar(1)), QString());
        QCOMPARE(UnscrambleText(QString::fromUtf8("\xe2\x82\xac")), QString());
    }

    void appFilePath_data()
    {
        QTest::addColumn<QString>("programDir");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "/opt/quenmar" << "Settings.ini" << "/opt/quenmar/Settings.ini";
        QTest::newRow("backslash in name") << "/opt/quenmar" << "Profiles\\site.Profile"
                                           << "/opt/quenmar/Profiles/site.Profile";
        QTest::newRow("root folder") << "/" << "Settings.ini" << "/Settings.ini";
    }

    void appFilePath()
    {
        QFETCH(QString, programDir);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        const QByteArray saved = qgetenv("QUENMAR_PROGRAM_DIR");
        qputenv("QUENMAR_PROGRAM_DIR", programDir.toLocal8Bit());
        const QString path = GetAppFilePath(name);
        qputenv("QUENMAR_PROGRAM_DIR", saved);
        QCOMPARE(path, expected);
    }

    void addBackslash_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("added") << "/srv/dl" << "/srv/dl/";
        QTest::newRow("present") << "/srv/dl/" << "/srv/dl/";
        QTest::newRow("present before blanks") << "/srv/dl/ " << "/srv/dl/ ";
        QTest::newRow("empty") << "" << "/";
    }

    void addBackslash()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(AddBackslash(path), expected);
    }

    void fileChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("lengthReadable");
        QTest::newRow("file") << "a.txt" << true << true;
        QTest::newRow("empty file") << "empty.bin" << true << true;
        QTest::newRow("hidden file") << ".hidden" << false << true;
        QTest::newRow("folder") << "folder" << false << false;
        QTest::newRow("missing") << "missing.txt" << false << false;
        QTest::newRow("no wildcards") << "*.txt" << false << false;
    }

    void fileChecks()
    {
        QFETCH(QString, name);
        QFETCH(bool, exists);
        QFETCH(bool, lengthReadable);
        const QString dir = files_.path() + "/checks/";
        QDir().mkpath(dir + "folder");
        QVERIFY(writeWholeFile(dir + "a.txt", "text"));
        QVERIFY(writeWholeFile(dir + "empty.bin", ""));
        QVERIFY(writeWholeFile(dir + ".hidden", "x"));
        QCOMPARE(FileExists(dir + name), exists);
        QCOMPARE(FileLenOk(dir + name), lengthReadable);
    }

    void killFile()
    {
        const QString dir = files_.path() + "/kill/";
        QDir().mkpath(dir);
        QVERIFY(writeWholeFile(dir + "a.txt", "a"));
        QVERIFY(writeWholeFile(dir + "b.txt", "b"));
        platform::ui::ScriptedPrompts prompts;
        prompts.answer(platform::ui::Answer::Ok);
        prompts.answer(platform::ui::Answer::Ok);

        KillFile(dir + "a.txt");
        KillFile(dir + "*.txt");
        KillFile(dir + "a.txt");

        QVERIFY(!QFile::exists(dir + "a.txt"));
        QVERIFY(QFile::exists(dir + "b.txt"));
        QCOMPARE(prompts.asked().size(), std::size_t(2));
        QCOMPARE(prompts.asked()[0].text, "Error deleteing file:" + dir + "*.txt");
        QCOMPARE(prompts.asked()[1].text, "Error deleteing file:" + dir + "a.txt");
        QCOMPARE(prompts.asked()[1].icon, platform::ui::Icon::Information);
        QCOMPARE(prompts.asked()[1].buttons, platform::ui::Buttons::Ok);
    }

    void copyFileTo()
    {
        const QString dir = files_.path() + "/copy/";
        QDir().mkpath(dir);
        QVERIFY(writeWholeFile(dir + "source", QByteArray(3 << 20, 's')));
        QVERIFY(writeWholeFile(dir + "target", "old"));
        platform::ui::ScriptedPrompts prompts;
        prompts.answer(platform::ui::Answer::Ok);

        CopyFileTo(dir + "source", dir + "target");
        QCOMPARE(readWholeFile(dir + "target"), QByteArray(3 << 20, 's'));
        QVERIFY(prompts.asked().empty());

        CopyFileTo(dir + "missing", dir + "target");
        QCOMPARE(readWholeFile(dir + "target"), QByteArray(3 << 20, 's'));
        QCOMPARE(prompts.asked().size(), std::size_t(1));
        QCOMPARE(prompts.asked()[0].text, "Error copying File " + dir + "missing");
        QCOMPARE(prompts.asked()[0].icon, platform::ui::Icon::Critical);
        QCOMPARE(QDir(dir).entryList(QDir::Files).size(), 2);
    }

    void refreshAllRepaintsControls()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* label = new QLabel("label");
        layout->addWidget(label);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(50);
        PaintCounter counter;
        label->installEventFilter(&counter);

        RefreshAll(&window);

        QTRY_VERIFY(counter.paints > 0);
        RefreshAll(nullptr);
    }
};

QUENMAR_TEST_MAIN(TestUtilities)
#include "tst_utilities.moc"
