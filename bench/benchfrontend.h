#pragma once

// The least front end a download window needs: rows kept in memory, completion reported.

#include "engine/frontend.h"

#include <functional>
#include <memory>
#include <vector>

class BenchRow : public engine::DownloadRow {
public:
    BenchRow(int icon, const QStringList& cells) : icon_(icon), cells_(cells) {}

    bool isAlive() const override { return alive; }
    int queuePosition() const override { return alive ? 1 : 0; }
    QString cell(engine::Column column) const override;
    void setCell(engine::Column column, const QString& text) override;
    void setIcon(int icon) override { icon_ = icon; }

    bool alive = true;

private:
    int icon_;
    QStringList cells_;
};

class BenchFrontEnd : public engine::FrontEnd {
public:
    // Installs itself as the engine's front end while it lives; onCompleted runs when a row
    // moves to the completed list.
    explicit BenchFrontEnd(std::function<void()> onCompleted);
    ~BenchFrontEnd() override;
    BenchFrontEnd(const BenchFrontEnd&) = delete;
    BenchFrontEnd& operator=(const BenchFrontEnd&) = delete;

    int queueRowCount() const override { return int(queue_.size()); }
    engine::RowHandle addQueueRow(int icon, const QStringList& cells) override;
    engine::RowHandle queueRow(int position) override;
    void moveToCompleted(const engine::RowHandle& row) override;
    void setMovieVariable(const QString&, const QString&) override {}
    void skinForm(QWidget*) override {}
    std::vector<engine::SavedLogin> savedLogins() const override { return {}; }

    // The status column of the download's row, queued or completed.
    QString status() const;

private:
    std::function<void()> onCompleted_;
    std::vector<std::shared_ptr<BenchRow>> queue_;
    std::shared_ptr<BenchRow> last_;
};
