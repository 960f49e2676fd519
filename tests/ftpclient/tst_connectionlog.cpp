/*
 * Tests the connection log: how an engine message becomes a log line, the bytes of each file
 * record, the file name taken from the stored setting, how the writer appends and reports a
 * failure, and how CleanUpLogAtStartup deletes the log folder according to three stored settings.
 * Before each slot, init forgets the four log settings and removes the log folder, so every test
 * starts from the defaults with no folder. Prompts are scripted through ScriptedPrompts; the
 * housekeeping tests create one with no answers where nothing should be asked.
 */
#include "ftpclient/connectionlog.h"
#include "ftpclient/ftpsettings.h"
#include "ftpclient/loghousekeeping.h"
#include "tests/ftpclient/ftpclienttesthelpers.h"
#include "platform/paths/paths.h"
#include "platform/ui/scriptedprompts.h"
#include "shared/cregister.h"
#include "tests/peers/testfiles.h"
#include "tests/support/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sys/stat.h>

using platform::ui::Answer;
using platform::ui::Icon;
using platform::ui::ScriptedPrompts;

namespace {

// The log folder and log file paths as QString, for the Qt file calls below.
QString logFolder()
{
    return QString::fromStdString(LogFolder().string());
}

QString logFile()
{
    return QString::fromStdString(LogFilePath().string());
}



} // namespace

