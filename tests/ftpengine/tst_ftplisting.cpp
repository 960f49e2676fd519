// Listing lines of real servers and what the engine makes of them.

#include "platform/ftpengine/ftplisting.h"
#include "platform/ftpengine/namemask.h"
#include "tests/support/testenvironment.h"

#include <QtTest>

#include <ctime>

using namespace platform::ftpengine;

namespace {

// "kind|name|size|yyyy-mm-dd hh:mm:ss|link target", the time followed by " UTC" when it is, or
// "" for no entry.
QString describe(const std::optional<ListingEntry>& entry)
{
    // No entry gives an empty string, which is what the rows for skipped lines expect.
    if (!entry)
        return {};
    const ListingTime& t = entry->time;
    // By the expected rows, kind is 0 for "-" lines, 1 for "d" and 2 for "l". A folder line comes
    // out as, for example, "1|pub|4096|2024-01-01 12:00:00|".
    return QStringLiteral("%1|%2|%3|%4-%5-%6 %7:%8:%9%10|%11")
        .arg(entry->kind)
        .arg(QString::fromStdString(entry->name))
        .arg(entry->size)
        .arg(t.year, 4, 10, QChar('0'))
        .arg(t.month, 2, 10, QChar('0'))
        .arg(t.day, 2, 10, QChar('0'))
        .arg(t.hour, 2, 10, QChar('0'))
        .arg(t.minute, 2, 10, QChar('0'))
        .arg(t.second, 2, 10, QChar('0'))
        .arg(t.utc ? QStringLiteral(" UTC") : QString())
        .arg(QString::fromStdString(entry->linkTarget));
}

// Reference day for Unix lines that give a time instead of a year. By the rows below, Jan 1 and
// Jan 15 (not after today) get 2024, while Apr 1, Sep 2 and Nov 30 get 2023.
const ListingDay today {2024, 1, 15};

} // namespace

class tst_FtpListing : public QObject {
    Q_OBJECT

private slots:
    void listLines_data();
    void listLines();
    void mlsdLines_data();
    void mlsdLines();
    void wholeListingLeavesOutFolderAndParent();
    void linksLearntFromList();
    void masks_data();
    void masks();
    void clockAgreesWithTheSystem_data();
    void clockAgreesWithTheSystem();
};

