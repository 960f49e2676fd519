#pragma once

// The pool of download windows and the procedures that start, queue, restart and unload downloads.

#include "engine/frontend.h"

#include <QString>
#include <QtGlobal>

class frmDownload;

inline constexpr int DownloadFormCount = 51;

// Window of pool index 0..50, created on first use and kept until the program ends.
frmDownload& DownloadForms(int index);

// Set by the schedule while its run starts the queue: existing files then get the schedule's
// choice (1 overwrite, 2 resume, 3 do not download) instead of the question.
extern bool ScheduleRunning;
extern qint16 ScheduleExistAction;

// The ExistAction a scheduled start takes for the schedule's choice; other values overwrite.
qint32 scheduleExistAction(qint16 choice);

// Starts a download: row < 0 adds a queue row for it, row >= 1 starts the queue row at that
// 1-based position. The window of the row's index is used when it is free, else the lowest free
// one; with every window busy the URL stays queued and the user is told.
void StartNewDownload(const QString& URL, const QString& savePath, int row);

// Adds a queue row for a download that is not started and returns it.
engine::RowHandle AddLaterDownload(const QString& URL, const QString& savePath);

// Starts the queue row item (at 1-based position row) again; a row already under way restarts in
// its own window.
void RestartDownload(const QString& URL, const QString& savePath, int row, const engine::RowHandle& item);

// Unloads every download window, stopping their downloads (shutdown).
void UnloadDownloadWindows();
// Writes the resume state of every running download as it stands, touching no window and running
// no events: for an end that cannot stop them in order.
void SaveDownloadResumeStates();

// What the main window reads of the pool.
// The rate of the download in slot index, in bytes per second; 0 for a slot never used.
double TransferRate(int index);
// Whether a download window holds the download of row (reserved, under way or paused).
bool isRowDownloading(const engine::RowHandle& row);
// The URLs of the downloads that windows hold now (reserved, under way or paused): what runs
// against a server's limit.
QStringList runningDownloadUrls();
// The status a queue row shows once its download is stopped.
QString StoppedRowStatus();
