#pragma once

// An owned POSIX file descriptor and the write loop that the file stores share.

#include <cstddef>
#include <string_view>
#include <utility>

namespace platform {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other) {
            close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~FileDescriptor() { close(); }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Gives up ownership without closing.
    int release() { return std::exchange(fd_, -1); }
    // Reports whether the close succeeded, which matters after writes.
    bool close();

private:
    int fd_;
};

// The programs' files are their user's alone: read and write for the owner, nothing for others.
inline constexpr unsigned ownerOnlyMode = 0600;
// Sets the file's mode to ownerOnlyMode unless it has it already.
bool makeOwnerOnly(int fd);

// Writes all bytes, retrying short writes and interrupted calls.
bool writeAll(int fd, std::string_view bytes);
// Writes all bytes at offset (pwrite); returns how many were written. Fewer means errno says
// why (ENOSPC for a write that took nothing).
std::size_t writeAllAt(int fd, long long offset, std::string_view bytes);

} // namespace platform
