#pragma once

// The rows of a file list as a table model over one array of FileRow: the columns "Name",
// "Size (bytes)", "Date" and a hidden fourth with the kind letter ("F" file, "D" folder, "E"
// link). Texts, icons and the order are made from the rows when asked for; rows come in whole
// batches. A drag carries the names as text and the list's own token; the model takes only a
// drop that carries its partner's token, and never changes its rows on a drop.

#include "ftpclient/datetext.h"
#include "ftpclient/filerow.h"

#include <QAbstractTableModel>
#include <QHash>

#include <vector>

class FileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn = 0, SizeColumn = 1, DateColumn = 2, KindColumn = 3, ColumnCount = 4 };
    static inline const QString rowsFormat = QStringLiteral("application/x-quenmar-ftp-rows");

    explicit FileListModel(QObject* parent = nullptr);

    // The row shown at index.
    const FileRow& row(int index) const { return rows_[order_[std::size_t(index)]]; }
    // Every row, in the order shown.
    std::vector<FileRow> rows() const;
    // Appends the rows in one insert.
    void appendRows(std::vector<FileRow> rows);
    void setRows(std::vector<FileRow> rows);
    void clear();
    // Orders the rows by the column last asked for (by name at first): folders and links before
    // files, then by the column's value, names compared without regard to letter case.
    void sortRows();

    // The texts of a row as the columns show them.
    QString cellText(const FileRow& row, int column) const;

    QByteArray token() const { return token_; }
    void setPartnerToken(const QByteArray& token) { partnerToken_ = token; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order) override;

    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

signals:
    void dropped();

private:
    QString dateText(qint64 modified) const;

    // The rows as they came; order_ holds the index into rows_ of each row shown.
    std::vector<FileRow> rows_;
    std::vector<quint32> order_;
    int sortColumn_ = NameColumn;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    DateTextFormat dateFormat_;
    // Texts of the dates shown so far; many rows share a time.
    mutable QHash<qint64, QString> dateTexts_;
    QByteArray token_;
    QByteArray partnerToken_;
};
