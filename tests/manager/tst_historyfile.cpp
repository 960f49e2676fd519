#include "manager/historyfile.h"
#include "tests/support/readwholefile.h"
#include "tests/support/testenvironment.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using Rows = std::vector<QStringList>;
Q_DECLARE_METATYPE(Rows)

namespace {

QStringList row(const QString& name, const QString& percent = QStringLiteral("45%"))
{
    return {"/home/u/" + name, percent, "1.50 MB", "700.00 KB", "Downloading", "http://127.0.0.1/" + name, "3/4/24"};
}

// Lowers the largest file this process may write, for one scope.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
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
    QCOMPARE(lines.size(), 17); // 16 lines, each ended by CR LF
    QVERIFY(lines.last().isEmpty());
    for (int i = 0; i < 16; ++i)
        QVERIFY2(lines.at(i).endsWith('\r'), qPrintable(QString::number(i)));
    QCOMPARE(lines.at(0), QByteArray("/home/u/a.zip\r"));
    QCOMPARE(lines.at(5), QByteArray("http://127.0.0.1/a.zip\r"));
    QCOMPARE(lines.at(6), QByteArray("5/6/24\r")); // the save's date, not the row's
    QCOMPARE(lines.at(14), QByteArray("Complete List\r"));
    QCOMPARE(lines.at(15), QByteArray("Finish History\r"));
}

void HistoryFileTest::roundTripKeepsEveryColumn()
{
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
    QTest::addColumn<QString>("text");
    QTest::addColumn<Rows>("queue");
    QTest::addColumn<Rows>("completed");

    const QString r1 = "p1\n45%\ns\nr\nst\nu1\nd\n";
    const QString r2 = "p2\n0%\ns\nr\nst\nu2\nd\n";
    const QStringList row1{"p1", "45%", "s", "r", "st", "u1", "d"};
    const QStringList row2{"p2", "0%", "s", "r", "st", "u2", "d"};

    QTest::newRow("both sections") << r1 + "Complete List\n" + r2 + "Finish History\n" << Rows{row1} << Rows{row2};
    QTest::newRow("CR LF endings") << QString(r1 + "Complete List\n" + r2 + "Finish History\n").replace("\n", "\r\n")
                                   << Rows{row1} << Rows{row2};
    QTest::newRow("queue ends with the file") << r1 + r2 << Rows{row1, row2} << Rows{};
    QTest::newRow("queue row cut off") << r1 + "p2\n0%\n" << Rows{row1} << Rows{};
    QTest::newRow("completed row cut off") << r1 + "Complete List\n" + r2 + "p3\n" << Rows{row1} << Rows{row2};
    QTest::newRow("no end line") << "Complete List\n" + r1 + r2 << Rows{} << Rows{row1, row2};
    QTest::newRow("marker inside a queue row") << r1 + "p2\nComplete List\n" + r2 + "Finish History\n" << Rows{row1}
                                               << Rows{row2};
    QTest::newRow("marker inside a completed row") << "Complete List\n" + r1 + "p2\nFinish History\n" + r2
                                                   << Rows{} << Rows{row1};
    QTest::newRow("markers compared with case") << r1 + "complete list\n" << Rows{row1} << Rows{};
    QTest::newRow("empty file") << QString() << Rows{} << Rows{};
}

void HistoryFileTest::parse()
{
    QFETCH(QString, text);
    QFETCH(Rows, queue);
    QFETCH(Rows, completed);
    const HistoryRows rows = parseHistory(text);
    QCOMPARE(rows.queue, queue);
    QCOMPARE(rows.completed, completed);
}

void HistoryFileTest::controlCharactersStayInsideTheirCell()
{
    QStringList broken = row("a.zip");
    broken[4] = "Error\r\nComplete List";
    broken[0] = QString("/tmp/x\ty") + QChar(0) + "z";
    const HistoryRows rows = parseHistory(QString::fromUtf8(historyText({broken, row("b.zip")}, {row("c.zip")}, "d")));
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
    file.write("C:\\Caf\xe9.zip\r\n100%\r\n1 KB\r\n1 KB\r\nDone\r\nhttp://127.0.0.1/x\r\n1/2/03\r\nComplete List\r\n"
               "Finish History\r\n");
    file.close();
    std::error_code error;
    const auto rows = readHistoryFile(file.fileName().toStdString(), error);
    QVERIFY(rows);
    QCOMPARE(rows->queue.size(), std::size_t(1));
    QCOMPARE(rows->queue[0].at(0), QString::fromUtf8("C:\\Caf\u00e9.zip"));
}

void HistoryFileTest::bothListsEmptyRemovesTheFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("History.ini");
    QVERIFY(writeHistoryFile(path.toStdString(), {row("a.zip")}, {}, "d"));
    QVERIFY(QFile::exists(path));
    QVERIFY(writeHistoryFile(path.toStdString(), {}, {}, "d"));
    QVERIFY(!QFile::exists(path));
    QVERIFY(writeHistoryFile(path.toStdString(), {}, {}, "d")); // nothing to remove is fine
    std::error_code error;
    QVERIFY(!readHistoryFile(path.toStdString(), error));
    QCOMPARE(error, std::make_error_code(std::errc::no_such_file_or_directory));
}

void HistoryFileTest::failedWriteKeepsPreviousFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("History.ini");
    QVERIFY(writeHistoryFile(path.toStdString(), {row("old.zip")}, {}, "d"));
    const QByteArray before = readWholeFile(path);

    Rows many;
    for (int i = 0; i < 200; ++i)
        many.push_back(row(QString("file%1.zip").arg(i)));
    {
        // The new file is larger than the process may write: the write stops part-way.
        FileSizeLimit limit(rlim_t(before.size() + 512));
        QVERIFY(!writeHistoryFile(path.toStdString(), many, {}, "d"));
    }
    QCOMPARE(readWholeFile(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"History.ini"});
}

QUENMAR_TEST_MAIN(HistoryFileTest)
#include "tst_historyfile.moc"
