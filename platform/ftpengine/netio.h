#pragma once

// Blocking-style TCP for the protocol core's worker thread: non-blocking sockets waited on
// with poll, together with an abort pipe that any thread can raise. POSIX only.

#include "platform/ftpengine/ipaddress.h"
#include "platform/textfile/filedescriptor.h"

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ftpengine {

// Raised from any thread; wakes every wait of the worker at once.
class AbortSignal {
public:
    AbortSignal();
    AbortSignal(const AbortSignal&) = delete;
    AbortSignal& operator=(const AbortSignal&) = delete;

    void raise();
    void clear();
    bool raised() const { return raised_.load(); }
    int fd() const { return read_.get(); }

private:
    FileDescriptor read_ {-1};
    FileDescriptor write_ {-1};
    std::atomic<bool> raised_ {false};
};

// What a wait watches besides its socket: the abort signal (null: the wait cannot be aborted)
// and how long it may last.
struct WaitLimits {
    const AbortSignal* abort = nullptr;
    int timeoutMs = 60000;
};

// Name look-up: numeric addresses as they are, names through the resolver.
std::vector<SocketAddress> resolveHost(const std::string& host, std::uint16_t port);

class TcpSocket {
public:
    TcpSocket() = default;
    explicit TcpSocket(int fd) : fd_(fd) {}

    static TcpSocket connectTo(const SocketAddress& address, const WaitLimits& limits);
    // A listener on the address (port 0: any free port).
    static TcpSocket listenOn(SocketAddress address);

    bool valid() const { return fd_.valid(); }
    int fd() const { return fd_.get(); }
    void close() { fd_.close(); }
    SocketAddress localAddress() const;
    SocketAddress peerAddress() const;

    // A listener's next connection whose peer is expectedPeer's host; others are closed.
    // When watchFd becomes readable first, returns an invalid socket (the server spoke instead).
    TcpSocket acceptFrom(const SocketAddress& expectedPeer, const WaitLimits& limits, int watchFd = -1);

    void sendAll(std::string_view bytes, const WaitLimits& limits);
    // Bytes read into buffer; 0 at the end of the stream.
    std::size_t receive(char* buffer, std::size_t size, const WaitLimits& limits);
    // The same without waiting: nullopt when nothing waits.
    std::optional<std::size_t> receiveNow(char* buffer, std::size_t size);
    // Exactly size bytes, or an error.
    std::string receiveExactly(std::size_t size, const WaitLimits& limits);
    // Bytes already waiting, without waiting for more; false at the end of the stream.
    bool receiveAvailable(std::string& into);
    void shutdownWrite();
    // Short lines go out at once (the control connection); bulk data is better left to Nagle.
    void setNoDelay();

private:
    FileDescriptor fd_ {-1};
};

// Waits until fd has one of events; throws FtpError on abort, time-out or a poll failure.
// Returns the events that occurred.
short waitFor(int fd, short events, const WaitLimits& limits, const char* whatTimedOut);
// Waits until first or second (-1: none) is readable; returns 0 for first, 1 for second.
int waitForReadable(int first, int second, const WaitLimits& limits, const char* whatTimedOut);
// Waits until fd is readable (true) or the time limit passed (false); throws on abort.
bool readableWithin(int fd, const WaitLimits& limits);

} // namespace platform::ftpengine
