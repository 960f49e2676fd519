#pragma once

// Writes a download's resume state off the GUI thread. The state may only name bytes that are on
// the disk, so the target is flushed first; at full speed that flush takes up to a second, which
// the event loop (timers, other downloads) must not wait for.

#include "engine/resumestate.h"

#include <QString>

#include <future>

namespace engine {

class TargetFile;

class ResumeCheckpoint {
public:
    ResumeCheckpoint() = default;
    ResumeCheckpoint(const ResumeCheckpoint&) = delete;
    ResumeCheckpoint& operator=(const ResumeCheckpoint&) = delete;
    ~ResumeCheckpoint() { wait(); }

    // Flushes file and then writes state beside target, in the background; false (nothing
    // started) while the previous write still runs.
    bool saveInBackground(const TargetFile& file, const QString& target, ResumeState state);
    // Returns once no write runs, so the state can be written in order or removed for good.
    void wait();

private:
    std::future<void> running_;
};

} // namespace engine