class TestConnectionLog : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        for (const char* name : {"LOG FILE NAME", "DELETE LOG ON STARTUP", "DELETE LOG IF SIZE EXCEEDS", "LOG FILE SIZE"})
            forgetFtpSetting(name);
        QDir(logFolder()).removeRecursively();
    }

    void lineOfMessage_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("line");
        // Everything after "PASS " is masked, blanks included, so "s3cret word" becomes one
        // "****".
        QTest::newRow("pass command") << "PASS s3cret word" << "PASS ****";
        // The verb matches in any case, and the case it was sent in is kept.
        QTest::newRow("sent pass, any case") << "pass hunter2" << "pass ****";
        QTest::newRow("pass with nothing after") << "PASS " << "PASS ****";
        QTest::newRow("user unchanged") << "USER anonymous" << "USER anonymous";
        QTest::newRow("reply about passwords") << "331 Password required for bob" << "331 Password required for bob";
        // PASS only counts as the line's first word: BYPASS stays as it is.
        QTest::newRow("pass inside a word") << "BYPASS x" << "BYPASS x";
        // Replies that name the command keep every word.
        QTest::newRow("help reply") << " MODE NLST NOOP OPTS PASS PASV PORT PWD" << " MODE NLST NOOP OPTS PASS PASV PORT PWD";
        QTest::newRow("help reply, PASS first") << " PASS PASV PORT" << " PASS PASV PORT";
        QTest::newRow("reply naming PASS") << "503 Login with USER first, then PASS please." << "503 Login with USER first, then PASS please.";
        // With no blank after it there is no argument to mask, so "PASS" stays.
        QTest::newRow("pass without blank") << "PASS" << "PASS";
        // Each of CRLF, LF and CR becomes one blank, so a record never spans lines.
        QTest::newRow("line breaks") << "one\r\ntwo\nthree\rfour" << "one two three four";
        // A PASS that starts a line after a break is masked too, while a PASS after a leading
        // blank, as in the help replies above, is not.
        QTest::newRow("pass after a break") << "USER bob\nPASS pw" << "USER bob PASS ****";
    }

    void lineOfMessage()
    {
        QFETCH(QString, message);
        QFETCH(QString, line);
        QCOMPARE(LogLineOf(message), line);
    }

    void recordBytes_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QByteArray>("record");
        const QDate day(2024, 3, 7);
        // A record is the time between # signs, a comma, the line in double quotes, then CRLF.
        QTest::newRow("date and time") << QDateTime(day, QTime(9, 5, 2)) << "220 Welcome"
                                       << QByteArray("#2024-03-07 09:05:02#,\"220 Welcome\"\r\n");
        // At exactly midnight the time is left out and only the date is written.
        QTest::newRow("midnight shows the date alone") << QDateTime(day, QTime(0, 0)) << "x"
                                                       << QByteArray("#2024-03-07#,\"x\"\r\n");
        // Commas and quotes in the line are not escaped: a, "b" is written as "a, "b"" within the
        // record.
        QTest::newRow("comma and quote as they stand")
            << QDateTime(day, QTime(23, 59, 59)) << "a, \"b\"" << QByteArray("#2024-03-07 23:59:59#,\"a, \"b\"\"\r\n");
        // The line is written as its UTF-8 bytes.
        QTest::newRow("utf-8") << QDateTime(day, QTime(12, 0, 1)) << u8"Grüße"
                               << QByteArray("#2024-03-07 12:00:01#,\"Gr\xc3\xbc\xc3\x9f" "e\"\r\n");
    }

    void recordBytes()
    {
        QFETCH(QDateTime, when);
        QFETCH(QString, line);
        QFETCH(QByteArray, record);
        QCOMPARE(LogRecord(when, line), record);
    }

    void baseName_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("base");
        QTest::newRow("default") << "FTP.LOG" << "FTP";
        QTest::newRow("other extension") << "transfers.txt" << "transfers";
        // Only the last extension is dropped: "a.b.log" keeps "a.b".
        QTest::newRow("two dots") << "a.b.log" << "a.b";
        QTest::newRow("windows folder") << "C:\\logs\\session.log" << "session";
        // Only the last path part is kept, with either separator, so the file always lands in the
        // log folder.
        QTest::newRow("unix folder") << "../../etc/passwd" << "passwd";
        QTest::newRow("no extension") << "mine" << "mine";
        // Values that leave no usable name, or that hold a control character, fall back to FTP.
        QTest::newRow("empty") << "" << "FTP";
        QTest::newRow("dot") << "." << "FTP";
        QTest::newRow("dot dot") << ".." << "FTP";
        QTest::newRow("extension only") << ".log" << "FTP";
        QTest::newRow("folder only") << "logs/" << "FTP";
        QTest::newRow("control character") << "a\tb.log" << "FTP";
    }

    void baseName()
    {
        QFETCH(QString, value);
        QFETCH(QString, base);
        QCOMPARE(LogBaseName(value), base);
    }

    void fileFollowsTheStoredNameAtEveryLine()
    {
        LogFileWriter writer;
        QVERIFY(writer.write("first"));
        // The setting changes between two writes of the same writer, so the name is read at each
        // write.
        storeFtpSetting("LOG FILE NAME", "transfers.txt");
        QVERIFY(writer.write("second"));

        const QString folder = QString::fromStdString((platform::dataDir() / "log").string());
        // The stored ".txt" is replaced by ".log", and the earlier file stays where it was.
        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name), QStringList({"FTP.log", "transfers.log"}));
        QVERIFY(readWholeFile(folder + "/FTP.log").endsWith(",\"first\"\r\n"));
        const QByteArray second = readWholeFile(folder + "/transfers.log");
        QVERIFY(second.startsWith('#'));
        QVERIFY(second.endsWith(",\"second\"\r\n"));
        // One newline means the new file holds only the second record.
        QCOMPARE(second.count('\n'), 1);

        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(folder + "/transfers.log").constData(), &info), 0);
        // 0600: only the owner may read and write the log file.
        QCOMPARE(info.st_mode & 0777, 0600u);
    }

    void recordsAreAppended()
    {
        LogFileWriter writer;
        for (const char* line : {"one", "two", "three"})
            QVERIFY(writer.write(line));
        const QList<QByteArray> records = readWholeFile(logFile()).split('\n');
        QCOMPARE(records.size(), 4);
        QVERIFY(records[0].endsWith(",\"one\"\r"));
        QVERIFY(records[2].endsWith(",\"three\"\r"));
    }

    // A folder that cannot be made is reported once, not once per line; after a good write the
    // next failure is reported again.
    void failureIsShownOnce()
    {
        QVERIFY(writeWholeFile(logFolder(), QByteArray(1, 'x'))); // a file where the folder should be
        LogFileWriter writer;
        {
            ScriptedPrompts prompts;
            prompts.answer(Answer::Ok);
            QVERIFY(!writer.write("a"));
            QVERIFY(!writer.write("b"));
            QVERIFY(!writer.write("c"));
            QCOMPARE(prompts.asked().size(), 1u);
            QCOMPARE(prompts.asked()[0].icon, Icon::Critical);
            QVERIFY(!prompts.asked()[0].text.isEmpty());
        }
        // Removing the file lets the folder be made, and the successful write clears the reported
        // state.
        QVERIFY(QFile::remove(logFolder()));
        QVERIFY(writer.write("d"));
        QVERIFY(QDir(logFolder()).removeRecursively());
        // Breaking the folder again makes the next write fail, with one Ok scripted for the prompt
        // that failure brings back.
        QVERIFY(writeWholeFile(logFolder(), QByteArray(1, 'x')));
        ScriptedPrompts again;
        again.answer(Answer::Ok);
        QVERIFY(!writer.write("e"));
        // The stray file is removed so it does not take the log folder's place in the next test.
        QFile::remove(logFolder());
    }

    void housekeeping_data()
    {
        QTest::addColumn<QString>("deleteOnStartup");
        QTest::addColumn<QString>("deleteIfLarger");
        QTest::addColumn<QString>("limit");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<bool>("folderStays");
        // With nothing stored the folder is deleted at startup.
        QTest::newRow("defaults delete the folder") << "" << "" << "" << qint64(10) << false;
        // The switches accept words in any case, "TRUE" as well as "False".
        QTest::newRow("on startup, as a word") << "TRUE" << "False" << "" << qint64(10) << false;
        QTest::newRow("kept") << "False" << "False" << "" << qint64(5000) << true;
        // "0" counts as false for both switches.
        QTest::newRow("number zero keeps") << "0" << "0" << "" << qint64(5000) << true;
        // A file exactly at the limit stays and one byte over goes: deletion needs the size to
        // exceed the limit.
        QTest::newRow("at the limit stays") << "False" << "True" << "1000" << qint64(1000) << true;
        QTest::newRow("one byte over goes") << "False" << "True" << "1000" << qint64(1001) << false;
        // Limit "2" and a 3-byte file delete, so the limit is in bytes; "1" counts as true.
        QTest::newRow("limit is bytes") << "false" << "1" << "2" << qint64(3) << false;
        // With no limit stored, 1001 bytes is already too large.
        QTest::newRow("default limit") << "False" << "True" << "" << qint64(1001) << false;
    }

    void housekeeping()
    {
        QFETCH(QString, deleteOnStartup);
        QFETCH(QString, deleteIfLarger);
        QFETCH(QString, limit);
        QFETCH(qint64, length);
        QFETCH(bool, folderStays);
        if (!deleteOnStartup.isEmpty())
            storeFtpSetting("DELETE LOG ON STARTUP", deleteOnStartup);
        if (!deleteIfLarger.isEmpty())
            storeFtpSetting("DELETE LOG IF SIZE EXCEEDS", deleteIfLarger);
        if (!limit.isEmpty())
            storeFtpSetting("LOG FILE SIZE", limit);
        // A file in a subfolder sits beside the log file, so a delete must take the whole folder,
        // not just the log.
        QVERIFY(writeWholeFile(logFile(), QByteArray(length, 'x')));
        QVERIFY(writeWholeFile(logFolder() + "/old/other.log", QByteArray(3, 'x')));

        ScriptedPrompts prompts; // nothing to ask
        CleanUpLogAtStartup();
        // Folder and log file exist or vanish together, whichever rule applies.
        QCOMPARE(QFileInfo::exists(logFolder()), folderStays);
        QCOMPARE(QFileInfo::exists(logFile()), folderStays);
    }

    void housekeepingWithoutLogFolderIsQuiet_data()
    {
        QTest::addColumn<QString>("deleteOnStartup");
        QTest::newRow("delete on startup") << "True";
        QTest::newRow("delete if larger") << "False";
    }

    // With no log folder, neither rule asks anything or creates a folder.
    void housekeepingWithoutLogFolderIsQuiet()
    {
        QFETCH(QString, deleteOnStartup);
        storeFtpSetting("DELETE LOG ON STARTUP", deleteOnStartup);
        storeFtpSetting("DELETE LOG IF SIZE EXCEEDS", "True");
        ScriptedPrompts prompts;
        CleanUpLogAtStartup();
        QVERIFY(!QFileInfo::exists(logFolder()));
    }

    void housekeepingReportsABadValueOnce_data()
    {
        QTest::addColumn<QString>("deleteOnStartup");
        QTest::addColumn<QString>("deleteIfLarger");
        QTest::addColumn<QString>("limit");
        // Each row holds one value that is neither a switch word nor a number: "sometimes",
        // "maybe" or "1kb".
        QTest::newRow("switch") << "sometimes" << "False" << "1";
        QTest::newRow("second switch") << "False" << "maybe" << "1";
        QTest::newRow("limit") << "False" << "True" << "1kb";
    }

    void housekeepingReportsABadValueOnce()
    {
        QFETCH(QString, deleteOnStartup);
        QFETCH(QString, deleteIfLarger);
        QFETCH(QString, limit);
        storeFtpSetting("DELETE LOG ON STARTUP", deleteOnStartup);
        storeFtpSetting("DELETE LOG IF SIZE EXCEEDS", deleteIfLarger);
        storeFtpSetting("LOG FILE SIZE", limit);
        QVERIFY(writeWholeFile(logFile(), QByteArray(5000, 'x')));

        ScriptedPrompts prompts;
        prompts.answer(Answer::Ok);
        CleanUpLogAtStartup();
        // The bad value raises exactly one prompt, titled with the program folder's path.
        QCOMPARE(prompts.asked().size(), 1u);
        QCOMPARE(prompts.asked()[0].text, QString("Type mismatch Err No.13"));
        QCOMPARE(prompts.asked()[0].icon, Icon::Critical);
        QCOMPARE(prompts.asked()[0].title, QString::fromStdString(platform::programDir().string()));
        // After a bad value nothing is deleted, even though the file is over the limit.
        QVERIFY(QFileInfo::exists(logFile()));
    }

    // A log folder or log file that is a link: the link goes, never what it points at.
    void housekeepingNeverFollowsLinks()
    {
        QTemporaryDir elsewhere;
        QVERIFY(writeWholeFile(elsewhere.filePath("keep/FTP.log"), QByteArray(5000, 'x')));
        // The log folder is a link to a folder outside holding a 5000-byte log, with a limit of 10
        // bytes.
        QVERIFY(QFile::link(elsewhere.filePath("keep"), logFolder()));
        storeFtpSetting("DELETE LOG ON STARTUP", "False");
        storeFtpSetting("DELETE LOG IF SIZE EXCEEDS", "True");
        storeFtpSetting("LOG FILE SIZE", "10");
        {
            ScriptedPrompts prompts;
            CleanUpLogAtStartup();
        }
        // The size rule deletes nothing through the link: the target log and the link both stay.
        QVERIFY(QFileInfo::exists(elsewhere.filePath("keep/FTP.log")));
        QVERIFY(QFileInfo(logFolder()).isSymLink());

        storeFtpSetting("DELETE LOG ON STARTUP", "True");
        {
            ScriptedPrompts prompts;
            CleanUpLogAtStartup();
        }
        // Delete on startup removes the link itself while the target log stays.
        QVERIFY(!QFileInfo(logFolder()).isSymLink());
        QVERIFY(QFileInfo::exists(elsewhere.filePath("keep/FTP.log")));

        QVERIFY(QDir().mkpath(logFolder()));
        // Now the folder is real and the log file is a link to the 5000-byte file.
        QVERIFY(QFile::link(elsewhere.filePath("keep/FTP.log"), logFile()));
        storeFtpSetting("DELETE LOG ON STARTUP", "False");
        {
            ScriptedPrompts prompts;
            CleanUpLogAtStartup();
        }
        QVERIFY(QFileInfo(logFile()).isSymLink()); // its target's size is not the log's
        storeFtpSetting("DELETE LOG ON STARTUP", "1");
        {
            ScriptedPrompts prompts;
            CleanUpLogAtStartup();
        }
        // The startup delete takes the folder with its link, and the target keeps all 5000 bytes.
        QVERIFY(!QFileInfo::exists(logFolder()));
        QCOMPARE(QFileInfo(elsewhere.filePath("keep/FTP.log")).size(), 5000);
    }
};

QUENMAR_TEST_MAIN(TestConnectionLog)
#include "tst_connectionlog.moc"
