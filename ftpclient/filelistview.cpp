/*
 * Builds one file list widget from a FileListModel, with two views stacked on each other: a
 * QTreeView for the report and a QListView that setView switches among big icons, small icons and
 * list. Both views share one QItemSelectionModel, so the selection and the current row survive a
 * change of view. Every selection query here reads selection_, not a view. Rows given and returned
 * are shown positions, as FileListModel::row takes them.
 */
#include "ftpclient/filelistview.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListView>
#include <QMimeData>
#include <QStackedLayout>
#include <QStyle>
#include <QTreeView>

#include <algorithm>

namespace {

// Settings the two views share: several rows can be selected, nothing is edited, context menus go
// out as a signal, and drags copy rather than move.
void prepare(QAbstractItemView* view)
{
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    view->setDragDropMode(QAbstractItemView::DragDrop);
    view->setDefaultDropAction(Qt::CopyAction);
    view->setDropIndicatorShown(false);
}

} // namespace

FileListView::FileListView(QWidget* parent) : QWidget(parent)
{
    // Owned by this widget and set on both views below, so they act on one selection.
    selection_ = new QItemSelectionModel(&model_, this);

    report_ = new QTreeView(this);
    report_->setModel(&model_);
    report_->setSelectionModel(selection_);
    report_->setRootIsDecorated(false);
    report_->setItemsExpandable(false);
    report_->setUniformRowHeights(true);
    report_->setAllColumnsShowFocus(true);
    report_->setSelectionBehavior(QAbstractItemView::SelectRows);
    report_->setIconSize(QSize(16, 16));
    report_->setTextElideMode(Qt::ElideRight);
    // Every column can be widened, and the list scrolls sideways to what does not fit.
    QHeaderView* header = report_->header();
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    report_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    report_->setColumnWidth(NameColumn, 150);
    report_->setColumnWidth(SizeColumn, 80);
    report_->setColumnHidden(KindColumn, true);
    fitDateColumn();
    // From here on, header clicks call FileListModel::sort. The indicator starts at name
    // ascending, which matches the model's default sort column and direction.
    report_->setSortingEnabled(true);
    header->setSortIndicator(NameColumn, Qt::AscendingOrder);
    prepare(report_);

    icons_ = new QListView(this);
    icons_->setModel(&model_);
    icons_->setSelectionModel(selection_);
    icons_->setResizeMode(QListView::Adjust);
    icons_->setMovement(QListView::Static);
    icons_->setWrapping(true);
    // Every item takes the same room, laid out a batch at a time: a folder of many entries
    // opens at once.
    icons_->setUniformItemSizes(true);
    icons_->setLayoutMode(QListView::Batched);
    prepare(icons_);

    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(report_);
    stack_->addWidget(icons_);

    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(report_), static_cast<QAbstractItemView*>(icons_)}) {
        connect(view, &QAbstractItemView::doubleClicked, this, &FileListView::DblClick);
        // The position comes in viewport coordinates and goes out as a screen position.
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& pos) {
            emit rightButtonPressed(view->viewport()->mapToGlobal(pos));
        });
    }
    // Fires for selections made in code, such as selectRow, as well as for clicks.
    connect(selection_, &QItemSelectionModel::selectionChanged, this, &FileListView::Click);
    // The command of a drop runs once the drag has ended in both lists.
    connect(&model_, &FileListModel::dropped, this, &FileListView::Dropped, Qt::QueuedConnection);
    setView(Report);
}

void FileListView::fitDateColumn()
{
    // Wide enough for the longest date the lists show, in the view's font and margins.
    const DateTextFormat format;
    // The width is the wider of the two sample texts, plus the focus frame margin and one pixel on
    // each side, plus 8 pixels.
    int widest = 0;
    for (const QDateTime& sample : {QDateTime(QDate(2028, 12, 28), QTime(23, 58, 58)),
                                    QDateTime(QDate(2028, 9, 30), QTime(10, 48, 48))})
        widest = std::max(widest, report_->fontMetrics().horizontalAdvance(format.text(sample)));
    const int margin = 2 * (report_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, report_) + 1);
    report_->setColumnWidth(DateColumn, widest + margin + 8);
}

void FileListView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A new font or style changes the width of the text, so the column is fitted again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitDateColumn();
}

void FileListView::setView(int view)
{
    view_ = view;
    switch (view) {
    case BigIcons:
        icons_->setViewMode(QListView::IconMode);
        icons_->setFlow(QListView::LeftToRight);
        icons_->setIconSize(QSize(32, 32));
        icons_->setGridSize(QSize(84, 64));
        icons_->setWordWrap(true);
        stack_->setCurrentWidget(icons_);
        break;
    case SmallIcons:
    case List:
        icons_->setViewMode(QListView::ListMode);
        icons_->setFlow(view == SmallIcons ? QListView::LeftToRight : QListView::TopToBottom);
        icons_->setIconSize(QSize(16, 16));
        icons_->setGridSize(QSize(view == SmallIcons ? 120 : 150, 20));
        icons_->setWordWrap(false);
        stack_->setCurrentWidget(icons_);
        break;
    default:
        // Any unknown value falls to the report view, and view_ records Report, so view() always
        // returns one of the four views.
        view_ = Report;
        stack_->setCurrentWidget(report_);
        break;
    }
}

QAbstractItemView* FileListView::currentView() const
{
    return view_ == Report ? static_cast<QAbstractItemView*>(report_) : icons_;
}

void FileListView::setDropPartner(const FileListView& partner)
{
    // Only this model takes the partner's token. Each list must be given the other as its partner
    // for drops to work both ways.
    model_.setPartnerToken(partner.model_.token());
}

QMimeData* FileListView::dragData() const
{
    QModelIndexList names;
    // Name-column indexes only, so each selected row's name is carried once.
    for (int row : selectedRows())
        names << model_.index(row, NameColumn);
    return model_.mimeData(names);
}

int FileListView::currentRow() const
{
    const QModelIndex current = selection_->currentIndex();
    return current.isValid() ? current.row() : -1;
}

QList<int> FileListView::selectedRows() const
{
    QList<int> rows;
    // Selection ranges may overlap and come in any order, so the sort and unique steps give each
    // row once, in ascending order.
    for (const QItemSelectionRange& range : selection_->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows << row;
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int FileListView::selectedCount() const
{
    return int(selectedRows().size());
}

QList<FileRow> FileListView::selectedFileRows() const
{
    QList<FileRow> rows;
    for (int row : selectedRows())
        rows << model_.row(row);
    return rows;
}

std::optional<FileRow> FileListView::actedOnRow() const
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    const int current = currentRow();
    // A copy of the row, which stays valid when the list is cleared or sorted afterwards.
    return model_.row(rows.contains(current) ? current : rows.first());
}

void FileListView::selectRow(int row, bool addToSelection)
{
    const QModelIndex index = model_.index(row, NameColumn);
    // Rows selects the whole row, and Clear makes the row replace the selection. NoUpdate moves
    // the focus without changing the selection just made.
    auto flags = QItemSelectionModel::Rows | QItemSelectionModel::Select;
    if (!addToSelection)
        flags |= QItemSelectionModel::Clear;
    selection_->select(index, flags);
    selection_->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}
