/*
 * Tests the history file format: historyText lays out queue rows, a "Complete List" line,
 * completed rows and a "Finish History" line as CR LF lines, and writeHistoryFile and
 * readHistoryFile carry that text to and from disk. parseHistory turns bytes back into queue and
 * completed rows plus a whole flag. The parse cases cover cut-off rows, misplaced or missing
 * markers, foreign bytes and encodings. The file cases cover removal when both lists are empty and
 * a write that stops part-way.
 */
#include "manager/historyfile.h"
#include "tests/support/wholefile.h"
#include "tests/support/testenvironment.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using Rows = std::vector<QStringList>;
// Lets a vector of string lists pass through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(Rows)

namespace {

// Builds one seven-cell row; the name goes into both the path cell and the URL cell so rows can be
// told apart, and the date cell is fixed at "3/4/24".
QStringList row(const QString& name, const QString& percent = QStringLiteral("45%"))
{
    return {"/home/u/" + name, percent, "1.50 MB", "700.00 KB", "Downloading", "http://127.0.0.1/" + name, "3/4/24"};
}

// Lowers the largest file this process may write, for one scope.
class FileSizeLimit {
public:
    // Only the soft limit is lowered and the hard limit is kept, so the destructor can raise it
    // back.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // SIGXFSZ is ignored while the limit holds, so a write beyond the limit fails with an
        // error instead of the signal ending the test process.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        // The limit is restored before the handler, so no write can meet the lowered limit once
        // the signal's previous action is back.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

} // namespace

class HistoryFileTest : public QObject {
    Q_OBJECT
private slots:
    void savedLayout();
    void roundTripKeepsEveryColumn();
    void parse_data();
    void parse();
    void controlCharactersStayInsideTheirCell();
    void oldLatin1FileLoads();
    void bothListsEmptyRemovesTheFile();
    void failedWriteKeepsPreviousFile();
};

void HistoryFileTest::savedLayout()
{
    const QByteArray text = historyText({row("a.zip"), row("b.zip")}, {}, "5/6/24");
    const QList<QByteArray> lines = text.split('\n');
    // Two rows of seven lines each, plus the two marker lines, give 16 lines; splitting on LF
    // leaves an empty 17th piece after the final LF.
    QCOMPARE(lines.size(), 17); // 16 lines, each ended by CR LF
    QVERIFY(lines.last().isEmpty());
    for (int i = 0; i < 16; ++i)
        QVERIFY2(lines.at(i).endsWith('\r'), qPrintable(QString::number(i)));
    QCOMPARE(lines.at(0), QByteArray("/home/u/a.zip\r"));
    QCOMPARE(lines.at(5), QByteArray("http://127.0.0.1/a.zip\r"));
    QCOMPARE(lines.at(6), QByteArray("5/6/24\r")); // the save's date, not the row's
    // With no completed rows, the two markers follow the 14 queue lines directly.
    QCOMPARE(lines.at(14), QByteArray("Complete List\r"));
    QCOMPARE(lines.at(15), QByteArray("Finish History\r"));
}

void HistoryFileTest::roundTripKeepsEveryColumn()
{
    // The second row keeps "0 %" with its space, and the save date "3/4/24" equals every row's
    // date, so the rows read back compare equal even though saving writes the save date into the
    // last cell.
    const Rows queue{row("a.zip", "45%"), row("refused", "0 %")};
    const Rows completed{row("c.zip", "100%"), row("d.zip", "100%")};
    QTemporaryDir dir;
    const auto file = std::filesystem::path(dir.filePath("History.ini").toStdString());
    QVERIFY(writeHistoryFile(file, queue, completed, "3/4/24"));
    std::error_code error;
    const auto read = readHistoryFile(file, error);
    QVERIFY(read);
    QCOMPARE(read->queue, queue);
    QCOMPARE(read->completed, completed);
}

void HistoryFileTest::parse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Rows>("queue");
    QTest::addColumn<Rows>("completed");
    // whole is true only when "Complete List" comes first and the text ends right after "Finish
    // History", or when there are no bytes at all.
    QTest::addColumn<bool>("whole");