void tst_FtpListing::listLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("entry");
    // Unix
    QTest::newRow("vsftpd folder") << QByteArray("drwxr-xr-x    2 0        0            4096 Jan 01 12:00 pub")
                                   << "1|pub|4096|2024-01-01 12:00:00|";
    // With a year column instead of a time, the time of day is 00:00:00.
    QTest::newRow("year") << QByteArray("-rw-r--r--   1 owner    group     7045120 Sep 02  2019 music.mp3")
                          << "0|music.mp3|7045120|2019-09-02 00:00:00|";
    // Only one owner column is present, yet the size and date are still found; the inner blank of
    // the name is kept.
    QTest::newRow("no group column, blank in name") << QByteArray("-rw-r--r-- 1 ftp 7045120 Sep  2 03:47 no group.txt")
                                                    << "0|no group.txt|7045120|2023-09-02 03:47:00|";
    // For a link, the size is that of the link itself, and the target is the text after " -> ".
    QTest::newRow("link") << QByteArray("lrwxrwxrwx   1 root     root           11 Mar 15  2021 latest -> release-2.0")
                          << "2|latest|11|2021-03-15 00:00:00|release-2.0";
    // 5000000000 exceeds 2^32 = 4294967296, so the size must be kept in a 64-bit field.
    QTest::newRow("past 4 GiB") << QByteArray("-rw-r--r--   1 u g 5000000000 Dec 31  2020 big.iso")
                                << "0|big.iso|5000000000|2020-12-31 00:00:00|";
    // Exactly one blank separates the year from the name; a second blank belongs to the name.
    QTest::newRow("leading blank in name") << QByteArray("-rw-r--r--   1 u g 10 Jan  1  2020  leading")
                                           << "0| leading|10|2020-01-01 00:00:00|";
    // Trailing blanks stay in the name, unlike the trailing CR two rows below.
    QTest::newRow("trailing blanks in name") << QByteArray("-rw-r--r--   1 u g 10 Jan  1  2020 trailing  ")
                                             << "0|trailing  |10|2020-01-01 00:00:00|";
    // The "+" after the permission letters does not stop the line from parsing. 2020 is a leap
    // year, so Feb 29 is accepted.
    QTest::newRow("ACL mark") << QByteArray("drwxr-xr-x+  3 u g 4096 Feb 29  2020 acl dir") << "1|acl dir|4096|2020-02-29 00:00:00|";
    // A device line has "major, minor" where the size would be; the entry gets size 0.
    QTest::newRow("device") << QByteArray("crw-rw----   1 root tty  4,   0 Jan  1  2020 tty0") << "0|tty0|0|2020-01-01 00:00:00|";
    QTest::newRow("recent date last year") << QByteArray("-rw-r--r--   1 u g 3 Nov 30 10:00 older")
                                           << "0|older|3|2023-11-30 10:00:00|";
    QTest::newRow("today") << QByteArray("-rw-r--r--   1 u g 3 Jan 15 10:00 fresh") << "0|fresh|3|2024-01-15 10:00:00|";
    // The first date after the size is taken, so a date-like name stays whole.
    QTest::newRow("date-like name") << QByteArray("-rw-r--r--   1 user group 12 Apr  1 09:30 Jan 1 2020 odd")
                                    << "0|Jan 1 2020 odd|12|2023-04-01 09:30:00|";
    QTest::newRow("numeric owner") << QByteArray("-rw-r--r--   1 1000 1000 12 Jun  5  2018 x") << "0|x|12|2018-06-05 00:00:00|";
    // Month names are matched regardless of case.
    QTest::newRow("month in capitals") << QByteArray("-rw-r--r--   1 u g 12 JUN  5  2018 caps") << "0|caps|12|2018-06-05 00:00:00|";
    // A trailing CR is stripped from the name.
    QTest::newRow("CR at end") << QByteArray("-rw-r--r--   1 u g 1 Jun  5  2018 cr\r") << "0|cr|1|2018-06-05 00:00:00|";
    // A "total" line, a blank line, unparsable text and a line with no name all give no entry.
    QTest::newRow("total") << QByteArray("total 48") << "";
    QTest::newRow("blank") << QByteArray("") << "";
    QTest::newRow("garbage") << QByteArray("garbage line here with words") << "";
    QTest::newRow("no name") << QByteArray("-rw-r--r--   1 u g 12 Jun  5  2018") << "";
    // DOS / IIS
    QTest::newRow("DOS folder") << QByteArray("01-15-20  03:04PM       <DIR>          Program Files")
                                << "1|Program Files|0|2020-01-15 15:04:00|";
    // The two-digit year 99 reads as 1999, while 20 on the folder row reads as 2020, and 11:59AM
    // stays 11:59.
    QTest::newRow("DOS file, last century") << QByteArray("12-31-99  11:59AM             1234567 report 1999.doc")
                                            << "0|report 1999.doc|1234567|1999-12-31 11:59:00|";
    // A four-digit year and a 24-hour time with no AM/PM are accepted too.
    QTest::newRow("DOS 24 hours, long year") << QByteArray("01-02-2021  00:30                 12 tiny.txt")
                                             << "0|tiny.txt|12|2021-01-02 00:30:00|";
    // 12:00AM is midnight (00:00), and the commas are dropped from the size: 5,000,000,000 becomes
    // 5000000000.
    QTest::newRow("DOS midnight, grouped size") << QByteArray("01-02-21  12:00AM   5,000,000,000 big.bin")
                                                << "0|big.bin|5000000000|2021-01-02 00:00:00|";
    // Month 13 and day 45 are rejected, so the line gives no entry.
    QTest::newRow("DOS bad date") << QByteArray("13-45-21  12:00AM   5 x") << "";
}

void tst_FtpListing::listLines()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, entry);
    QCOMPARE(describe(parseListLine(line.toStdString(), today)), entry);
}

