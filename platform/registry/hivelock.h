#pragma once

// Exclusive lock between the writers of one hive, threads and processes alike: flock on a
// lock file beside the hive, so the hive itself can be replaced while the lock is held.

#include <filesystem>

namespace platform {

class HiveLock {
public:
    explicit HiveLock(const std::filesystem::path& hiveFile);
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;
    ~HiveLock();
    bool locked() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace platform
