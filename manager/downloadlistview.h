#pragma once

// A download list on screen: report view over a DownloadList, several rows selectable, the
// date column hidden. Header clicks, mouse presses and drops are passed on to the window.

#include "manager/downloadlist.h"

#include <QTableView>

#include <array>
#include <vector>

class QMimeData;

class DownloadListView : public QTableView {
    Q_OBJECT
public:
    // Widths of columns 0 to 6 in pixels; the date column is hidden.
    using ColumnWidths = std::array<int, DownloadList::ColumnCount - 1>;

    DownloadListView(DownloadList& rows, const ColumnWidths& widths, QWidget* parent = nullptr);

    DownloadList& rows() const { return rows_; }
    // 0-based indexes of the selected rows, in list order.
    std::vector<int> selectedRows() const;
    // Lets the window take dropped data that carries text.
    void setAcceptsTextDrops(bool accept);

signals:
    void ColumnClick(int column);
    void MouseDown(Qt::MouseButton button, const QPoint& globalPos);
    void OLEDragDrop(const QMimeData* data);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    DownloadList& rows_;
};
