/*
 * Drives a DownloadList through 2000 random adds, edits, removals, sorts and clears, checking
 * after each step that every row's index and queue position agree. It also checks that
 * DownloadListView moves the selection by whole rows with the arrow, Home and End keys, while Tab
 * leaves the view. Row handles given out by the list stay usable after their rows are removed.
 */
#include "manager/downloadlist.h"
#include "manager/downloadlistview.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

#include <random>

using engine::Column;

// The list keeps each row's position as it changes; whatever is done to it, the positions must
// agree with a walk over the whole list.
class TestDownloadList : public QObject {
    Q_OBJECT
private slots:
    void positionsFollowEveryChange();
    void keysMoveByRowsAndTabLeaves();
};

void TestDownloadList::positionsFollowEveryChange()
{
    DownloadList list(DownloadList::Kind::Queue, {}, {});
    const QStringList percents{"0%", "100%", "45%", "Connecting", "0 %", ""};
    // A fixed seed, so a failing sequence repeats on every run.
    std::mt19937 random(7);
    const auto pick = [&random](int below) { return int(random() % unsigned(below)); };
    std::vector<DownloadListRowHandle> removed;

    for (int step = 0; step < 2000; ++step) {
        // Cases 0 and 1 both add, so rows are added twice as often as any other change is made,
        // and the list keeps growing between clears.
        switch (pick(6)) {
        case 0:
        case 1:
            list.addRow(1, {QStringLiteral("/tmp/%1").arg(step), percents.at(pick(percents.size()))});
            break;
        case 2:
            if (list.count() > 0)
                list.row(pick(list.count()))->setCell(Column::Percent, percents.at(pick(percents.size())));
            break;
        case 3:
            if (list.count() > 0) {
                const int at = pick(list.count());
                removed.push_back(list.row(at));
                list.removeRowAt(at);
            }
            break;
        case 4:
            if (list.count() > 1)
                list.removeRowsAt({pick(list.count()), pick(list.count())});
            break;
        case 5:
            list.sort(pick(DownloadList::ColumnCount), pick(2) ? Qt::AscendingOrder : Qt::DescendingOrder);
            break;
        }
        // Clears happen only at every 50th step, and then one time in ten, so they are rare.
        if (step % 50 == 0 && pick(10) == 0)
            list.clear();

        for (int i = 0; i < list.count(); ++i) {
            QCOMPARE(list.indexOf(list.row(i).get()), i);
            // Queue positions count from 1, indexes from 0.
            QCOMPARE(list.row(i)->queuePosition(), i + 1);
        }
    }
    // A row taken out is found nowhere, and its writes reach no list.
    QVERIFY(!removed.empty());
    for (const DownloadListRowHandle& row : removed) {
        QCOMPARE(list.indexOf(row.get()), -1);
        QCOMPARE(row->queuePosition(), 0);
        row->setCell(Column::Percent, QStringLiteral("50%"));
    }
}

// The list behaves as a list: arrows, Home and End choose whole rows, Tab goes on to the next control.
void TestDownloadList::keysMoveByRowsAndTabLeaves()
{
    DownloadList list(DownloadList::Kind::Queue, {}, {});
    for (int i = 0; i < 5; ++i)
        list.addRow(1, {QStringLiteral("/tmp/%1").arg(i), QStringLiteral("0%")});
    QWidget window;
    auto* view = new DownloadListView(list, {}, &window);
    auto* next = new QLineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(view);
    layout->addWidget(next);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    view->setFocus();
    // Starting on column 2 shows that each key selects the whole row, not a single cell.
    view->setCurrentIndex(list.index(0, 2));

    const auto selected = [view] { return view->selectedRows(); };
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(selected(), std::vector<int>{1});
    QTest::keyClick(view, Qt::Key_End);
    QCOMPARE(selected(), std::vector<int>{4});
    QTest::keyClick(view, Qt::Key_Home);
    QCOMPARE(selected(), std::vector<int>{0});
    // Tab must move the focus out to the line edit, not to the next cell.
    QTest::keyClick(view, Qt::Key_Tab);
    QVERIFY(next->hasFocus());
}

QTEST_MAIN(TestDownloadList)
#include "tst_downloadlist.moc"
