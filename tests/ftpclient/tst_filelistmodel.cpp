// The rows of a file list: their order by each column, and what the columns show.

#include "ftpclient/filelistmodel.h"
#include "tests/support/testenvironment.h"

#include <QItemSelectionModel>
#include <QtTest>

namespace {

// The fifth member is left value-initialised. Size and time default to zero, so a bare row("c") is
// a zero-sized file with time zero.
FileRow row(const QString& name, FileKind kind = FileKind::File, qint64 size = 0, qint64 modified = 0)
{
    return {name, kind, size, modified, {}};
}

// Reads names in the model's current row order, so comparing this list checks the order the model
// holds after a sort or an append.
QStringList names(const FileListModel& model)
{
    QStringList shown;
    for (int i = 0; i < model.rowCount(); ++i)
        shown << model.row(i).name;
    return shown;
}

} // namespace

class TestFileListModel : public QObject {
    Q_OBJECT

private slots:
    // Each data row names a column, a direction and the full expected order of the twelve rows
    // order() builds: nine files, two folders and one link.
    void order_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QStringList>("expected");
        // Folders and links first, then files; letter case ignored, and a name that begins
        // another comes before it; names beyond ASCII by their characters.
        QTest::newRow("by name") << int(FileListModel::NameColumn) << false
                                 << QStringList({"Docs", "link", "src", "a", "A.txt", "b", "entry-10", "entry-10.dat",
                                                 "entry-9", "Zeta", QString::fromUtf8("Äpfel"), QString::fromUtf8("émile")});
        // Descending reverses the files among themselves and the folder-and-link group among
        // themselves, but that group still leads: src, link, Docs.
        QTest::newRow("by name, descending") << int(FileListModel::NameColumn) << true
                                             << QStringList({"src", "link", "Docs", QString::fromUtf8("émile"),
                                                             QString::fromUtf8("Äpfel"), "Zeta", "entry-9", "entry-10.dat",
                                                             "entry-10", "b", "A.txt", "a"});
        // The same size or date: by name.
        QTest::newRow("by size") << int(FileListModel::SizeColumn) << false
                                 << QStringList({"Docs", "link", "src", "b", "a", "A.txt", "Zeta", QString::fromUtf8("Äpfel"),
                                                 QString::fromUtf8("émile"), "entry-10", "entry-10.dat", "entry-9"});
        // Files get time 100 - i, so ascending by date runs from "a" (i = 8, time 92) through
        // "Äpfel" (93) up to "b" (i = 0, time 100). The group runs Docs 300, link 400, src 500.
        QTest::newRow("by date") << int(FileListModel::DateColumn) << false
                                 << QStringList({"Docs", "link", "src", "a", QString::fromUtf8("Äpfel"), "entry-10.dat",
                                                 "A.txt", QString::fromUtf8("émile"), "entry-9", "Zeta", "entry-10", "b"});
    }

    void order()
    {
        QFETCH(int, column);
        QFETCH(bool, descending);
        QFETCH(QStringList, expected);
        FileListModel model;
        const QStringList files = {"b", "entry-10", "Zeta", "entry-9", QString::fromUtf8("émile"), "A.txt",
                                   "entry-10.dat", QString::fromUtf8("Äpfel"), "a"};
        std::vector<FileRow> rows;
        for (qsizetype i = 0; i < files.size(); ++i) {
            // Sizes and dates in an order of their own, one size shared.
            const qint64 size = files[i] == "a" ? 2 : (i * 7) % 11;
            rows.push_back(row(files[i], FileKind::File, size, 100 - i));
        }
        // The group's sizes 3, 2, 1 and times 500, 400, 300 both fall against insertion order, so
        // by size and by date the group comes out Docs, link, src.
        rows.push_back(row("src", FileKind::Folder, 3, 500));
        rows.push_back(row("link", FileKind::Link, 2, 400));
        rows.push_back(row("Docs", FileKind::Folder, 1, 300));
        // Everything goes in one batch, so only the sort below decides the order.
        model.appendRows(std::move(rows));
        model.sort(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        QCOMPARE(names(model), expected);
    }

    // The selection and the current row stay on their rows when the order changes.
    void selectionFollowsItsRows()
    {
        FileListModel model;
        model.appendRows({row("c"), row("a"), row("b")});
        QItemSelectionModel selection(&model);
        // Row 0 ("c") is selected and row 2 ("b") is made current. After sorting, "c" moves to row
        // 2 and "b" to row 1. The checks read names through the selection's rows, so they pass
        // only if the sort moves persistent indexes along with their rows.
        selection.select(model.index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        selection.setCurrentIndex(model.index(2, 0), QItemSelectionModel::NoUpdate);
        model.sortRows();
        QCOMPARE(names(model), QStringList({"a", "b", "c"}));
        QCOMPARE(selection.selectedRows().size(), 1);
        QCOMPARE(model.row(selection.selectedRows().front().row()).name, QString("c"));
        QCOMPARE(model.row(selection.currentIndex().row()).name, QString("b"));
        // Rows of a later batch come after, until the next sort.
        model.appendRows({row("0")});
        // "0" stays last although it is appended after a sort; appending does not re-sort.
        QCOMPARE(names(model), QStringList({"a", "b", "c", "0"}));
    }

    void columns()
    {
        FileListModel model;
        // The folder has noSize and noTime, so its size and date cells must show empty text. Row 1
        // shows its size 42 as plain digits.
        model.appendRows({row("folder", FileKind::Folder, FileRow::noSize, FileRow::noTime), row("f", FileKind::File, 42),
                          row("l", FileKind::Link, 7)});
        QCOMPARE(model.index(0, FileListModel::SizeColumn).data().toString(), QString());
        QCOMPARE(model.index(0, FileListModel::DateColumn).data().toString(), QString());
        QCOMPARE(model.index(1, FileListModel::SizeColumn).data().toString(), QString("42"));
        QStringList kinds;
        for (int i = 0; i < 3; ++i)
            kinds << model.index(i, FileListModel::KindColumn).data().toString();
        // The kind column shows one letter per kind: "D" for a folder, "F" for a file, "E" for a
        // link.
        QCOMPARE(kinds, QStringList({"D", "F", "E"}));
        QCOMPARE(model.headerData(FileListModel::SizeColumn, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QString("Size (bytes)"));
    }
};

QUENMAR_TEST_MAIN(TestFileListModel)
#include "tst_filelistmodel.moc"
