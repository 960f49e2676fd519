#pragma once

// Operations of the main window over every download window of the pool or over the selected
// queue rows.

#include <QString>

#include <functional>

class DownloadListView;
class QWidget;

// Each walks the 51 windows in index order and leaves all of them loaded; Pause All and Resume
// All let events run around each window and end the walk early once stopped() is true (the
// program began shutting down in those events). mainWindow is refreshed afterwards.
// Pause All and Stop All act on the downloads that transfer; Resume All resumes the paused ones
// and leaves every other window alone.
void PauseAllDownloads(QWidget* mainWindow, const std::function<bool()>& stopped = {});
void ResumeAllDownloads(QWidget* mainWindow, const std::function<bool()>& stopped = {});
void StopAllDownloads(QWidget* mainWindow);

// The URL cell of a row with any text before "http://" and then before "ftp://" removed; a
// scheme in capitals is kept as it stands.
QString reDownloadUrl(const QString& cell);

// Restarts the selected rows of the queue list in list order, up to the first with no URL. Rows
// whose save path is no file path (refused URLs) and rows whose download runs are left alone.
void ReDownloadSelected(const DownloadListView& queue);
