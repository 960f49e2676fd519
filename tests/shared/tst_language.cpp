/*
 * Checks SetCaptionfromINI, which looks up an id in the [yALT] section of the file named by
 * LangFile in the Lang-I folder under QUENMAR_PROGRAM_DIR and otherwise returns the given default.
 * It also checks the error log's record format and writer. A temporary program folder holds
 * crafted language files, and each lookup row points the variable there. Cleanup restores the
 * shipped folder and clears LangFile. The shipped English file is then checked against the ids
 * callers use, errorLogRecord is fed fixed times, and WriteErrorLog is run against an existing log
 * and an unwritable one.
 */
#include "shared/errorlog.h"
#include "shared/language.h"
#include "tests/support/wholefile.h"
#include "tests/support/testenvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

QString errorLogPath()
{
    // Reads the environment on each call, so a test that changes QUENMAR_DATA_DIR moves the log at
    // once.
    return QString::fromLocal8Bit(qgetenv("QUENMAR_DATA_DIR")) + "/errorlog.txt";
}

} // namespace

class TestLanguage : public QObject {
    Q_OBJECT

    QTemporaryDir programDir_;
    // Holds the program folder from the environment at start, so it can be put back after each
    // test and the shipped-file test reads the real files.
    QByteArray shippedProgramDir_;

private slots:
    void initTestCase()
    {
        shippedProgramDir_ = qgetenv("QUENMAR_PROGRAM_DIR");
        QVERIFY(QDir(programDir_.path()).mkpath("Lang-I"));
        const QString lang = programDir_.path() + "/Lang-I/";
        // The header [yALT] must be matched regardless of case. Value 11114 is 600 characters to
        // test the 499 cut, 11115 holds UTF-8 bytes, and 04013 sits only in [Other].
        QVERIFY(writeWholeFile(lang + "Test.ini",
                  "[Other]\r\n04013=wrong section\r\n"
                  "[yALT]\r\n"
                  "04012=&Pausieren\r\n"
                  "11111=\r\n"
                  "11112=   Hello  World   \r\n"
                  "11113=\"  a  \"\r\n"
                  "11114=" + QByteArray(600, 'x') + "\r\n"
                  "11115=Gr\xc3\xbc\xc3\x9f" "e\r\n"));
        QVERIFY(writeWholeFile(lang + "NoSection.ini", "[Other]\r\n04012=elsewhere\r\n"));
        // Placed beside Lang-I, not inside it, so finding its text would mean a name escaped the
        // folder.
        QVERIFY(writeWholeFile(programDir_.path() + "/Outside.ini", "[Yalt]\r\n04012=outside\r\n"));
    }

    void cleanup()
    {
        qputenv("QUENMAR_PROGRAM_DIR", shippedProgramDir_);
        LangFile.clear();
    }

    void lookup_data()
    {
        QTest::addColumn<QString>("langFile");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("defaultText");
        QTest::addColumn<QString>("expected");

        QTest::newRow("empty LangFile") << "" << "04012" << "&Pause" << "&Pause";
        QTest::newRow("missing file") << "English.ini" << "04012" << "&Pause" << "&Pause";
        QTest::newRow("missing section") << "NoSection.ini" << "04012" << "&Pause" << "&Pause";
        QTest::newRow("missing key keeps default blanks") << "Test.ini" << "01008" << "Total Transfer Rate: "
                                                          << "Total Transfer Rate: ";
        QTest::newRow("key only in another section") << "Test.ini" << "04013" << "&Resume" << "&Resume";
        QTest::newRow("found, section name in other case") << "Test.ini" << "04012" << "&Pause" << "&Pausieren";
        QTest::newRow("empty value is not the default") << "Test.ini" << "11111" << "default" << "";
        QTest::newRow("blanks around dropped") << "Test.ini" << "11112" << "" << "Hello  World";
        QTest::newRow("quoted blanks kept") << "Test.ini" << "11113" << "" << "  a  ";
        QTest::newRow("long value cut to 499") << "Test.ini" << "11114" << "" << QString(499, 'x');
        QTest::newRow("UTF-8 text") << "Test.ini" << "11115" << "" << QString::fromUtf8("Gr\xc3\xbc\xc3\x9f" "e");
        // Only the last path part of the name counts: this row resolves to Test.ini inside Lang-I
        // and is found, while ../Outside.ini resolves to a name Lang-I lacks.
        QTest::newRow("folder part of the name dropped") << "../Lang-I/Test.ini" << "04012" << "" << "&Pausieren";
        QTest::newRow("cannot leave Lang-I") << "../Outside.ini" << "04012" << "&Pause" << "&Pause";
        QTest::newRow("backslash path cannot leave Lang-I") << "..\\Outside.ini" << "04012" << "&Pause" << "&Pause";
        // A name of .. alone must not open anything and yields the default.
        QTest::newRow("dot-dot name") << ".." << "04012" << "&Pause" << "&Pause";
    }

    void lookup()
    {
        QFETCH(QString, langFile);
        QFETCH(QString, id);
        QFETCH(QString, defaultText);
        QFETCH(QString, expected);
        qputenv("QUENMAR_PROGRAM_DIR", programDir_.path().toLocal8Bit());
        LangFile = langFile;

        QCOMPARE(SetCaptionfromINI(id, defaultText), expected);
        // Missing files, sections or keys return the default silently, so none of these rows may
        // create the log.
        QVERIFY2(!QFile::exists(errorLogPath()), "a missing text is no failure");
    }

