/*
 * Names the download phases for logging and groups them: isUnderWay covers Connecting, Probing and
 * Transferring, canStop adds Asking and Paused, and holdsWindow adds Reserved to those.
 */
#include "engine/downloadphase.h"

namespace engine {

// Silent unless asked for: QT_LOGGING_RULES="quenmar.download.phase.info=true".
Q_LOGGING_CATEGORY(downloadPhaseLog, "quenmar.download.phase", QtWarningMsg)

const char* phaseName(DownloadPhase phase)
{
    switch (phase) {
    case DownloadPhase::Closed:
        return "closed";
    case DownloadPhase::Idle:
        return "idle";
    case DownloadPhase::Reserved:
        return "reserved";
    case DownloadPhase::Connecting:
        return "connecting";
    case DownloadPhase::Probing:
        return "probing";
    case DownloadPhase::Asking:
        return "asking";
    case DownloadPhase::Transferring:
        return "transferring";
    case DownloadPhase::Paused:
        return "paused";
    case DownloadPhase::Stopped:
        return "stopped";
    case DownloadPhase::Completed:
        return "completed";
    case DownloadPhase::Failed:
        return "failed";
    }
    // Reached only for a value that matches no enumerator, such as one cast from an integer.
    return "?";
}

bool holdsWindow(DownloadPhase phase)
{
    // Closed, Idle, Stopped, Completed and Failed are the phases that hold no window.
    return phase == DownloadPhase::Reserved || canStop(phase);
}

bool isUnderWay(DownloadPhase phase)
{
    return phase == DownloadPhase::Connecting || phase == DownloadPhase::Probing
        || phase == DownloadPhase::Transferring;
}

bool canStop(DownloadPhase phase)
{
    return isUnderWay(phase) || phase == DownloadPhase::Asking || phase == DownloadPhase::Paused;
}

} // namespace engine
