#include "platform/winbus/socketio.h"

#include "platform/winbus/busfolder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::winbus {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until deadline for poll; -1 (wait) without one.
int remaining(std::optional<Clock::time_point> deadline)
{
    if (!deadline)
        return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

std::optional<Clock::time_point> deadlineAfter(std::chrono::milliseconds timeout)
{
    if (timeout.count() < 0)
        return std::nullopt;
    return Clock::now() + timeout;
}

// True when fd became ready for events before the deadline.
bool waitFor(int fd, short events, std::optional<Clock::time_point> deadline)
{
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = poll(&entry, 1, remaining(deadline));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

// Connects the blocking socket fd; 0 or the reason it failed. When the program's listen queue is
// full, a non-blocking connect of a Unix socket fails at once with EAGAIN and leaves the socket
// unconnected (unlike TCP's EINPROGRESS, there is nothing to wait for). A blocking connect with a
// send time-out waits for room instead and is woken as the program accepts; it is tried again
// until the deadline.
int connectBefore(int fd, const sockaddr_un& address, Clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return ETIMEDOUT;
        // Never 0, which would wait for ever.
        const auto wait = std::max(left, std::chrono::microseconds(1000));
        const timeval limit{time_t(wait.count() / 1000000), suseconds_t(wait.count() % 1000000)};
        if (setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0)
            return errno;
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            return 0;
        const int error = errno;
        // Connected by the attempt an interruption cut short.
        if (error == EISCONN)
            return 0;
        if (error != EAGAIN && error != EINTR)
            return error;
    }
}

} // namespace

std::optional<unsigned> peerUid(int fd)
{
    ucred credentials {};
    socklen_t size = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return std::nullopt;
    return unsigned(credentials.uid);
}

bool peerIsThisUser(int fd)
{
    const auto uid = peerUid(fd);
    return uid && *uid == geteuid();
}

ConnectResult connectEndpoint(const std::filesystem::path& endpoint, std::chrono::milliseconds timeout,
                              FileDescriptor& socket)
{
    std::error_code missing;
    if (!std::filesystem::exists(std::filesystem::symlink_status(endpoint, missing)))
        return ConnectResult::Failed;
    if (!isOwnSocket(endpoint))
        return ConnectResult::Refused;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const std::string& path = endpoint.native();
    if (path.size() >= sizeof address.sun_path)
        return ConnectResult::Failed;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    // Blocking while it connects, non-blocking for the exchange.
    FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid())
        return ConnectResult::Failed;
    const int error = connectBefore(fd.get(), address, Clock::now() + timeout);
    if (error == ECONNREFUSED) {
        // Nobody listens: the program that made it is gone. Remove only what is still ours.
        if (isOwnSocket(endpoint))
            unlink(endpoint.c_str());
        return ConnectResult::Stale;
    }
    if (error != 0)
        return ConnectResult::Failed;
    if (!peerIsThisUser(fd.get()))
        return ConnectResult::Refused;
    const int flags = fcntl(fd.get(), F_GETFL);
    if (flags < 0 || fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK) != 0)
        return ConnectResult::Failed;
    socket = std::move(fd);
    return ConnectResult::Connected;
}

bool sendAll(int fd, std::string_view bytes, std::chrono::milliseconds timeout)
{
    const auto deadline = deadlineAfter(timeout);
    while (!bytes.empty()) {
        const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            bytes.remove_prefix(std::size_t(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno == EAGAIN && waitFor(fd, POLLOUT, deadline))
            continue;
        return false;
    }
    return true;
}

std::optional<std::string> receivePayload(int fd, FrameReader& reader, std::chrono::milliseconds timeout)
{
    const auto deadline = deadlineAfter(timeout);
    for (;;) {
        if (auto payload = reader.next())
            return payload;
        if (reader.broken() || !waitFor(fd, POLLIN, deadline))
            return std::nullopt;
        char buffer[4096];
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got > 0)
            reader.append(std::string_view(buffer, std::size_t(got)));
        else if (got == 0 || (errno != EINTR && errno != EAGAIN))
            return std::nullopt;
    }
}

} // namespace platform::winbus