void tst_FtpListing::mlsdLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("entry");
    // MLSD times are marked UTC; facts end at "; ", and the rest of the line is the name.
    QTest::newRow("file") << QByteArray("type=file;size=1234;modify=20200115103000; notes.txt")
                          << "0|notes.txt|1234|2020-01-15 10:30:00 UTC|";
    QTest::newRow("folder") << QByteArray("type=dir;modify=20200101000000;perm=el; sub dir")
                            << "1|sub dir|0|2020-01-01 00:00:00 UTC|";
    // Facts may come in any order, and the fraction .123 of the modify time is dropped.
    QTest::newRow("fraction of seconds") << QByteArray("modify=20200101000001.123;type=file;size=9; f")
                                         << "0|f|9|2020-01-01 00:00:01 UTC|";
    // Without a modify fact, the time stays all zero and carries no UTC mark.
    QTest::newRow("link") << QByteArray("type=OS.unix=slink:/x;size=1; ln") << "2|ln|1|0000-00-00 00:00:00|";
    QTest::newRow("symlink type") << QByteArray("type=OS.unix=symlink;modify=20210315000000; sl")
                                  << "2|sl|0|2021-03-15 00:00:00 UTC|";
    // Fact names and values are matched regardless of case.
    QTest::newRow("fact case") << QByteArray("Type=File;Size=5; Mixed Case.txt") << "0|Mixed Case.txt|5|0000-00-00 00:00:00|";
    // The listed folder itself (cdir) and its parent (pdir) give no entry.
    QTest::newRow("folder itself") << QByteArray("type=cdir;modify=20200101000000; /pub") << "";
    QTest::newRow("parent") << QByteArray("type=pdir; ..") << "";
    // A line without the "; " separator has no facts and gives no entry.
    QTest::newRow("no facts") << QByteArray("justaname") << "";
}

void tst_FtpListing::mlsdLines()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, entry);
    QCOMPARE(describe(parseMlsdLine(line.toStdString())), entry);
}

void tst_FtpListing::wholeListingLeavesOutFolderAndParent()
{
    // The listing uses CR LF between lines; the last line has none and must still be read.
    const std::string unix = "total 8\r\n"
                             "drwxr-xr-x 2 u g 4096 Jan  1  2020 .\r\n"
                             "drwxr-xr-x 2 u g 4096 Jan  1  2020 ..\r\n"
                             "-rw-r--r-- 1 u g 1 Jan  1  2020 a\r\n"
                             "-rw-r--r-- 1 u g 2 Jan  1  2020 b";
    // The false flag reads the text as LIST lines; the true flag in linksLearntFromList reads MLSD
    // facts.
    const auto entries = parseListing(unix, false, today);
    // The total line, "." and ".." are dropped, leaving a and b in listing order.
    QCOMPARE(entries.size(), size_t(2));
    QCOMPARE(QString::fromStdString(entries[0].name), QStringLiteral("a"));
    QCOMPARE(entries[1].size, 2);
    // In a DOS listing the <DIR> entries "." and ".." are dropped as well, leaving nothing.
    const std::string dos = "01-15-20  03:04PM       <DIR>          .\r\n01-15-20  03:04PM       <DIR>          ..\r\n";
    QVERIFY(parseListing(dos, false, today).empty());
}

void tst_FtpListing::linksLearntFromList()
{
    // MLSD follows the links; LIST of the same folder shows them, one leading nowhere that
    // MLSD left out, and a file whose name only looks like a link line.
    std::vector<ListingEntry> entries = parseListing("type=file;size=5;modify=20200101000000; plain\r\n"
                                                     "type=dir;modify=20200101000000; to dir\r\n"
                                                     "type=file;size=5;modify=20200101000000; to plain\r\n"
                                                     "type=dir;modify=20200101000000; l\r\n",
                                                     true, today);
    // Per the expected result, entries named as links in the LIST text become kind 2 with that
    // target but keep MLSD's size and UTC time. l stays a folder because LIST shows it as one.
    // nowhere is added with LIST's own size and local time.
    markLinks(entries,
              "total 0\r\n"
              "-rw-r--r-- 1 u g 5 Jan  1  2020 plain\r\n"
              "lrwxrwxrwx 1 u g 3 Jan  1  2020 to dir -> sub\r\n"
              "lrwxrwxrwx 1 u g 5 Jan  1  2020 to plain -> plain\r\n"
              "drwxr-xr-x 2 u g 4096 Jan  1  2020 l\r\n"
              "lrwxrwxrwx 1 u g 4 Jan  1  2020 nowhere -> gone",
              today);
    QStringList described;
    for (const ListingEntry& entry : entries)
        described << describe(entry);
    // "to dir" keeps MLSD's size 0, not the 3 from LIST, and "nowhere" lacks " UTC" because its
    // time comes from the LIST line.
    QCOMPARE(described, QStringList({"0|plain|5|2020-01-01 00:00:00 UTC|", "2|to dir|0|2020-01-01 00:00:00 UTC|sub",
                                     "2|to plain|5|2020-01-01 00:00:00 UTC|plain", "1|l|0|2020-01-01 00:00:00 UTC|",
                                     "2|nowhere|4|2020-01-01 00:00:00|gone"}));
}

