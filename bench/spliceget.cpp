// The reference a download is measured against: the least a client can do to put a file from an
// HTTP server on the disk. One thread, poll(), and splice(2) socket → pipe → file, one copy per
// byte; with several connections each asks for its own range and writes at its own offset.
//   splice-get http://HOST[:PORT]/PATH SAVEPATH [CONNECTIONS]
// Prints bytes= and wall_s= (from the first connect to the last byte). Exit 0 only when every
// range arrived whole.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The most one splice may move from a socket into the pipe. It is also the capacity asked for the
// pipe, so that one transfer can fit in it.
constexpr long long pipeSize = 1024 * 1024;

// Every error ends the program with status 1, so no caller checks for a failure return.
[[noreturn]] void fail(const std::string& problem)
{
    std::fprintf(stderr, "splice-get: %s\n", problem.c_str());
    std::exit(1);
}

struct Address {
    std::string host;
    std::string port = "80";
    std::string path;
};

Address parseUrl(const std::string& url)
{
    const std::string scheme = "http://";
    if (url.compare(0, scheme.size(), scheme) != 0)
        fail("only http:// addresses");
    const std::string rest = url.substr(scheme.size());
    const std::size_t slash = rest.find('/');
    const std::string authority = rest.substr(0, slash);
    Address address;
    address.path = slash == std::string::npos ? "/" : rest.substr(slash);
    const std::size_t colon = authority.rfind(':');
    address.host = authority.substr(0, colon);
    if (colon != std::string::npos)
        address.port = authority.substr(colon + 1);
    return address;
}

// Connects to the first address getaddrinfo returns. The socket starts out blocking; main makes it
// non-blocking only after its header is read.
int connectTo(const Address& address)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &found) != 0 || !found)
        fail("cannot resolve " + address.host);
    const int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
    if (fd < 0 || ::connect(fd, found->ai_addr, found->ai_addrlen) != 0)
        fail("cannot connect: " + std::string(std::strerror(errno)));
    ::freeaddrinfo(found);
    return fd;
}

// Loops because send may take only part of the text. MSG_NOSIGNAL makes a closed peer an error
// return instead of a SIGPIPE.
void sendAll(int fd, const std::string& text)
{
    std::size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            fail("cannot send the request");
        sent += std::size_t(n);
    }
}

// An HTTP Range includes both ends, so callers pass the last byte itself, not one past it.
// Connection: close lets the server end the stream after the body.
std::string request(const Address& address, const char* method, std::optional<std::pair<long long, long long>> range)
{
    std::string text = std::string(method) + " " + address.path + " HTTP/1.1\r\nHost: " + address.host + "\r\n";
    if (range)
        text += "Range: bytes=" + std::to_string(range->first) + "-" + std::to_string(range->second) + "\r\n";
    return text + "Connection: close\r\n\r\n";
}

struct Reply {
    int status = 0;
    // -1 means the header had no Content-Length field.
    long long contentLength = -1;
    std::string body;   // bytes that came with the header
};

// Reads up to the end of the header; what follows it is kept as the start of the body.
Reply readHeader(int fd)
{
    std::string bytes;
    char chunk[16384];
    std::size_t end;
    // Receives until the blank line that ends the header; more than 64 KiB without one ends the
    // program.
    while ((end = bytes.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0 || bytes.size() > 65536)
            fail("no reply header");
        bytes.append(chunk, std::size_t(n));
    }
    Reply reply;
    const std::string header = bytes.substr(0, end);
    reply.body = bytes.substr(end + 4);
    // %*d.%*d skips the version numbers, so "HTTP/1.1 206 Partial Content" gives status 206.
    if (std::sscanf(header.c_str(), "HTTP/%*d.%*d %d", &reply.status) != 1)
        fail("unreadable status line");
    std::string lower = header;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // The search runs in a lowercased copy and includes the preceding CRLF, so only a field name
    // at the start of a line matches. 17 is the length of that search text. atoll then reads the
    // number after it from the original header, skipping leading spaces.
    const std::size_t length = lower.find("\r\ncontent-length:");
    if (length != std::string::npos)
        reply.contentLength = std::atoll(header.c_str() + length + 17);
    return reply;
}

// Only used with several connections: the size is needed up front to split the file into ranges.
long long remoteSize(const Address& address)
{
    const int fd = connectTo(address);
    sendAll(fd, request(address, "HEAD", std::nullopt));
    const Reply reply = readHeader(fd);
    ::close(fd);
    if (reply.status != 200 || reply.contentLength < 0)
        fail("HEAD: status " + std::to_string(reply.status));
    return reply.contentLength;
}

struct Range {
    int socket = -1;
    long long offset = 0;   // next byte to write
    long long end = 0;      // one past the last byte
    bool done() const { return offset >= end; }
};

