/*
 * Holds a file list's rows in one array, rows_, in arrival order, and shows them through order_,
 * which maps each shown position to a row of rows_; every lookup by shown position goes through
 * it. appendRows and setRows grow both arrays together, while sortRows rebuilds only order_ and
 * moves the views' persistent indexes to follow their rows. Cell texts are made on each request,
 * and date texts are cached in a bounded hash. A drag carries the names and a random token; a drop
 * is accepted only with the partner's token, and then only emits dropped.
 */
#include "ftpclient/filelistmodel.h"

#include "ftpclient/ftpicons.h"

#include <QMimeData>
#include <QRandomGenerator>

#include <algorithm>
#include <cstring>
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

// The name without regard to letter case, in UTF-8, appended to names.
void appendFoldedName(QByteArray& names, const QString& name)
{
    // Fast path for ASCII: one byte per UTF-16 unit with A to Z lowered, so "ReadMe" becomes
    // "readme" in 6 bytes; at the first unit of 0x80 or above, what was written is dropped and the
    // whole name is appended case-folded through Qt instead.
    const qsizetype start = names.size();
    names.resize(start + name.size());
    char* out = names.data() + start;
    for (const QChar c : name) {
        const char16_t unit = c.unicode();
        if (unit >= 0x80) {
            names.resize(start);
            names += name.toCaseFolded().toUtf8();
            return;
        }
        *out++ = unit >= 'A' && unit <= 'Z' ? char(unit + ('a' - 'A')) : char(unit);
    }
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
    // A random 64-bit value in hex marks this model's drags; the partner model compares it in
    // canDropMimeData.
    const quint64 random = QRandomGenerator::global()->generate64();
    token_ = QByteArray::number(random, 16);
}

void FileListModel::appendRows(std::vector<FileRow> rows)
{
    if (rows.empty())
        return;
    // New rows get the next indexes and go at the end of the shown order, unsorted until sortRows
    // runs: with 3 rows held and 2 appended, rows 3 and 4 are inserted and order_ gains 3, 4.
    const auto first = quint32(rows_.size());
    beginInsertRows({}, int(first), int(first + rows.size()) - 1);
    if (rows_.empty())
        rows_ = std::move(rows);
    else
        rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    for (quint32 i = first; i < rows_.size(); ++i)
        order_.push_back(i);
    endInsertRows();
}

void FileListModel::setRows(std::vector<FileRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    // Identity order: the shown order is the arrival order until the next sort.
    order_.resize(rows_.size());
    std::iota(order_.begin(), order_.end(), quint32(0));
    endResetModel();
}

std::vector<FileRow> FileListModel::rows() const
{
    std::vector<FileRow> shown;
    shown.reserve(rows_.size());
    for (const quint32 index : order_)
        shown.push_back(rows_[index]);
    return shown;
}

void FileListModel::clear()
{
    if (rows_.empty())
        return;
    beginResetModel();
    // The arrays' room goes too: a listing of many rows leaves nothing behind.
    std::vector<FileRow>().swap(rows_);
    std::vector<quint32>().swap(order_);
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
    // noTime shows as blank. When the cache reaches 4096 texts it is emptied whole rather than
    // trimmed, so it never holds more than that.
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
    // noSize shows as an empty cell, not -1.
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
    const FileRow& row = this->row(index.row());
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
    // The blank area below the rows also takes drops, so dropping there counts as a drop on the
    // list.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled
           | Qt::ItemNeverHasChildren;
}

void FileListModel::sort(int column, Qt::SortOrder order)
{
    // Kept so that a later sortRows, for example after appendRows, applies the same column and
    // direction again.
    sortColumn_ = column;
    sortOrder_ = order;
    sortRows();
}

