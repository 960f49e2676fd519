#pragma once

// Where a download stands. A download window changes it only through its one setter, which
// also writes the captions and enables the buttons; nothing learns the phase from a caption.

#include <QLoggingCategory>

namespace engine {

enum class DownloadPhase {
    Closed,         // the window is not loaded
    Idle,           // loaded, carrying no download
    Reserved,       // taken by a starter; the file-exists question may be open
    Connecting,     // connecting to the server or the proxy, also for a retry or a resume
    Probing,        // the HTTP probe is out, or the FTP login runs
    Asking,         // the size is known; waits for the user's answer to "Use segmented?"
    Transferring,   // the file is being written
    Paused,
    Stopped,
    Completed,
    Failed,
};

const char* phaseName(DownloadPhase phase);

// The download keeps its window: the pool hands the window to no other download.
bool holdsWindow(DownloadPhase phase);
// Connections are up or being set up: pause and stop act on it.
bool isUnderWay(DownloadPhase phase);
// Stop and closing the window end it: under way, waiting for an answer, or paused.
bool canStop(DownloadPhase phase);

Q_DECLARE_LOGGING_CATEGORY(downloadPhaseLog)

} // namespace engine
