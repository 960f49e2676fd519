#include "ftpclient/filelistmodel.h"

#include "ftpclient/ftpicons.h"

#include <QMimeData>
#include <QRandomGenerator>

#include <algorithm>
#include <numeric>

namespace {

// Enough for the dates of every row in sight many times over, small beside the rows.
constexpr qsizetype maxDateTexts = 4096;

QIcon iconOf(FileKind kind)
{
    switch (kind) {
    case FileKind::Folder: return lstImageList(2);
    case FileKind::Link: return lstImageList(3);
    case FileKind::File: break;
    }
    return lstImageList(1);
}

QString kindLetter(FileKind kind)
{
    switch (kind) {
    case FileKind::Folder: return QStringLiteral("D");
    case FileKind::Link: return QStringLiteral("E");
    case FileKind::File: break;
    }
    return QStringLiteral("F");
}

} // namespace

FileListModel::FileListModel(QObject* parent) : QAbstractTableModel(parent)
{
    const quint64 random = QRandomGenerator::global()->generate64();
    token_ = QByteArray::number(random, 16);
}

void FileListModel::appendRows(std::vector<FileRow> rows)
{
    if (rows.empty())
        return;
    const int first = int(rows_.size());
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    if (rows_.empty())
        rows_ = std::move(rows);
    else
        rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    endInsertRows();
}

void FileListModel::setRows(std::vector<FileRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void FileListModel::clear()
{
    if (rows_.empty())
        return;
    beginResetModel();
    // The array's room goes too: a listing of many rows leaves nothing behind.
    std::vector<FileRow>().swap(rows_);
    dateTexts_.clear();
    endResetModel();
}

int FileListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int FileListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString FileListModel::dateText(qint64 modified) const
{
    if (modified == FileRow::noTime)
        return {};
    if (const auto known = dateTexts_.constFind(modified); known != dateTexts_.constEnd())
        return *known;
    if (dateTexts_.size() >= maxDateTexts)
        dateTexts_.clear();
    return *dateTexts_.insert(modified, dateFormat_.text(modified));
}

QString FileListModel::cellText(const FileRow& row, int column) const
{
    switch (column) {
    case NameColumn: return row.name;
    case SizeColumn: return row.size == FileRow::noSize ? QString() : QString::number(row.size);
    case DateColumn: return dateText(row.modified);
    case KindColumn: return kindLetter(row.kind);
    default: return {};
    }
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const FileRow& row = rows_[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return cellText(row, index.column());
    case Qt::DecorationRole:
        return index.column() == NameColumn ? QVariant(iconOf(row.kind)) : QVariant();
    case Qt::ToolTipRole:
        // A name the column cuts short can still be read whole.
        return index.column() == NameColumn ? QVariant(row.name) : QVariant();
    case Qt::TextAlignmentRole:
        return index.column() == SizeColumn ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    default:
        return {};
    }
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NameColumn: return QStringLiteral("Name");
    case SizeColumn: return QStringLiteral("Size (bytes)");
    case DateColumn: return QStringLiteral("Date");
    default: return QString();
    }
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled
           | Qt::ItemNeverHasChildren;
}

void FileListModel::sort(int column, Qt::SortOrder order)
{
    sortColumn_ = column;
    sortOrder_ = order;
    sortRows();
}

void FileListModel::sortRows()
{
    if (rows_.size() < 2)
        return;
    // Folded names are shared with the names themselves unless the case changes.
    std::vector<QString> folded;
    folded.reserve(rows_.size());
    for (const FileRow& row : rows_)
        folded.push_back(row.name.toCaseFolded());
    const auto group = [](const FileRow& row) { return row.kind == FileKind::File ? 1 : 0; };
    const auto key = [&](std::size_t a, std::size_t b) -> int {
        const FileRow& x = rows_[a];
        const FileRow& y = rows_[b];
        switch (sortColumn_) {
        case SizeColumn:
            if (x.size != y.size)
                return x.size < y.size ? -1 : 1;
            break;
        case DateColumn:
            if (x.modified != y.modified)
                return x.modified < y.modified ? -1 : 1;
            break;
        default:
            break;
        }
        if (const int byName = folded[a].compare(folded[b]))
            return byName;
        return x.name.compare(y.name);
    };
    std::vector<std::size_t> order(rows_.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    const bool descending = sortOrder_ == Qt::DescendingOrder;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (group(rows_[a]) != group(rows_[b]))
            return group(rows_[a]) < group(rows_[b]);
        const int compared = key(a, b);
        if (compared != 0)
            return descending ? compared > 0 : compared < 0;
        return a < b;
    });

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRowOf(rows_.size());
    std::vector<FileRow> sorted;
    sorted.reserve(rows_.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        newRowOf[order[i]] = int(i);
        sorted.push_back(std::move(rows_[order[i]]));
    }
    rows_ = std::move(sorted);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after << this->index(newRowOf[std::size_t(index.row())], index.column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QStringList FileListModel::mimeTypes() const
{
    return {rowsFormat, QStringLiteral("text/plain")};
}

QMimeData* FileListModel::mimeData(const QModelIndexList& indexes) const
{
    QStringList names;
    for (const QModelIndex& index : indexes) {
        if (index.column() == NameColumn && index.row() < int(rows_.size()))
            names << rows_[std::size_t(index.row())].name;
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
