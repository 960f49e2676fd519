#pragma once

// An open folder listing (opendir, fdopendir), closed when it goes.

#include <dirent.h>

namespace platform {

class OwnedDir {
public:
    explicit OwnedDir(DIR* dir) : dir_(dir) {}
    OwnedDir(const OwnedDir&) = delete;
    OwnedDir& operator=(const OwnedDir&) = delete;
    ~OwnedDir()
    {
        if (dir_)
            closedir(dir_);
    }
    DIR* get() const { return dir_; }

private:
    DIR* dir_;
};

} // namespace platform
