#pragma once

// The rows of one download list (queue or completed). Rows are held by handle: a row taken out
// of its list stays a valid object whose writes go nowhere, so a download window that still
// holds it can never write into another row.

#include "engine/frontend.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QStringList>

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class DownloadList;

class DownloadListRow : public engine::DownloadRow {
public:
    DownloadListRow(DownloadList& list, int icon, const QStringList& cells);

    bool isAlive() const override { return list_ != nullptr; }
    int queuePosition() const override;
    QString cell(engine::Column column) const override;
    void setCell(engine::Column column, const QString& text) override;
    void setIcon(int icon) override;

    int icon() const { return icon_; }
    // The cells from Column::SavePath on.
    QStringList cells() const;

private:
    friend class DownloadList;
    DownloadList* list_;
    // The row's 0-based index in its list, kept by the list, so finding a row never walks the list.
    std::size_t position_ = 0;
    int icon_;
    std::array<QString, engine::ColumnCount - 1> cells_;
};

using DownloadListRowHandle = std::shared_ptr<DownloadListRow>;

class DownloadList : public QAbstractTableModel {
    Q_OBJECT
public:
    // Model column 0 holds the icon; the others are the cells, by the number of their engine::Column.
    static constexpr int ColumnCount = engine::ColumnCount;

    // The queue list's rows report their 1-based position; the completed list's report 0.
    enum class Kind { Queue, Completed };
    using IconSource = std::function<QIcon(int icon)>;

    DownloadList(Kind kind, QStringList headers, IconSource icons, QObject* parent = nullptr);
    ~DownloadList() override;

    int count() const { return int(rows_.size()); }
    // The row at a 0-based index, or nullptr.
    DownloadListRowHandle row(int index) const;
    // -1 when the row is not in this list.
    int indexOf(const engine::DownloadRow* row) const;
    // cells from Column::SavePath on; missing ones stay empty, extra ones are dropped.
    DownloadListRowHandle addRow(int icon, const QStringList& cells);
    void removeRowAt(int index);
    void removeRowsAt(std::vector<int> indexes);
    void clear();

    // Sorts the rows by the model column's text, without regard to letter case; column 0 sorts by
    // the row's own text, which is always empty. Equal rows keep their order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    friend class DownloadListRow;
    void rowChanged(const DownloadListRow& row, int firstColumn, int lastColumn);
    void numberRowsFrom(std::size_t first);
    static void detach(DownloadListRow& row) { row.list_ = nullptr; }

    Kind kind_;
    QStringList headers_;
    IconSource icons_;
    std::vector<DownloadListRowHandle> rows_;
};
