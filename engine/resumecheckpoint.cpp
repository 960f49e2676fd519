/*
 * Runs at most one flush-and-save at a time on a std::async thread and keeps its future. That
 * future lets the next call see whether the previous job has finished, and lets wait() join it.
 */
#include "engine/resumecheckpoint.h"

#include "engine/targetfile.h"

#include <chrono>
#include <unistd.h>

namespace engine {

bool ResumeCheckpoint::saveInBackground(const TargetFile& file, const QString& target, ResumeState state)
{
    // wait_for with zero time only polls, so the GUI thread never blocks on a running flush here.
    if (running_.valid() && running_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return false;
    // The future is already ready here, so get() returns at once and clears it.
    wait();
    // Its own descriptor: the download may close the file while the flush runs.
    platform::FileDescriptor flushed = file.duplicate();
    if (!flushed.valid())
        return false;
    running_ = std::async(std::launch::async, [flushed = std::move(flushed), target, state = std::move(state)] {
        // The state is written only after a successful flush, so a failed flush leaves the
        // previous state file in place.
        if (::fdatasync(flushed.get()) == 0)
            saveResumeState(target, state);
    });
    return true;
}

void ResumeCheckpoint::wait()
{
    if (running_.valid())
        running_.get();
}

} // namespace engine