void FileListModel::sortRows()
{
    if (rows_.size() < 2)
        return;
    // The sort reads a small array of keys beside one buffer of the names, case-folded, in UTF-8
    // (whose byte order is the order of the characters), and then only reorders order_: a list
    // of many rows is sorted in a moment, where comparing and moving the rows themselves would
    // wait on memory at every step. Each key holds the 8 bytes of its name that follow the
    // beginning all names share, which settle most comparisons by themselves.
    struct Key {
        quint64 prefix;
        qint64 value;   // the size or the date, when the column sorts by one
        quint32 offset;
        quint32 length;
        quint32 row;
        bool file;
    };
    std::vector<Key> keys;
    keys.reserve(rows_.size());
    QByteArray names;
    names.reserve(qsizetype(rows_.size()) * 24);
    // Keys follow the current shown order, and names gets each row's folded name at offset for
    // length bytes.
    for (const quint32 index : order_) {
        const FileRow& row = rows_[index];
        const auto offset = quint32(names.size());
        appendFoldedName(names, row.name);
        // For the name and kind columns the value is 0, so only the names decide. noSize (-1) and
        // noTime (the least qint64) sort before every real size and date.
        const qint64 value = sortColumn_ == SizeColumn ? row.size : sortColumn_ == DateColumn ? row.modified : 0;
        keys.push_back({0, value, offset, quint32(names.size()) - offset, index, row.kind == FileKind::File});
    }
    const char* text = names.constData();
    // shared shrinks to the bytes that every name has in common with the first name. For
    // "data_1.txt", "data_2.txt" and "dat.bin", it is 5 after the second name and 3 ("dat") after
    // the third.
    quint32 shared = keys.front().length;
    for (const Key& key : keys) {
        quint32 same = 0;
        const quint32 most = std::min(shared, key.length);
        while (same < most && text[key.offset + same] == text[keys.front().offset + same])
            ++same;
        shared = same;
    }
    for (Key& key : keys) {
        // Packs the 8 bytes after shared into prefix, with the first byte highest and 0 past the
        // name's end, so comparing integers compares those bytes: "dat.bin" gives ".bin" and then
        // four zeros.
        for (quint32 i = shared; i < shared + 8; ++i)
            key.prefix = key.prefix << 8 | (i < key.length ? quint8(text[key.offset + i]) : 0);
    }
    const quint32 rest = shared + 8;
    const bool descending = sortOrder_ == Qt::DescendingOrder;
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        // Folders and links come first whichever way the rows go.
        if (a.file != b.file)
            return b.file;
        int compared = a.value < b.value ? -1 : a.value > b.value ? 1 : 0;
        if (compared == 0 && a.prefix != b.prefix)
            compared = a.prefix < b.prefix ? -1 : 1;
        // Names shorter than the prefix are told apart by it: no name holds a NUL.
        if (compared == 0 && a.length > rest && b.length > rest) {
            compared = std::memcmp(text + a.offset + rest, text + b.offset + rest, std::min(a.length, b.length) - rest);
            if (compared == 0 && a.length != b.length)
                compared = a.length < b.length ? -1 : 1;
        }
        // Names that fold to the same bytes, such as "A" and "a", still get a fixed order from the
        // case-sensitive compare.
        if (compared == 0)
            compared = rows_[a.row].name.compare(rows_[b.row].name);
        if (compared != 0)
            return descending ? compared > 0 : compared < 0;
        // Rows equal in every respect fall back to their index, ascending in both directions,
        // which keeps the comparison a strict ordering.
        return a.row < b.row;
    });

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The indexes the views keep (selection, current row) follow their rows.
    const QModelIndexList before = persistentIndexList();
    // Each persistent index is first tied to its row in rows_, before order_ changes. shownAt is
    // then the inverse of the new order, and is built only when there are indexes to move. A row 5
    // that ends up in keys[3] moves its indexes to shown row 3.
    QList<quint32> keptRows;
    for (const QModelIndex& index : before)
        keptRows << order_[std::size_t(index.row())];
    std::vector<int> shownAt(before.isEmpty() ? 0 : rows_.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        order_[i] = keys[i].row;
        if (!shownAt.empty())
            shownAt[keys[i].row] = int(i);
    }
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i)
        after << index(shownAt[keptRows[i]], before[i].column());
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
        // Only name-column indexes count, so a row selected across all four columns gives its name
        // once.
        if (index.column() == NameColumn && index.row() < int(rows_.size()))
            names << row(index.row()).name;
    }
    auto* data = new QMimeData;
    data->setText(names.join(u'\n'));
    data->setData(rowsFormat, token_);
    return data;
}

bool FileListModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex&) const
{
    // A model without a partner token takes no drop. The data must carry text as well as the
    // partner's token.
    return data && data->hasText() && !partnerToken_.isEmpty() && data->data(rowsFormat) == partnerToken_;
}

bool FileListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                 const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    // The rows stay as they are; what a drop does is left to whoever handles dropped.
    emit dropped();
    return true;
}