    // Each raw row is seven LF-ended lines that match row1 or row2 cell for cell.
    const QByteArray r1 = "p1\n45%\ns\nr\nst\nu1\nd\n";
    const QByteArray r2 = "p2\n0%\ns\nr\nst\nu2\nd\n";
    const QStringList row1{"p1", "45%", "s", "r", "st", "u1", "d"};
    const QStringList row2{"p2", "0%", "s", "r", "st", "u2", "d"};
    const QByteArray complete = "Complete List\n";
    const QByteArray finish = "Finish History\n";

    QTest::newRow("both sections") << r1 + complete + r2 + finish << Rows{row1} << Rows{row2} << true;
    // CR LF endings give the same cells, so no CR is left at the end of a cell.
    QTest::newRow("CR LF endings") << QByteArray(r1 + complete + r2 + finish).replace("\n", "\r\n") << Rows{row1}
                                   << Rows{row2} << true;
    // An empty file counts as whole, with both lists empty.
    QTest::newRow("empty file") << QByteArray() << Rows{} << Rows{} << true;
    // Rows are kept even when neither marker arrives; only whole drops to false.
    QTest::newRow("queue ends with the file") << r1 + r2 << Rows{row1, row2} << Rows{} << false;
    // A row with only two of its seven lines is dropped, and the full row before it is kept.
    QTest::newRow("queue row cut off") << r1 + "p2\n0%\n" << Rows{row1} << Rows{} << false;
    QTest::newRow("completed row cut off") << r1 + complete + r2 + "p3\n" << Rows{row1} << Rows{row2} << false;
    QTest::newRow("no end line") << complete + r1 + r2 << Rows{} << Rows{row1, row2} << false;
    // The marker ends the section even in the middle of a row: the half row "p2" is dropped and r2
    // lands in the completed list.
    QTest::newRow("marker inside a queue row") << r1 + "p2\n" + complete + r2 + finish << Rows{row1} << Rows{row2}
                                               << false;
    // "Finish History" ends parsing in the middle of a row, so r2 after it is never read.
    QTest::newRow("marker inside a completed row") << complete + r1 + "p2\n" + finish + r2 << Rows{} << Rows{row1}
                                                   << false;
    // A lower-case "complete list" is not taken as the marker.
    QTest::newRow("markers compared with case") << r1 + "complete list\n" << Rows{row1} << Rows{} << false;
    // r2 after the end line is ignored.
    QTest::newRow("lines after the end line") << r1 + complete + finish + r2 << Rows{row1} << Rows{} << false;

    // Rows that hold what no save writes are left out; the others are kept.
    QTest::newRow("control characters in a row")
        << r1 + "p2\n0%\ns\x01\nr\nst\nu" + '\0' + "\nd\n" + complete + r2 + finish << Rows{row1}
        << Rows{row2} << false;
    // The first row's bytes are valid UTF-8 and decode as such; the second row holds 0xff, and the
    // expected cell shows that byte kept as U+00FF.
    QTest::newRow("bytes that are no UTF-8 in a UTF-8 file")
        << QByteArray("Caf\xc3\xa9\n45%\ns\nr\nst\nu1\nd\n") + complete + "p\xff\n0%\ns\nr\nst\nu2\nd\n" + finish
        << Rows{{QString::fromUtf8("Caf\u00e9"), "45%", "s", "r", "st", "u1", "d"}}
        << Rows{{QString::fromUtf8("p\u00ff"), "0%", "s", "r", "st", "u2", "d"}} << false;

    // A fixed seed makes the noise the same on every run, so a failure repeats.
    QRandomGenerator random(28);
    QByteArray noise(4096, '\0');
    for (char& byte : noise)
        byte = char(random.bounded(256));
    QTest::newRow("random bytes") << noise << Rows{} << Rows{} << false;
    // Ten MiB on one line, with no line end, yields no rows.
    QTest::newRow("one huge line") << QByteArray(10 * 1024 * 1024, 'x') << Rows{} << Rows{} << false;
}

