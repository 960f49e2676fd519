/*
 * Implements the socket layer that the FTP core waits on. Every socket is non-blocking, and each
 * blocking-style call loops over a system call and waits in pollFirst when the call would block.
 * pollFirst also watches the AbortSignal's pipe, so a raise from another thread wakes any wait and
 * turns it into abortedError. Errors come out as FtpError, with a code naming the phase: connect,
 * data connection, lost connection or timeout.
 */
#include "platform/ftpengine/netio.h"
#include "platform/ftpengine/ftperror.h"
#include "platform/ftpengine/ftptypes.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::ftpengine {

namespace {

using Clock = std::chrono::steady_clock;

std::string systemError(int error)
{
    return std::strerror(error);
}

// The socket is non-blocking from creation, so connect returns at once with EINPROGRESS and the
// wait goes through poll.
int newSocket(const SocketAddress& address)
{
    const int fd = ::socket(address.isV4() ? AF_INET : AF_INET6, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw FtpError(connectError, "Cannot create a socket: " + systemError(errno));
    return fd;
}

// After a non-blocking connect made the socket writable, this gives 0 on success, or else the
// error number the connect failed with.
int pendingError(int fd)
{
    int error = 0;
    socklen_t length = sizeof error;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
    return error;
}

} // namespace

AbortSignal::AbortSignal()
{
    int ends[2];
    // Both ends of the pipe are non-blocking. raise then never stalls on a full pipe, and the
    // drain loop in clear ends with EAGAIN instead of blocking.
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0)
        throw std::runtime_error("cannot create the abort pipe");
    read_ = FileDescriptor(ends[0]);
    write_ = FileDescriptor(ends[1]);
}

void AbortSignal::raise()
{
    // The flag is set before the byte is written, so a wait woken by the byte already sees
    // raised() as true.
    raised_.store(true);
    const char byte = 1;
    // A full pipe already wakes every wait; nothing more to do then.
    [[maybe_unused]] const ssize_t written = ::write(write_.get(), &byte, 1);
}

void AbortSignal::clear()
{
    raised_.store(false);
    char buffer[64];
    // Empties the pipe so that later polls do not wake at once. read returns -1 when nothing is
    // left.
    while (::read(read_.get(), buffer, sizeof buffer) > 0) {
    }
}

namespace {

// Polls fds (the abort pipe added) until one of them has its events; the index of the first.
// At the time limit it throws whatTimedOut, or returns -1 when that is null.
int pollFirst(pollfd* watched, int count, const WaitLimits& limits, const char* whatTimedOut)
{
    // One deadline covers the whole wait, so retries after EINTR shorten the remaining time
    // instead of restarting it.
    const auto deadline = Clock::now() + std::chrono::milliseconds(limits.timeoutMs);
    // The slot after the caller's fds holds the abort pipe, so callers' arrays need count + 1
    // entries. poll ignores a -1 fd, so a wait without an abort signal still works.
    watched[count] = {limits.abort ? limits.abort->fd() : -1, POLLIN, 0};
    for (;;) {
        if (limits.abort && limits.abort->raised())
            throw FtpError(abortedError, "The operation was aborted.");
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            if (!whatTimedOut)
                return -1;
            throw FtpError(timeoutError, whatTimedOut);
        }
        // The cap keeps the milliseconds within int. For example, with 2500 ms left, poll waits at
        // most 2500 ms, and the next loop finds left <= 0.
        const int ready = ::poll(watched, nfds_t(count + 1), int(std::min<long long>(left, 1 << 30)));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            throw FtpError(connectionLostError, "poll failed: " + systemError(errno));
        }
        // Checked again after poll, so a raise that woke poll is reported as an abort.
        if (limits.abort && limits.abort->raised())
            throw FtpError(abortedError, "The operation was aborted.");
        // Any revents counts, including POLLERR and POLLHUP. A failed socket therefore also ends
        // the wait, and the caller's next call reports the error.
        for (int i = 0; i < count; ++i)
            if (watched[i].revents != 0)
                return i;
    }
}

} // namespace

