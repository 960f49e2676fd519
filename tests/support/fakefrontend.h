/*
 * Stands in for the engine's front end with rows kept in plain vectors, so tests can drive the
 * engine and inspect what it shows without any widgets. FakeFrontEnd owns the queue and completed
 * lists as shared pointers and hands those same pointers out as row handles. Each queue row keeps
 * a pointer back to the queue vector, so it can work out its own position. Moving or removing a
 * row marks the old object dead, so a handle the engine still holds stops taking writes and
 * reports position 0.
 */
#pragma once

#include "engine/frontend.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <vector>

// A list row kept in memory; once removed from its list it is dead and ignores writes.
class FakeRow : public engine::DownloadRow {
public:
    FakeRow(int icon, const QStringList& cells, const std::vector<std::shared_ptr<FakeRow>>* queue)
        : icon(icon), cells(cells), queue_(queue) {}

    bool isAlive() const override { return alive; }
    int queuePosition() const override
    {
        if (!alive || !queue_)
            return 0;
        const auto found = std::find_if(queue_->begin(), queue_->end(),
                                        [this](const auto& row) { return row.get() == this; });
        // Positions are 1-based: the first row in the queue answers 1, and a row no longer in the
        // vector answers 0.
        return found == queue_->end() ? 0 : int(found - queue_->begin()) + 1;
    }
    // A column maps to the cell at int(column) - 1; past the end, value() gives an empty QString
    // instead of failing.
    QString cell(engine::Column column) const override { return cells.value(int(column) - 1); }
    void setCell(engine::Column column, const QString& text) override
    {
        if (!alive)
            return;
        // Pads with blank cells so a write beyond the list grows it: column 4 on a row of two
        // cells appends two blanks, then sets index 3.
        while (cells.size() < int(column))
            cells.append(QString());
        cells[int(column) - 1] = text;
    }
    void setIcon(int newIcon) override
    {
        if (alive)
            icon = newIcon;
    }

    int icon = 0;
    QStringList cells;   // from Column::SavePath on
    bool alive = true;

private:
    friend class FakeFrontEnd;
    const std::vector<std::shared_ptr<FakeRow>>* queue_;
};

// Installs itself as the engine's front end for the lifetime of the object.
class FakeFrontEnd : public engine::FrontEnd {
public:
    FakeFrontEnd() { engine::setFrontEnd(this); }
    ~FakeFrontEnd() override { engine::setFrontEnd(nullptr); }
    FakeFrontEnd(const FakeFrontEnd&) = delete;
    FakeFrontEnd& operator=(const FakeFrontEnd&) = delete;

    int queueRowCount() const override { return int(queue.size()); }
    engine::RowHandle addQueueRow(int icon, const QStringList& cells) override
    {
        auto row = std::make_shared<FakeRow>(icon, cells, &queue);
        queue.push_back(row);
        return row;
    }
    engine::RowHandle queueRow(int position) override
    {
        // A position outside 1..size gives a null handle instead of indexing out of range.
        if (position < 1 || position > int(queue.size()))
            return nullptr;
        return queue[position - 1];
    }
    void moveToCompleted(const engine::RowHandle& row) override
    {
        const auto found = std::find_if(queue.begin(), queue.end(),
                                        [&](const auto& r) { return r.get() == row.get(); });
        if (found == queue.end())
            return;
        // The completed copy gets no queue pointer, so it always reports position 0. The old
        // object is marked dead, so engine writes through its handle reach neither list.
        auto moved = std::make_shared<FakeRow>((*found)->icon, (*found)->cells, nullptr);
        completed.push_back(moved);
        (*found)->alive = false;
        queue.erase(found);
    }
    void setMovieVariable(const QString& name, const QString& value) override { movieVariables[name] = value; }
    void skinForm(QWidget* window) override { skinnedWindows.push_back(window); }
    std::vector<engine::SavedLogin> savedLogins() const override { return logins; }

    // Removes a queue row the way the user deleting it would; its handle goes dead.
    void removeQueueRow(int position)
    {
        if (position < 1 || position > int(queue.size()))
            return;
        queue[position - 1]->alive = false;
        queue.erase(queue.begin() + (position - 1));
    }
    std::shared_ptr<FakeRow> fakeQueueRow(int position) const
    {
        return position >= 1 && position <= int(queue.size()) ? queue[position - 1] : nullptr;
    }

    std::vector<std::shared_ptr<FakeRow>> queue;
    std::vector<std::shared_ptr<FakeRow>> completed;
    QMap<QString, QString> movieVariables;
    std::vector<QPointer<QWidget>> skinnedWindows;
    std::vector<engine::SavedLogin> logins;
};