// pwrite at an explicit offset, so ranges never move a shared file position.
void writeAllAt(int file, const std::string& bytes, long long offset)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::pwrite(file, bytes.data() + written, bytes.size() - written, off_t(offset + written));
        if (n <= 0)
            fail("cannot write: " + std::string(std::strerror(errno)));
        written += std::size_t(n);
    }
}

// Moves what the socket holds into the file until it is empty or the range is whole.
void drain(Range& range, int pipeRead, int pipeWrite, int file)
{
    while (!range.done()) {
        // Never asks for more than the range still lacks, so no bytes past its end are taken from
        // the socket, and never more than the pipe was sized for.
        const auto want = std::size_t(std::min(range.end - range.offset, pipeSize));
        const ssize_t taken = ::splice(range.socket, nullptr, pipeWrite, nullptr, want, SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
        // The socket is non-blocking by now, so an empty socket returns here and control goes back
        // to poll.
        if (taken < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (taken < 0 && errno == EINTR)
            continue;
        // Zero means the server closed the connection before the range was complete.
        if (taken <= 0)
            fail("the connection ended before its range");
        // The pipe is emptied completely before the next socket read. That way the one pipe shared
        // by every range never holds bytes of two ranges. splice advances the copy at, and offset
        // is advanced by the bytes written.
        for (ssize_t left = taken; left > 0;) {
            loff_t at = range.offset;
            const ssize_t put = ::splice(pipeRead, nullptr, file, &at, std::size_t(left), SPLICE_F_MOVE);
            if (put <= 0)
                fail("cannot write: " + std::string(std::strerror(errno)));
            range.offset += put;
            left -= put;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4)
        fail("usage: splice-get URL SAVEPATH [CONNECTIONS]");
    const Address address = parseUrl(argv[1]);
    // atoi gives 0 for text that is not a number, which the check below rejects.
    const int connections = argc == 4 ? std::atoi(argv[3]) : 1;
    if (connections < 1 || connections > 16)
        fail("CONNECTIONS takes 1 to 16");

    const auto started = std::chrono::steady_clock::now();
    // With one connection there is no HEAD request; the size comes from the Content-Length of the
    // GET reply.
    const long long size = connections > 1 ? remoteSize(address) : -1;
    const int file = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0)
        fail("cannot open " + std::string(argv[2]));
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        fail("no pipe");
    ::fcntl(fds[1], F_SETPIPE_SZ, int(pipeSize));

    std::vector<Range> ranges(static_cast<std::size_t>(connections));
    for (int i = 0; i < connections; ++i) {
        Range& range = ranges[std::size_t(i)];
        range.socket = connectTo(address);
        if (connections > 1) {
            // Each range gets size/connections bytes, and the last also takes the remainder. For
            // example, 10 bytes over 3 connections give [0,3), [3,6) and [6,10).
            range.offset = size / connections * i;
            range.end = i + 1 < connections ? size / connections * (i + 1) : size;
            sendAll(range.socket, request(address, "GET", std::pair {range.offset, range.end - 1}));
        } else {
            sendAll(range.socket, request(address, "GET", std::nullopt));
        }
    }
    // Headers are read in order while the sockets still block. Body bytes that arrived with a
    // header are written at once and counted into that range. Only then is the socket made
    // non-blocking for drain.
    for (Range& range : ranges) {
        const Reply reply = readHeader(range.socket);
        // A ranged request must get 206 Partial Content, and a whole-file request 200.
        if (reply.status != (connections > 1 ? 206 : 200))
            fail("GET: status " + std::to_string(reply.status));
        if (connections == 1) {
            if (reply.contentLength < 0)
                fail("no Content-Length");
            range.end = reply.contentLength;
        }
        writeAllAt(file, reply.body, range.offset);
        range.offset += (long long)reply.body.size();
        ::fcntl(range.socket, F_SETFL, ::fcntl(range.socket, F_GETFL) | O_NONBLOCK);
    }

    std::vector<pollfd> waiting;
    for (;;) {
        waiting.clear();
        for (const Range& range : ranges)
            if (!range.done())
                waiting.push_back({range.socket, POLLIN, 0});
        // No range is left incomplete, so the download is done.
        if (waiting.empty())
            break;
        // Both a poll error and a full minute with no ready socket end the program.
        if (::poll(waiting.data(), waiting.size(), 60000) <= 0)
            fail("no data for a minute");
        for (const pollfd& ready : waiting) {
            if (!ready.revents)
                continue;
            // Finds which range the ready descriptor belongs to.
            for (Range& range : ranges)
                if (range.socket == ready.fd)
                    drain(range, fds[0], fds[1], file);
        }
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    for (Range& range : ranges)
        ::close(range.socket);
    // The reported byte count is the file's final size.
    const long long bytes = ::lseek(file, 0, SEEK_END);
    ::close(file);
    std::printf("bytes=%lld wall_s=%.3f\n", bytes, wall);
    return 0;
}