short waitFor(int fd, short events, const WaitLimits& limits, const char* whatTimedOut)
{
    pollfd watched[2] = {{fd, events, 0}, {}};
    // The returned revents may be POLLERR or POLLHUP rather than the events that were asked for.
    pollFirst(watched, 1, limits, whatTimedOut);
    return watched[0].revents;
}

int waitForReadable(int first, int second, const WaitLimits& limits, const char* whatTimedOut)
{
    pollfd watched[3] = {{first, POLLIN, 0}, {second, POLLIN, 0}, {}};
    return pollFirst(watched, 2, limits, whatTimedOut);
}

bool readableWithin(int fd, const WaitLimits& limits)
{
    pollfd watched[2] = {{fd, POLLIN, 0}, {}};
    // pollFirst returns -1 when the limit passed; the null text stops it from throwing.
    return pollFirst(watched, 1, limits, nullptr) == 0;
}

std::vector<SocketAddress> resolveHost(const std::string& host, std::uint16_t port)
{
    // Numeric text skips the resolver and yields exactly one address.
    if (auto numeric = SocketAddress::fromText(host, port))
        return {*numeric};
    addrinfo hints {};
    hints.ai_socktype = SOCK_STREAM;
    // AF_UNSPEC brings back both IPv4 and IPv6 results, in the order the resolver gives them.
    hints.ai_family = AF_UNSPEC;
    addrinfo* found = nullptr;
    const int status = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (status != 0)
        throw FtpError(connectError, "Cannot find the host " + host + ": " + ::gai_strerror(status));
    std::vector<SocketAddress> addresses;
    for (addrinfo* at = found; at; at = at->ai_next) {
        SocketAddress address = SocketAddress::fromSockaddr(at->ai_addr);
        // Entries of other families come back as family none and are dropped.
        if (address.family == SocketAddress::none)
            continue;
        // getaddrinfo was given no service, so the port is set on each result here.
        address.port = port;
        addresses.push_back(address);
    }
    ::freeaddrinfo(found);
    if (addresses.empty())
        throw FtpError(connectError, "The host " + host + " has no address.");
    return addresses;
}

TcpSocket TcpSocket::connectTo(const SocketAddress& address, const WaitLimits& limits)
{
    TcpSocket socket(newSocket(address));
    sockaddr_storage storage {};
    const socklen_t length = address.toSockaddr(storage);
    if (::connect(socket.fd(), reinterpret_cast<sockaddr*>(&storage), length) != 0) {
        if (errno != EINPROGRESS)
            throw FtpError(connectError, "Cannot connect to " + address.text() + ": " + systemError(errno));
        const std::string timedOut = "No connection to " + address.text() + " within the time-out.";
        // Writable means the handshake ended, successfully or not. SO_ERROR then tells which.
        waitFor(socket.fd(), POLLOUT, limits, timedOut.c_str());
        if (const int error = pendingError(socket.fd()))
            throw FtpError(connectError, "Cannot connect to " + address.text() + ": " + systemError(error));
    }
    return socket;
}

