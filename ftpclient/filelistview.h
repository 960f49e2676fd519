#pragma once

// A file list of the FTP client's panes (lstLocalFileList, lstRemoteFileList): rows with the
// entry's name, the small icon 1 file, 2 folder or 3 link, the size and date texts and a hidden
// kind letter; shown as big icons, small icons, a list or a report with the columns "Name",
// "Size (bytes)", "Date" and the hidden fourth. Rows stay in the order they were added.
// Rows are dragged to the partner list (the other pane); a list takes drops from it alone.

#include <QList>
#include <QStandardItemModel>
#include <QWidget>

class QAbstractItemView;
class QItemSelectionModel;
class QListView;
class QMimeData;
class QStackedLayout;
class QTreeView;

// The rows of a file list. A drag carries the names as text and the list's own token; the
// model takes only a drop that carries its partner's token, and never changes its rows on a drop.
class FileListModel : public QStandardItemModel {
    Q_OBJECT
public:
    static inline const QString rowsFormat = QStringLiteral("application/x-quenmar-ftp-rows");

    explicit FileListModel(QObject* parent = nullptr);

    QByteArray token() const { return token_; }
    void setPartnerToken(const QByteArray& token) { partnerToken_ = token; }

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
    QByteArray token_;
    QByteArray partnerToken_;
};

class FileListView : public QWidget {
    Q_OBJECT
public:
    enum Column { NameColumn = 0, SizeColumn = 1, DateColumn = 2, KindColumn = 3 };
    // The views of the Tools menu.
    enum View { BigIcons = 0, SmallIcons = 1, List = 2, Report = 3 };

    explicit FileListView(QWidget* parent = nullptr);

    void setView(int view);
    int view() const { return view_; }

    // Appends a row and returns its index.
    int addRow(const QString& name, int icon, const QString& size, const QString& date, const QString& kind);
    void clear();
    int rowCount() const;
    QString text(int row) const;
    int smallIcon(int row) const;
    QString subItem(int row, Column column) const;

    // Puts folders and links before files, each group by name with letter case ignored.
    void sortRows();

    // The row of the focus, -1 for none.
    int currentRow() const;
    // Selected rows in list order.
    QList<int> selectedRows() const;
    int selectedCount() const { return int(selectedRows().size()); }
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

private:
    FileListModel model_;
    QItemSelectionModel* selection_;
    QStackedLayout* stack_;
    QTreeView* report_;
    QListView* icons_;
    int view_ = Report;
};
