#pragma once

// The history of the add-URL window's box: the URL of every queue row, then of every completed
// row, as the two lists hold them now. It reads the rows where they are and passes on their
// inserts, removals and sorts, so the box is never filled entry by entry, whatever the lists hold.

#include "manager/downloadlist.h"

#include <QAbstractListModel>
#include <QPersistentModelIndex>

#include <vector>

class UrlHistory : public QAbstractListModel {
    Q_OBJECT
public:
    // An entry shows its URL as the lists do, a password as "***"; this role gives the whole URL.
    static constexpr int WholeUrlRole = Qt::UserRole;

    UrlHistory(DownloadList& queue, DownloadList& completed, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    // One list and the rows of it this model has announced so far.
    struct Part {
        DownloadList* list;
        int count = 0;
    };

    void follow(Part& part);
    int offset(const Part& part) const;
    // A cleared list is passed on as its rows removed, so that a view keeps what it shows beside them.
    void listAboutToBeReset(Part& part);
    void listReset(Part& part);
    void listAboutToBeSorted(Part& part);
    void listSorted(Part& part);

    Part queue_;
    Part completed_;
    // Across a sort: the entries views hold on to, and the rows they stand for.
    QModelIndexList sortedIndexes_;
    std::vector<const DownloadListRow*> sortedRows_;
    bool resetRemoving_ = false;
};
