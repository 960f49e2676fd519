#include "manager/downloadlistview.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>

DownloadListView::DownloadListView(DownloadList& rows, const ColumnWidths& widths, QWidget* parent)
    : QTreeView(parent), rows_(rows)
{
    setModel(&rows);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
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

    QHeaderView* columns = header();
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

void DownloadListView::mousePressEvent(QMouseEvent* event)
{
    QTreeView::mousePressEvent(event);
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