void HistoryFileTest::parse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Rows, queue);
    QFETCH(Rows, completed);
    QFETCH(bool, whole);
    const HistoryRows rows = parseHistory(bytes.toStdString());
    QCOMPARE(rows.queue, queue);
    QCOMPARE(rows.completed, completed);
    QCOMPARE(rows.whole, whole);
}

void HistoryFileTest::controlCharactersStayInsideTheirCell()
{
    QStringList broken = row("a.zip");
    // A CR LF and the marker text inside a cell must neither split the row nor be read as the
    // marker.
    broken[4] = "Error\r\nComplete List";
    broken[0] = QString("/tmp/x\ty") + QChar(0) + "z";
    // The expected cells show that CR, LF, tab and NUL each become a space, so every row keeps its
    // seven lines and the parse stays whole.
    const HistoryRows rows = parseHistory(historyText({broken, row("b.zip")}, {row("c.zip")}, "d").toStdString());
    QVERIFY(rows.whole);
    QCOMPARE(rows.queue.size(), std::size_t(2));
    QCOMPARE(rows.queue[0].at(4), QString("Error  Complete List"));
    QCOMPARE(rows.queue[0].at(0), QString("/tmp/x y z"));
    QCOMPARE(rows.queue[1].at(0), QString("/home/u/b.zip"));
    QCOMPARE(rows.completed.size(), std::size_t(1));
}

void HistoryFileTest::oldLatin1FileLoads()
{
    QTemporaryDir dir;
    QFile file(dir.filePath("History.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Byte 0xe9 here is not valid UTF-8, and the expected path shows it read as a Latin-1
    // character.
    file.write("C:\\Caf\xe9.zip\r\n100%\r\n1 KB\r\n1 KB\r\nDone\r\nhttp://127.0.0.1/x\r\n1/2/03\r\nComplete List\r\n"
               "Finish History\r\n");
    file.close();
    std::error_code error;
    const auto rows = readHistoryFile(file.fileName().toStdString(), error);
    QVERIFY(rows);
    QVERIFY(rows->whole);
    QCOMPARE(rows->queue.size(), std::size_t(1));
    QCOMPARE(rows->queue[0].at(0), QString::fromUtf8("C:\\Caf\u00e9.zip"));
}

void HistoryFileTest::bothListsEmptyRemovesTheFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("History.ini");
    QVERIFY(writeHistoryFile(path.toStdString(), {row("a.zip")}, {}, "d"));
    QVERIFY(QFile::exists(path));
    // Saving two empty lists removes the file instead of writing one that holds only the markers.
    QVERIFY(writeHistoryFile(path.toStdString(), {}, {}, "d"));
    QVERIFY(!QFile::exists(path));
    QVERIFY(writeHistoryFile(path.toStdString(), {}, {}, "d")); // nothing to remove is fine
    std::error_code error;
    QVERIFY(!readHistoryFile(path.toStdString(), error));
    // Reading a missing file gives an empty result and sets the error to
    // no_such_file_or_directory.
    QCOMPARE(error, std::make_error_code(std::errc::no_such_file_or_directory));
}

void HistoryFileTest::failedWriteKeepsPreviousFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("History.ini");
    QVERIFY(writeHistoryFile(path.toStdString(), {row("old.zip")}, {}, "d"));
    const QByteArray before = readWholeFile(path);

    // Two hundred rows make the new text far larger than the old file plus 512 bytes.
    Rows many;
    for (int i = 0; i < 200; ++i)
        many.push_back(row(QString("file%1.zip").arg(i)));
    {
        // The new file is larger than the process may write: the write stops part-way.
        FileSizeLimit limit(rlim_t(before.size() + 512));
        // The limit lives only in this block, so the reads below run under the normal limit again.
        QVERIFY(!writeHistoryFile(path.toStdString(), many, {}, "d"));
    }
    // The old bytes survive the failed write, and the listing, hidden files included, shows that
    // no other file was left in the directory.
    QCOMPARE(readWholeFile(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"History.ini"});
}

QUENMAR_TEST_MAIN(HistoryFileTest)
#include "tst_historyfile.moc"