void TcpSocket::setNoDelay()
{
    const int on = 1;
    ::setsockopt(fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

TcpSocket TcpSocket::listenOn(SocketAddress address)
{
    TcpSocket socket(newSocket(address));
    sockaddr_storage storage {};
    const socklen_t length = address.toSockaddr(storage);
    // A backlog of 4 suffices, since the listener only waits for the server's data connection.
    if (::bind(socket.fd(), reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(socket.fd(), 4) != 0)
        throw FtpError(dataConnectionError, "Cannot listen on " + address.hostText() + ": " + systemError(errno));
    return socket;
}

namespace {

SocketAddress socketName(int fd, int (*query)(int, sockaddr*, socklen_t*))
{
    sockaddr_storage storage {};
    socklen_t length = sizeof storage;
    // A failed query yields family none instead of an exception.
    if (query(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0)
        return {};
    return SocketAddress::fromSockaddr(reinterpret_cast<sockaddr*>(&storage));
}

} // namespace

SocketAddress TcpSocket::localAddress() const
{
    return socketName(fd(), ::getsockname);
}

SocketAddress TcpSocket::peerAddress() const
{
    return socketName(fd(), ::getpeername);
}

TcpSocket TcpSocket::acceptFrom(const SocketAddress& expectedPeer, const WaitLimits& limits, int watchFd)
{
    // One deadline covers all accept attempts, so connections from other hosts cannot extend the
    // wait.
    const auto deadline = Clock::now() + std::chrono::milliseconds(limits.timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // Clamped at 0, so an expired deadline makes pollFirst throw the time-out at its first
        // check.
        const WaitLimits rest {limits.abort, int(std::max<long long>(left, 0))};
        if (waitForReadable(fd(), watchFd, rest, "The server did not open the data connection within the time-out.") == 1)
            return TcpSocket();
        // When accept4 fails or the peer is another host, the socket is closed as it leaves scope,
        // and the loop waits again.
        TcpSocket accepted(::accept4(fd(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        // Someone else racing the server to our port gets closed: not our data.
        if (accepted.valid() && accepted.peerAddress().sameHost(expectedPeer))
            return accepted;
    }
}

void TcpSocket::sendAll(std::string_view bytes, const WaitLimits& limits)
{
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns sending to a closed peer into an error return instead of a SIGPIPE
        // signal.
        const ssize_t sent = ::send(fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            bytes.remove_prefix(std::size_t(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Each wait gets the full time-out again, so the limit bounds a stall, not the whole
            // send.
            waitFor(fd(), POLLOUT, limits, "The connection accepted no data within the time-out.");
            continue;
        }
        throw FtpError(connectionLostError, "The connection was lost: " + systemError(errno));
    }
}

std::size_t TcpSocket::receive(char* buffer, std::size_t size, const WaitLimits& limits)
{
    for (;;) {
        if (const std::optional<std::size_t> got = receiveNow(buffer, size))
            return *got;
        // Here too, each wait gets the full time-out.
        waitFor(fd(), POLLIN, limits, "No data arrived within the time-out.");
    }
}

std::optional<std::size_t> TcpSocket::receiveNow(char* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t got = ::recv(fd(), buffer, size, 0);
        if (got >= 0)
            return std::size_t(got);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return std::nullopt;
        throw FtpError(connectionLostError, "The connection was lost: " + systemError(errno));
    }
}

std::string TcpSocket::receiveExactly(std::size_t size, const WaitLimits& limits)
{
    std::string bytes(size, '\0');
    std::size_t have = 0;
    while (have < size) {
        const std::size_t got = receive(bytes.data() + have, size - have, limits);
        // A stream closed before size bytes arrived is an error. An example is a proxy that hangs
        // up after 3 of 5 reply bytes.
        if (got == 0)
            throw FtpError(connectionLostError, "The connection was closed.");
        have += got;
    }
    return bytes;
}

bool TcpSocket::receiveAvailable(std::string& into)
{
    char buffer[4096];
    for (;;) {
        // Reads until the socket would block, so one call collects everything already queued.
        const ssize_t got = ::recv(fd(), buffer, sizeof buffer, 0);
        if (got > 0) {
            into.append(buffer, std::size_t(got));
            continue;
        }
        if (got == 0)
            return false;
        if (errno == EINTR)
            continue;
        // True means more data may still come. Any other error returns false, just as the end of
        // the stream does.
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

// Sends end of data to the peer, while replies can still be read on the socket.
void TcpSocket::shutdownWrite()
{
    ::shutdown(fd(), SHUT_WR);
}

} // namespace platform::ftpengine
