#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QWidget;

namespace engine {

// The cells of a row of either download list, by the list column that shows them; the row's own
// column 0 holds only its icon.
enum class Column { SavePath = 1, Percent, Size, Received, Status, Url, Date };
inline constexpr int ColumnCount = int(Column::Date) + 1;

// A row of the queue or completed list, held by handle. The front end owns the row; when
// the row is removed from its list the handle stays valid and writes to it do nothing.
class DownloadRow {
public:
    virtual ~DownloadRow() = default;
    virtual bool isAlive() const = 0;
    // 1-based position in the queue list; 0 when the row is no longer in it.
    virtual int queuePosition() const = 0;
    virtual QString cell(Column column) const = 0;
    virtual void setCell(Column column, const QString& text) = 0;
    virtual void setIcon(int icon) = 0;
};
using RowHandle = std::shared_ptr<DownloadRow>;

struct SavedLogin {
    QString server;
    QString user;
    QString password;
};

// What the engine needs of the download manager's front end. The manager implements it;
// the engine's tests use a fake.
class FrontEnd {
public:
    virtual ~FrontEnd() = default;
    virtual int queueRowCount() const = 0;
    // Appends a queue row with the small icon and the cells from Column::SavePath on, in order.
    virtual RowHandle addQueueRow(int icon, const QStringList& cells) = 0;
    // The queue row at a 1-based position, or nullptr.
    virtual RowHandle queueRow(int position) = 0;
    // Moves the row from the queue list to the completed list.
    virtual void moveToCompleted(const RowHandle& row) = 0;
    // Sets a variable of the main window's interface movie ("_root.Connected").
    virtual void setMovieVariable(const QString& name, const QString& value) = 0;
    // Skins a secondary window's controls the way the main window does (SkinForm).
    virtual void skinForm(QWidget* window) = 0;
    virtual std::vector<SavedLogin> savedLogins() const = 0;
};

// The front end in use; set once by the program (or a test) before any download starts.
FrontEnd& frontEnd();
void setFrontEnd(FrontEnd* frontEnd);

} // namespace engine
