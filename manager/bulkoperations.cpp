/*
 * Runs main-window commands across the pool of download windows and across the selected rows of
 * the queue. walkWindows loads each window in index order and applies an action to it, optionally
 * running events around each one and checking stopped() so the walk can end early.
 * ReDownloadSelected first gathers everything it needs from the selected rows and only then
 * restarts the downloads.
 */
#include "manager/bulkoperations.h"

#include "engine/downloadforms.h"
#include "engine/frmdownload.h"
#include "manager/downloadlistview.h"
#include "shared/utilities.h"

#include <QCoreApplication>
#include <QDir>

#include <functional>
#include <vector>

namespace {

// Each pass of yieldToEvents calls processEvents this many times, before and after each window.
constexpr int yieldsAroundWindow = 14;

void yieldToEvents()
{
    for (int i = 0; i < yieldsAroundWindow; ++i)
        QCoreApplication::processEvents();
}

void walkWindows(bool yielding, const std::function<bool()>& stopped, const std::function<void(frmDownload&)>& action)
{
    for (int i = 0; i < DownloadFormCount; ++i) {
        if (yielding)
            yieldToEvents();
        // A shutdown run in the yield has unloaded the windows: none is loaded or resumed again.
        if (stopped && stopped())
            return;
        // Every window reached is loaded, even when the action leaves it alone.
        frmDownload& window = DownloadForms(i);
        window.Load();
        action(window);
        if (yielding)
            yieldToEvents();
    }
}

QString fromScheme(const QString& url, QLatin1StringView scheme)
{
    if (!url.toLower().contains(scheme))
        return url;
    const qsizetype at = url.indexOf(scheme);
    return at < 0 ? url : url.mid(at);
}

// One row to restart, taken before any restart runs; position holds the row index plus one.
struct Restart {
    QString url;
    QString savePath;
    int position;
    engine::RowHandle row;
};

} // namespace

void PauseAllDownloads(QWidget* mainWindow, const std::function<bool()>& stopped)
{
    walkWindows(true, stopped, [](frmDownload& window) {
        if (window.phase() == engine::DownloadPhase::Transferring)
            window.Pause();
    });
    RefreshAll(mainWindow);
}

void ResumeAllDownloads(QWidget* mainWindow, const std::function<bool()>& stopped)
{
    walkWindows(true, stopped, [](frmDownload& window) { window.Resume(); });
    RefreshAll(mainWindow);
}

void StopAllDownloads(QWidget* mainWindow)
{
    // Stop All runs no events and takes no stop test, so every window is walked without a break.
    walkWindows(false, {}, [](frmDownload& window) {
        if (window.phase() == engine::DownloadPhase::Transferring)
            window.StopMe();
    });
    RefreshAll(mainWindow);
}

QString reDownloadUrl(const QString& cell)
{
    return fromScheme(fromScheme(cell, QLatin1StringView("http://")), QLatin1StringView("ftp://"));
}

void ReDownloadSelected(const DownloadListView& queue)
{
    const DownloadList& rows = queue.rows();
    // An empty list returns before the selection is read.
    if (rows.count() == 0)
        return;
    // Everything is taken before the first restart: its file-exists question lets rows change.
    std::vector<Restart> restarts;
    for (int index : queue.selectedRows()) {
        const DownloadListRowHandle row = rows.row(index);
        if (!row)
            continue;
        const QString url = reDownloadUrl(row->cell(engine::Column::Url));
        // A selected row with no URL ends the collection, so rows after it are not restarted,
        // while rows already collected still are.
        if (url.isEmpty())
            break;
        const QString savePath = row->cell(engine::Column::SavePath);
        // A save path that is not absolute marks a row that holds no file path, so it is skipped,
        // as is a row whose download runs.
        if (!QDir::isAbsolutePath(savePath) || isRowDownloading(row))
            continue;
        restarts.push_back({url, savePath, index + 1, row});
    }
    for (const Restart& restart : restarts)
        RestartDownload(restart.url, restart.savePath, restart.position, restart.row);
}
