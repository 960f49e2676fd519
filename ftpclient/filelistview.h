#pragma once

// A file list of the FTP client's panes (lstLocalFileList, lstRemoteFileList) over a
// FileListModel, shown as big icons, small icons, a list or a report with the columns "Name",
// "Size (bytes)", "Date" and the hidden kind column. Rows are dragged to the partner list (the
// other pane); a list takes drops from it alone.

#include "ftpclient/filelistmodel.h"

#include <QList>
#include <QWidget>

#include <optional>

class QAbstractItemView;
class QItemSelectionModel;
class QListView;
class QMimeData;
class QStackedLayout;
class QTreeView;

class FileListView : public QWidget {
    Q_OBJECT
public:
    using Column = FileListModel::Column;
    static constexpr Column NameColumn = FileListModel::NameColumn;
    static constexpr Column SizeColumn = FileListModel::SizeColumn;
    static constexpr Column DateColumn = FileListModel::DateColumn;
    static constexpr Column KindColumn = FileListModel::KindColumn;
    // The views of the Tools menu.
    enum View { BigIcons = 0, SmallIcons = 1, List = 2, Report = 3 };

    explicit FileListView(QWidget* parent = nullptr);

    void setView(int view);
    int view() const { return view_; }

    FileListModel& model() { return model_; }
    const FileListModel& model() const { return model_; }
    // Appends the rows in one insert.
    void appendRows(std::vector<FileRow> rows) { model_.appendRows(std::move(rows)); }
    void clear() { model_.clear(); }
    void sortRows() { model_.sortRows(); }
    int rowCount() const { return model_.rowCount(); }
    const FileRow& row(int index) const { return model_.row(index); }
    // The row's name, and the text a column shows for it.
    QString text(int row) const { return model_.row(row).name; }
    QString subItem(int row, Column column) const { return model_.cellText(model_.row(row), column); }

    // The row of the focus, -1 for none.
    int currentRow() const;
    // Selected rows in list order.
    QList<int> selectedRows() const;
    int selectedCount() const;
    // The selected rows themselves, in list order, for a command to act on whatever the list
    // shows meanwhile.
    QList<FileRow> selectedFileRows() const;
    // The row a command on one entry acts on: the current row when it is selected, else the
    // first selected row.
    std::optional<FileRow> actedOnRow() const;
    // Selects row, adding it to the selection or replacing it.
    void selectRow(int row, bool addToSelection = false);

    // Drops are taken from partner's drags only.
    void setDropPartner(const FileListView& partner);
    // What a drag of the selected rows carries; the caller owns it.
    QMimeData* dragData() const;

    QTreeView* reportView() const { return report_; }
    QListView* iconView() const { return icons_; }
    QAbstractItemView* currentView() const;

signals:
    // A click or any other change of the selection.
    void Click();
    void DblClick();
    // The right mouse button (or the menu key) over the list, at this place on the screen.
    void rightButtonPressed(const QPoint& globalPos);
    // The partner's rows were dropped here. Delivered after the drop has ended.
    void Dropped();

protected:
    void changeEvent(QEvent* event) override;

private:
    void fitDateColumn();

    FileListModel model_;
    QItemSelectionModel* selection_;
    QStackedLayout* stack_;
    QTreeView* report_;
    QListView* icons_;
    int view_ = Report;
};
