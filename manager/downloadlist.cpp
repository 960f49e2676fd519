/*
 * Keeps a download list as a Qt table model whose rows are shared handles. Each row points back to
 * its list and caches its 0-based index in position_, which numberRowsFrom refreshes after each
 * removal and sort, so indexOf and queuePosition never search. setCell and setIcon write into the
 * row and have the list emit dataChanged for the touched column. Removal, clear and the list's
 * destruction detach a row first, and after that its writes are dropped.
 */
#include "manager/downloadlist.h"

#include "engine/parseurl.h"

#include <algorithm>

namespace {

using engine::Column;

// Percent, size, received and status are centred; the rest is left-aligned.
Qt::Alignment columnAlignment(int column)
{
    const bool centred = column >= int(Column::Percent) && column <= int(Column::Status);
    return (centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
}

// The row's text in a model column; the icon column has none.
QString modelText(const DownloadListRow& row, int column)
{
    // Columns below SavePath, such as the icon column, and any at or past ColumnCount give an
    // empty string instead of reaching cell().
    return column >= int(Column::SavePath) && column < DownloadList::ColumnCount ? row.cell(Column(column)) : QString();
}

} // namespace

DownloadListRow::DownloadListRow(DownloadList& list, int icon, const QStringList& cells)
    : list_(&list), icon_(icon)
{
    // Copies only as many strings as both sides hold. Given three strings, the first three cells
    // are set and the rest stay empty; strings beyond cells_ are dropped.
    for (int i = 0; i < int(cells_.size()) && i < cells.size(); ++i)
        cells_[std::size_t(i)] = cells.at(i);
}

int DownloadListRow::queuePosition() const
{
    if (!list_ || list_->kind_ != DownloadList::Kind::Queue)
        return 0;
    return list_->indexOf(this) + 1;
}

QString DownloadListRow::cell(engine::Column column) const
{
    // The array is indexed by the column number minus one; std::array::at throws std::out_of_range
    // for a number outside it.
    return cells_.at(std::size_t(column) - 1);
}

void DownloadListRow::setCell(engine::Column column, const QString& text)
{
    if (!list_)
        return;
    cells_.at(std::size_t(column) - 1) = text;
    list_->rowChanged(*this, int(column), int(column));
}

void DownloadListRow::setIcon(int icon)
{
    if (!list_)
        return;
    icon_ = icon;
    list_->rowChanged(*this, 0, 0);
}

QStringList DownloadListRow::cells() const
{
    return QStringList(cells_.begin(), cells_.end());
}

DownloadList::DownloadList(Kind kind, QStringList headers, IconSource icons, QObject* parent)
    : QAbstractTableModel(parent), kind_(kind), headers_(std::move(headers)), icons_(std::move(icons))
{
}

DownloadList::~DownloadList()
{
    // Handles held elsewhere keep their rows alive after the list is gone; detaching them stops
    // those rows from calling back into a destroyed list.
    for (auto& row : rows_)
        detach(*row);
}

DownloadListRowHandle DownloadList::row(int index) const
{
    return index >= 0 && index < count() ? rows_[std::size_t(index)] : nullptr;
}

int DownloadList::indexOf(const engine::DownloadRow* row) const
{
    const auto* own = dynamic_cast<const DownloadListRow*>(row);
    // A row of another DownloadRow type, of another list or already detached gives -1.
    return own && own->list_ == this ? int(own->position_) : -1;
}

DownloadListRowHandle DownloadList::addRow(int icon, const QStringList& cells)
{
    beginInsertRows({}, count(), count());
    rows_.push_back(std::make_shared<DownloadListRow>(*this, icon, cells));
    rows_.back()->position_ = rows_.size() - 1;
    endInsertRows();
    return rows_.back();
}

void DownloadList::removeRowAt(int index)
{
    if (index < 0 || index >= count())
        return;
    beginRemoveRows({}, index, index);
    // Detached before it leaves rows_, so a download still holding the handle writes nowhere
    // instead of into whichever row takes this index.
    detach(*rows_[std::size_t(index)]);
    rows_.erase(rows_.begin() + index);
    // Each later row moved up one; without renumbering, their indexOf and queuePosition would be
    // one too high.
    numberRowsFrom(std::size_t(index));
    endRemoveRows();
}

void DownloadList::removeRowsAt(std::vector<int> indexes)
{
    // From the back, so that the indexes still to go stay where they are.
    std::sort(indexes.begin(), indexes.end(), std::greater<>());
    // Duplicates go, since removing an index twice would take out a second, different row. For
    // example, {2, 5, 2} becomes {5, 2}, and removing row 5 first leaves row 2 where it was.
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    for (int index : indexes)
        removeRowAt(index);
}

void DownloadList::clear()
{
    beginResetModel();
    for (auto& row : rows_)
        detach(*row);
    rows_.clear();
    endResetModel();
}

void DownloadList::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<const DownloadListRow*> rowsBefore;
    for (const QModelIndex& index : before)
        rowsBefore.push_back(rows_[std::size_t(index.row())].get());

    // Descending flips the comparison instead of reversing the result, so equal rows keep their
    // original order in both directions.
    std::stable_sort(rows_.begin(), rows_.end(), [column, order](const auto& a, const auto& b) {
        const int compared = modelText(*a, column).compare(modelText(*b, column), Qt::CaseInsensitive);
        return order == Qt::AscendingOrder ? compared < 0 : compared > 0;
    });
    // indexOf reads position_, so the positions are refreshed before the persistent indexes are
    // mapped to their rows' new places.
    numberRowsFrom(0);

    QModelIndexList after;
    for (std::size_t i = 0; i < rowsBefore.size(); ++i)
        after << index(indexOf(rowsBefore[i]), before[int(i)].column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int DownloadList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

int DownloadList::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DownloadList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const DownloadListRow& row = *rows_[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // The row keeps the whole URL for re-download; the list never shows its password.
        if (index.column() == int(Column::Url))
            return displayUrl(row.cell(Column::Url));
        return modelText(row, index.column());
    case Qt::DecorationRole:
        return index.column() == 0 && icons_ ? QVariant(icons_(row.icon())) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(columnAlignment(index.column()));
    default:
        return {};
    }
}

QVariant DownloadList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= headers_.size())
        return {};
    if (role == Qt::DisplayRole)
        return headers_.at(section);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(columnAlignment(section));
    return {};
}

void DownloadList::numberRowsFrom(std::size_t first)
{
    for (std::size_t i = first; i < rows_.size(); ++i)
        rows_[i]->position_ = i;
}

void DownloadList::rowChanged(const DownloadListRow& row, int firstColumn, int lastColumn)
{
    const int at = indexOf(&row);
    if (at >= 0)
        emit dataChanged(index(at, firstColumn), index(at, lastColumn));
}
