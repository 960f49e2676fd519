/*
 * Shows the queue list's rows followed by the completed list's rows as one flat list model,
 * reading each URL from its row on demand instead of copying it. Each Part counts the rows of its
 * list that this model has announced. follow relays the list's insert, remove, reset, sort and
 * URL-change signals as this model's own begin/end notifications, shifted by the Part's offset.
 * Because completed rows start at queue_.count, each count changes only between a begin call and
 * its end call, so rowCount agrees with what views have been told.
 */
#include "manager/urlhistory.h"

#include "engine/parseurl.h"

#include <utility>

// Rows that already exist are counted from the start, since no insert signal will ever announce
// them.
UrlHistory::UrlHistory(DownloadList& queue, DownloadList& completed, QObject* parent)
    : QAbstractListModel(parent), queue_{&queue, queue.count()}, completed_{&completed, completed.count()}
{
    follow(queue_);
    follow(completed_);
}

int UrlHistory::rowCount(const QModelIndex& parent) const
{
    // This uses the announced counts, not the lists' live counts, so between a list's about-to and
    // done signals it still reports the old size.
    return parent.isValid() ? 0 : queue_.count + completed_.count;
}

QVariant UrlHistory::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // With queue_.count 3, model row 4 reads row 1 of the completed list.
    const bool queued = index.row() < queue_.count;
    const DownloadListRowHandle row =
        queued ? queue_.list->row(index.row()) : completed_.list->row(index.row() - queue_.count);
    if (!row)
        return {};
    const QString url = row->cell(engine::Column::Url);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return displayUrl(url);
    case WholeUrlRole:
        return url;
    default:
        return {};
    }
}

int UrlHistory::offset(const Part& part) const
{
    // Parts are told apart by address: queue rows start at 0 and completed rows start after all
    // announced queue rows.
    return &part == &queue_ ? 0 : queue_.count;
}

void UrlHistory::follow(Part& part)
{
    DownloadList* list = part.list;
    connect(list, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this, &part](const QModelIndex&, int first, int last) {
                // Completed rows 0 to 1 inserted while queue_.count is 3 are announced as model
                // rows 3 to 4.
                beginInsertRows({}, offset(part) + first, offset(part) + last);
            });
    connect(list, &QAbstractItemModel::rowsInserted, this, [this, &part] {
        part.count = part.list->count();
        endInsertRows();
    });
    connect(list, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this, &part](const QModelIndex&, int first, int last) {
                beginRemoveRows({}, offset(part) + first, offset(part) + last);
            });
    connect(list, &QAbstractItemModel::rowsRemoved, this, [this, &part] {
        part.count = part.list->count();
        endRemoveRows();
    });
    connect(list, &QAbstractItemModel::modelAboutToBeReset, this, [this, &part] { listAboutToBeReset(part); });
    connect(list, &QAbstractItemModel::modelReset, this, [this, &part] { listReset(part); });
    connect(list, &QAbstractItemModel::layoutAboutToBeChanged, this, [this, &part] { listAboutToBeSorted(part); });
    connect(list, &QAbstractItemModel::layoutChanged, this, [this, &part] { listSorted(part); });
    // Rows write their progress all the time; only a changed URL is news here.
    connect(list, &QAbstractItemModel::dataChanged, this,
            [this, &part](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                // A change range that does not span the Url column is dropped, because it cannot
                // change what this model shows.
                if (topLeft.column() > int(engine::Column::Url) || bottomRight.column() < int(engine::Column::Url))
                    return;
                emit dataChanged(index(offset(part) + topLeft.row()), index(offset(part) + bottomRight.row()));
            });
}

void UrlHistory::listAboutToBeReset(Part& part)
{
    // An empty part cannot announce a removal of zero rows, so the flag records whether a removal
    // was begun and listReset must end it.
    resetRemoving_ = part.count > 0;
    if (resetRemoving_)
        beginRemoveRows({}, offset(part), offset(part) + part.count - 1);
}

void UrlHistory::listReset(Part& part)
{
    // Reading the flag also clears it, so a later reset starts fresh.
    if (std::exchange(resetRemoving_, false)) {
        part.count = 0;
        endRemoveRows();
    }
    if (const int count = part.list->count(); count > 0) {
        beginInsertRows({}, offset(part), offset(part) + count - 1);
        part.count = count;
        endInsertRows();
    }
}

void UrlHistory::listAboutToBeSorted(Part& part)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    sortedIndexes_.clear();
    sortedRows_.clear();
    // Only indexes inside the sorted part are recorded, together with the row each one points at;
    // rows of the other part keep their numbers because a sort does not change counts.
    for (const QModelIndex& held : persistentIndexList()) {
        const int row = held.row() - offset(part);
        if (row < 0 || row >= part.count)
            continue;
        sortedIndexes_ << held;
        sortedRows_.push_back(part.list->row(row).get());
    }
}

void UrlHistory::listSorted(Part& part)
{
    QModelIndexList moved;
    // Each recorded row is looked up again to find its position after the sort, and its held index
    // moves there.
    for (const DownloadListRow* row : sortedRows_)
        moved << index(offset(part) + part.list->indexOf(row));
    changePersistentIndexList(sortedIndexes_, moved);
    sortedIndexes_.clear();
    sortedRows_.clear();
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
