#pragma once

// Moves the bytes a connected socket has waiting straight into a file at an offset: socket →
// pipe → file with splice(2), one copy per byte, or read + pwrite where splice is refused (a file
// system or socket without it). A drain stops when the socket is empty, at a given end, or when
// its budget is used, so that one busy connection never holds the event loop.

#include "platform/textfile/filedescriptor.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace platform::net {

// Large enough that a busy connection's receive queue is emptied rather than trimmed: a queue
// kept full keeps the peer waiting on a closed window and costs the kernel more per byte.
struct DrainBudget {
    std::int64_t bytes = 8 * 1024 * 1024;
    std::chrono::microseconds time{8000};
};

struct DrainResult {
    enum class Stop {
        Empty,          // nothing more waits in the socket
        Budget,         // the budget is used; more may wait
        End,            // the end was reached; later bytes stay in the socket
        PeerClosed,     // the peer closed: a read of 0
        SocketError,    // reading the socket failed; error holds errno
        FileError,      // writing the file failed; error holds errno
    };
    std::int64_t moved = 0;   // bytes written to the file, from the offset on
    Stop stop = Stop::Empty;
    int error = 0;
};

class SocketFileDrain {
public:
    enum class Method { Splice, Copy };

    // Copy skips splice from the start; Splice turns into Copy by itself at the first refusal.
    explicit SocketFileDrain(Method method = Method::Splice);

    // Moves what the non-blocking socket has waiting into file at offset, never writing at or
    // past end.
    DrainResult drain(int socket, int file, std::int64_t offset, std::int64_t end, DrainBudget budget = {});

    Method method() const { return method_; }

private:
    bool openPipe();
    bool spliceInto(DrainResult& result, int socket, int file, std::int64_t offset, std::int64_t want);
    std::int64_t emptyPipeInto(int file, std::int64_t offset, std::int64_t count, int* error);
    void discardPipe(std::int64_t count);
    bool copyInto(DrainResult& result, int socket, int file, std::int64_t offset, std::int64_t want);
    char* buffer();

    Method method_;
    FileDescriptor pipeRead_{-1};
    FileDescriptor pipeWrite_{-1};
    std::int64_t pipeSize_ = 0;
    std::vector<char> buffer_;
};

} // namespace platform::net