    // The shipped English file has every id, and keeps the blanks that callers join texts with.
    void shippedEnglishFile()
    {
        // QUENMAR_PROGRAM_DIR is not changed here, so the lookup reads the shipped Lang-I folder
        // restored by cleanup.
        LangFile = "English.ini";
        const QStringList ids = QStringLiteral(
            "01008 02006 03000 04012 04013 04014 04015 04018 04019 05004 06007 11002 11003 11017 11018 11019 "
            "11020 11021 11022 11023 11029 11031 11032 11033 11034 11035 11036 11041 11042 11043 11044 11045 "
            "11046 11047 11048 11049 11050 11051 11052 11055 11056 11057 13020 13021 13022 13023 13024 13025 "
            "13028 13029 13030 13031 13032 13033 13034 13035 13036 13037 13038 13039 13040 13041 13042 13043 "
            "13044").split(' ');
        for (const QString& id : ids) {
            const QString text = SetCaptionfromINI(id, "<missing>");
            // The sentinel default exposes a missing id, and an empty text is rejected too.
            QVERIFY2(!text.isEmpty() && text != "<missing>", qPrintable(id));
        }
        QCOMPARE(SetCaptionfromINI("01008", {}), "Total Transfer Rate: ");
        // The ends of these texts carry the spaces that separate them from the joined word.
        QCOMPARE(SetCaptionfromINI("11047", {}) + "anonymous" + SetCaptionfromINI("11045", {}),
                 "User anonymous can not log in.");
        QCOMPARE(SetCaptionfromINI("11036", {}),
                 "FTP Server could not build PASV Mode data connection!  Try Non-PASV mode!");
    }

    void errorLogRecordBytes_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QByteArray>("expected");
        // 14:07:09 shows as 2:07:09 PM on a 12-hour clock, with no leading zeros on month, day or
        // hour, and the quotes inside the text are written as they are.
        QTest::newRow("afternoon") << QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))
                                   << QByteArray("\"\r\nDate: 3/5/2024\",\"Time: 2:07:09 PM\","
                                                 "\"Error Description: Bad \"name\", Error Number: 5, "
                                                 "Method: SetCaptionfromINI\"\r\n");
        // Hour 0 reads as 12 AM, while the noon row shows hour 12 as 12 PM.
        QTest::newRow("just after midnight") << QDateTime(QDate(2023, 12, 31), QTime(0, 5, 0))
                                             << QByteArray("\"\r\nDate: 12/31/2023\",\"Time: 12:05:00 AM\","
                                                           "\"Error Description: Bad \"name\", Error Number: 5, "
                                                           "Method: SetCaptionfromINI\"\r\n");
        QTest::newRow("noon") << QDateTime(QDate(2001, 1, 1), QTime(12, 0, 0))
                              << QByteArray("\"\r\nDate: 1/1/2001\",\"Time: 12:00:00 PM\","
                                            "\"Error Description: Bad \"name\", Error Number: 5, "
                                            "Method: SetCaptionfromINI\"\r\n");
    }

    void errorLogRecordBytes()
    {
        QFETCH(QDateTime, when);
        QFETCH(QByteArray, expected);
        // Built by hand with the offsets std::tm uses: years since 1900 and months from 0. The
        // remaining fields stay zero.
        std::tm local {};
        local.tm_year = when.date().year() - 1900;
        local.tm_mon = when.date().month() - 1;
        local.tm_mday = when.date().day();
        local.tm_hour = when.time().hour();
        local.tm_min = when.time().minute();
        local.tm_sec = when.time().second();
        const std::string record
            = errorLogRecord(local, "Error Description: Bad \"name\", Error Number: 5, Method: SetCaptionfromINI");
        QCOMPARE(QByteArray::fromStdString(record), expected);
    }

    void writeErrorLogAppends()
    {
        QVERIFY(writeWholeFile(errorLogPath(), "earlier\r\n"));
        // Each call appends one record after the existing bytes, and non-ASCII text is written as
        // UTF-8.
        WriteErrorLog("first");
        WriteErrorLog(QString::fromUtf8("zweite \xc3\xa4"));

        static const QRegularExpression expected(
            "^earlier\r\n"
            "\"\r\nDate: \\d{1,2}/\\d{1,2}/\\d{4}\",\"Time: \\d{1,2}:\\d\\d:\\d\\d [AP]M\",\"first\"\r\n"
            "\"\r\nDate: \\d{1,2}/\\d{1,2}/\\d{4}\",\"Time: \\d{1,2}:\\d\\d:\\d\\d [AP]M\",\"zweite \u00e4\"\r\n$");
        const QString log = QString::fromUtf8(readWholeFile(errorLogPath()));
        QVERIFY2(expected.match(log).hasMatch(), qPrintable(log));
        // Removed so the shared data folder holds no log afterwards.
        QFile::remove(errorLogPath());
    }

    void writeErrorLogIgnoresUnwritableLog()
    {
        const QByteArray dataDir = qgetenv("QUENMAR_DATA_DIR");
        // A plain file named plain makes plain/sub impossible to create, so the log cannot be
        // opened, and WriteErrorLog must return without failing the test.
        QVERIFY(writeWholeFile(QString::fromLocal8Bit(dataDir) + "/plain", "not a folder"));
        qputenv("QUENMAR_DATA_DIR", dataDir + "/plain/sub");
        WriteErrorLog("lost");
        qputenv("QUENMAR_DATA_DIR", dataDir);
        QVERIFY(!QFile::exists(QString::fromLocal8Bit(dataDir) + "/plain/sub/errorlog.txt"));
    }
};

QUENMAR_TEST_MAIN(TestLanguage)
#include "tst_language.moc"
