#include "manager/downloadlistview.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>

DownloadListView::DownloadListView(DownloadList& rows, const ColumnWidths& widths, QWidget* parent)
    : QTableView(parent), rows_(rows)
{
    // A flat list: a table view takes a new row without laying out every other row again.
    setModel(&rows);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // Tab leaves the list, as it leaves any list, instead of walking its cells.
    setTabKeyNavigation(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Paths and URLs keep both their start and their file name in narrow columns.
    setTextElideMode(Qt::ElideMiddle);
    // The column widths were made for a small, narrow font.
    QFont small = font();
    small.setFamilies({QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Arial Narrow"), small.family()});
    small.setPointSizeF(8);
    setFont(small);
    setIconSize(QSize(16, 16));

    QHeaderView* lines = verticalHeader();
    lines->hide();
    lines->setSectionResizeMode(QHeaderView::Fixed);
    lines->setDefaultSectionSize(std::max(fontMetrics().height(), iconSize().height()) + 2);
    QHeaderView* columns = horizontalHeader();
    columns->setHighlightSections(false);
    columns->setStretchLastSection(false);
    columns->setSectionsMovable(false);
    columns->setSectionsClickable(true);
    columns->setMinimumSectionSize(12);
    for (int column = 0; column < int(widths.size()); ++column)
        columns->resizeSection(column, widths[std::size_t(column)]);
    setColumnHidden(int(engine::Column::Date), true);
    connect(columns, &QHeaderView::sectionClicked, this, &DownloadListView::ColumnClick);
}

std::vector<int> DownloadListView::selectedRows() const
{
    std::vector<int> indexes;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        indexes.push_back(index.row());
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

void DownloadListView::setAcceptsTextDrops(bool accept)
{
    setAcceptDrops(accept);
    viewport()->setAcceptDrops(accept);
    setDropIndicatorShown(false);
}

QModelIndex DownloadListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // Home and End go to the first and the last row, as in a list.
    if (action == MoveHome || action == MoveEnd)
        modifiers |= Qt::ControlModifier;
    return QTableView::moveCursor(action, modifiers);
}

void DownloadListView::mousePressEvent(QMouseEvent* event)
{
    QTableView::mousePressEvent(event);
    emit MouseDown(event->button(), event->globalPosition().toPoint());
}

void DownloadListView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void DownloadListView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void DownloadListView::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit OLEDragDrop(event->mimeData());
}
