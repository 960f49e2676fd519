#include "bench/benchfrontend.h"

#include <algorithm>

QString BenchRow::cell(engine::Column column) const
{
    return cells_.value(int(column) - 1);
}

void BenchRow::setCell(engine::Column column, const QString& text)
{
    while (cells_.size() < int(column))
        cells_.append(QString());
    cells_[int(column) - 1] = text;
}

BenchFrontEnd::BenchFrontEnd(std::function<void()> onCompleted)
    : onCompleted_(std::move(onCompleted))
{
    engine::setFrontEnd(this);
}

BenchFrontEnd::~BenchFrontEnd()
{
    engine::setFrontEnd(nullptr);
}

engine::RowHandle BenchFrontEnd::addQueueRow(int icon, const QStringList& cells)
{
    last_ = std::make_shared<BenchRow>(icon, cells);
    queue_.push_back(last_);
    return last_;
}

engine::RowHandle BenchFrontEnd::queueRow(int position)
{
    if (position < 1 || position > int(queue_.size()))
        return nullptr;
    return queue_[position - 1];
}

void BenchFrontEnd::moveToCompleted(const engine::RowHandle& row)
{
    const auto found = std::find_if(queue_.begin(), queue_.end(), [&](const auto& r) { return r == row; });
    if (found == queue_.end())
        return;
    // The completed row keeps its texts; the queued handle goes dead like a removed list item.
    last_ = std::make_shared<BenchRow>(**found);
    (*found)->alive = false;
    queue_.erase(found);
    onCompleted_();
}

QString BenchFrontEnd::status() const
{
    return last_ ? last_->cell(engine::Column::Status) : QString();
}
