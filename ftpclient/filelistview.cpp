#include "ftpclient/filelistview.h"

#include "ftpclient/ftpicons.h"

#include <QHeaderView>
#include <algorithm>
#include <QItemSelectionModel>
#include <QListView>
#include <QMimeData>
#include <QRandomGenerator>
#include <QStackedLayout>
#include <QTreeView>

namespace {

constexpr int iconRole = Qt::UserRole + 1;
constexpr int sortKeyRole = Qt::UserRole + 2;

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

FileListModel::FileListModel(QObject* parent) : QStandardItemModel(parent)
{
    const quint64 random = QRandomGenerator::global()->generate64();
    token_ = QByteArray::number(random, 16);
}

QStringList FileListModel::mimeTypes() const
{
    return {rowsFormat, QStringLiteral("text/plain")};
}

QMimeData* FileListModel::mimeData(const QModelIndexList& indexes) const
{
    QStringList names;
    for (const QModelIndex& index : indexes) {
        if (index.column() == 0)
            names << index.data().toString();
    }
    auto* data = new QMimeData;
    data->setText(names.join(u'\n'));
    data->setData(rowsFormat, token_);
    return data;
}

bool FileListModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex&) const
{
    return data && data->hasText() && !partnerToken_.isEmpty() && data->data(rowsFormat) == partnerToken_;
}

bool FileListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                 const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    emit dropped();
    return true;
}

FileListView::FileListView(QWidget* parent) : QWidget(parent)
{
    model_.setHorizontalHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Size (bytes)"), QStringLiteral("Date"), QString()});
    selection_ = new QItemSelectionModel(&model_, this);

    report_ = new QTreeView(this);
    report_->setModel(&model_);
    report_->setSelectionModel(selection_);
    report_->setRootIsDecorated(false);
    report_->setUniformRowHeights(true);
    report_->setAllColumnsShowFocus(true);
    report_->setSelectionBehavior(QAbstractItemView::SelectRows);
    report_->setIconSize(QSize(16, 16));
    // The date takes the room left, so a narrow pane needs no sideways scrolling.
    report_->header()->setStretchLastSection(true);
    report_->header()->setSectionsMovable(false);
    report_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    report_->setColumnWidth(NameColumn, 104);
    report_->setColumnWidth(SizeColumn, 80);
    report_->setColumnWidth(DateColumn, 130);
    report_->setTextElideMode(Qt::ElideRight);
    report_->setColumnHidden(KindColumn, true);
    prepare(report_);

    icons_ = new QListView(this);
    icons_->setModel(&model_);
    icons_->setSelectionModel(selection_);
    icons_->setResizeMode(QListView::Adjust);
    icons_->setMovement(QListView::Static);
    icons_->setWrapping(true);
    prepare(icons_);

    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(report_);
    stack_->addWidget(icons_);

    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(report_), static_cast<QAbstractItemView*>(icons_)}) {
        connect(view, &QAbstractItemView::doubleClicked, this, &FileListView::DblClick);
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& pos) {
            emit rightButtonPressed(view->viewport()->mapToGlobal(pos));
        });
    }
    connect(selection_, &QItemSelectionModel::selectionChanged, this, &FileListView::Click);
    // The command of a drop runs once the drag has ended in both lists.
    connect(&model_, &FileListModel::dropped, this, &FileListView::Dropped, Qt::QueuedConnection);
    setView(Report);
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
        view_ = Report;
        stack_->setCurrentWidget(report_);
        break;
    }
}

QAbstractItemView* FileListView::currentView() const
{
    return view_ == Report ? static_cast<QAbstractItemView*>(report_) : icons_;
}

int FileListView::addRow(const QString& name, int icon, const QString& size, const QString& date, const QString& kind)
{
    auto* nameItem = new QStandardItem(lstImageList(icon), name);
    nameItem->setData(icon, iconRole);
    nameItem->setData(QString(icon == 1 ? u'1' : u'0') + name.toCaseFolded(), sortKeyRole);
    nameItem->setToolTip(name);
    auto* sizeItem = new QStandardItem(size);
    sizeItem->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    model_.appendRow({nameItem, sizeItem, new QStandardItem(date), new QStandardItem(kind)});
    return model_.rowCount() - 1;
}

void FileListView::setDropPartner(const FileListView& partner)
{
    model_.setPartnerToken(partner.model_.token());
}

QMimeData* FileListView::dragData() const
{
    QModelIndexList names;
    for (int row : selectedRows())
        names << model_.index(row, NameColumn);
    return model_.mimeData(names);
}

void FileListView::clear()
{
    model_.removeRows(0, model_.rowCount());
}

int FileListView::rowCount() const
{
    return model_.rowCount();
}

QString FileListView::text(int row) const
{
    return model_.index(row, NameColumn).data().toString();
}

int FileListView::smallIcon(int row) const
{
    return model_.index(row, NameColumn).data(iconRole).toInt();
}

QString FileListView::subItem(int row, Column column) const
{
    return model_.index(row, column).data().toString();
}

void FileListView::sortRows()
{
    model_.setSortRole(sortKeyRole);
    model_.sort(NameColumn);
}

int FileListView::currentRow() const
{
    const QModelIndex current = selection_->currentIndex();
    return current.isValid() ? current.row() : -1;
}

QList<int> FileListView::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : selection_->selectedIndexes()) {
        if (!rows.contains(index.row()))
            rows << index.row();
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void FileListView::selectRow(int row, bool addToSelection)
{
    const QModelIndex index = model_.index(row, NameColumn);
    auto flags = QItemSelectionModel::Rows | QItemSelectionModel::Select;
    if (!addToSelection)
        flags |= QItemSelectionModel::Clear;
    selection_->select(index, flags);
    selection_->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}