void tst_FtpListing::masks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<bool>("matches");
    // An empty mask matches every name.
    QTest::newRow("empty mask") << "a.txt" << "" << true;
    // "*.*" also matches a name with no dot.
    QTest::newRow("star dot star, no dot") << "README" << "*.*" << true;
    QTest::newRow("extension") << "a.gif" << "*.gif" << true;
    QTest::newRow("other extension") << "a.png" << "*.gif" << false;
    QTest::newRow("question mark") << "a1.txt" << "a?.txt" << true;
    // Brackets match themselves rather than forming a character set.
    QTest::newRow("brackets are plain") << "[x].txt" << "[x].txt" << true;
    QTest::newRow("case ignored") << "PHOTO.GIF" << "*.gif" << true;
    // Case is folded beyond ASCII, so "Ä" matches "ä".
    QTest::newRow("case ignored beyond ASCII") << QString::fromUtf8("ÄRGER.TXT") << QString::fromUtf8("är*") << true;
    // toStdString gives UTF-8, where é takes two bytes; "?" must still match it as one character.
    QTest::newRow("question mark is one character") << QString::fromUtf8("é.txt") << "?.txt" << true;
    QTest::newRow("question mark is not two") << QString::fromUtf8("é.txt") << "??.txt" << false;
    // The mask must cover the whole name, so "*.tar" fails on the ".gz" tail.
    QTest::newRow("star needs the rest") << "a.tar.gz" << "*.tar" << false;
}

void tst_FtpListing::masks()
{
    QFETCH(QString, name);
    QFETCH(QString, mask);
    QFETCH(bool, matches);
    QCOMPARE(matchesMask(name.toStdString(), mask.toStdString()), matches);
}

void tst_FtpListing::clockAgreesWithTheSystem_data()
{
    QTest::addColumn<QByteArray>("zone");
    // Two zones whose summer time falls in opposite halves of the year, plus one with no changes
    // at all.
    QTest::newRow("Berlin") << QByteArray("Europe/Berlin");
    QTest::newRow("Sydney") << QByteArray("Australia/Sydney");
    QTest::newRow("UTC") << QByteArray("UTC");
}

void tst_FtpListing::clockAgreesWithTheSystem()
{
    QFETCH(QByteArray, zone);
    // The caller's TZ is saved so it can be put back or unset at the end.
    const QByteArray before = qgetenv("TZ");
    qputenv("TZ", zone);
    ::tzset();
    // Times around both changes of the clocks, each twice: once learnt, once from what was kept.
    const QList<QDateTime> local = {
        {QDate(2024, 1, 15), QTime(10, 0)},  {QDate(2024, 3, 31), QTime(1, 30)}, {QDate(2024, 3, 31), QTime(3, 30)},
        {QDate(2024, 4, 7), QTime(1, 0)},    {QDate(2024, 4, 7), QTime(4, 0)},   {QDate(2024, 7, 1), QTime(23, 59, 59)},
        {QDate(2024, 10, 6), QTime(1, 0)},   {QDate(2024, 10, 6), QTime(4, 0)},  {QDate(2024, 10, 27), QTime(4, 0)},
        {QDate(1999, 12, 31), QTime(0, 0)},  {QDate(2038, 2, 1), QTime(12, 0)}};
    // One clock serves both rounds, so the second round is answered from whatever the first round
    // left in it and must give the same seconds.
    ListingClock clock;
    for (int round = 0; round < 2; ++round) {
        for (const QDateTime& when : local) {
            // With utc false, the fields are local wall time in TZ. The expected value is Qt's own
            // conversion of the same wall time. The row at 2038-02-01 lies past the largest signed
            // 32-bit second count, which is why the result is 64-bit.
            const ListingTime time {when.date().year(), when.date().month(), when.date().day(),
                                    when.time().hour(), when.time().minute(), when.time().second(), false};
            QCOMPARE(clock.secondsSinceEpoch(time), std::optional<std::int64_t>(when.toSecsSinceEpoch()));
            ListingTime utc = time;
            utc.utc = true;
            // With utc set, the same fields must be read as UTC, whatever TZ is.
            QCOMPARE(clock.secondsSinceEpoch(utc), std::optional<std::int64_t>(QDateTime(when.date(), when.time(), Qt::UTC).toSecsSinceEpoch()));
        }
    }
    // A default-constructed time yields no seconds at all.
    QCOMPARE(clock.secondsSinceEpoch(ListingTime {}), std::nullopt);
    // tzset makes the C library read TZ again after it is restored.
    before.isNull() ? qunsetenv("TZ") : qputenv("TZ", before);
    ::tzset();
}

QUENMAR_TEST_MAIN(tst_FtpListing)
#include "tst_ftplisting.moc"
