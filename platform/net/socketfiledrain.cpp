#include "platform/net/socketfiledrain.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

namespace platform::net {

namespace {

constexpr std::int64_t pipeSizeWanted = 1024 * 1024;
constexpr std::int64_t copyBufferSize = 1024 * 1024;

// What splice answers for a descriptor it cannot serve.
bool spliceRefused(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// A failed socket read ends the drain: an empty socket, or the error. Returns false.
bool stopOnReadError(DrainResult& result, int error)
{
    const bool empty = error == EAGAIN || error == EWOULDBLOCK;
    result.stop = empty ? DrainResult::Stop::Empty : DrainResult::Stop::SocketError;
    result.error = empty ? 0 : error;
    return false;
}

} // namespace

SocketFileDrain::SocketFileDrain(Method method)
    : method_(method)
{
}

DrainResult SocketFileDrain::drain(int socket, int file, std::int64_t offset, std::int64_t end, DrainBudget budget)
{
    DrainResult result;
    const auto deadline = std::chrono::steady_clock::now() + budget.time;
    for (;;) {
        const std::int64_t left = end - (offset + result.moved);
        if (left <= 0) {
            result.stop = DrainResult::Stop::End;
            return result;
        }
        if (result.moved >= budget.bytes || std::chrono::steady_clock::now() >= deadline) {
            result.stop = DrainResult::Stop::Budget;
            return result;
        }
        const std::int64_t want = std::min(left, budget.bytes - result.moved);
        // A step that refuses splice has switched to Copy, and the loop goes on with it.
        const bool goOn = method_ == Method::Splice && openPipe()
            ? spliceInto(result, socket, file, offset + result.moved, want)
            : copyInto(result, socket, file, offset + result.moved, want);
        if (!goOn)
            return result;
    }
}

bool SocketFileDrain::openPipe()
{
    if (pipeRead_.valid())
        return true;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        method_ = Method::Copy;
        return false;
    }
    pipeRead_ = FileDescriptor(fds[0]);
    pipeWrite_ = FileDescriptor(fds[1]);
    // A larger pipe moves more per call; the system may cap it, then the default stays.
    ::fcntl(pipeWrite_.get(), F_SETPIPE_SZ, int(pipeSizeWanted));
    const int size = ::fcntl(pipeWrite_.get(), F_GETPIPE_SZ);
    pipeSize_ = size > 0 ? size : 64 * 1024;
    return true;
}

// One round: socket → pipe, then the pipe's bytes → file. The pipe is empty before and after.
bool SocketFileDrain::spliceInto(DrainResult& result, int socket, int file, std::int64_t offset, std::int64_t want)
{
    const ssize_t taken = ::splice(socket, nullptr, pipeWrite_.get(), nullptr, std::size_t(std::min(want, pipeSize_)),
        SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
    if (taken < 0) {
        const int error = errno;
        if (error == EINTR)
            return true;
        if (spliceRefused(error)) {
            method_ = Method::Copy;
            return true;
        }
        return stopOnReadError(result, error);
    }
    if (taken == 0) {
        result.stop = DrainResult::Stop::PeerClosed;
        return false;
    }
    std::int64_t inPipe = taken;
    while (inPipe > 0) {
        loff_t position = offset;
        const ssize_t put = ::splice(pipeRead_.get(), nullptr, file, &position, std::size_t(inPipe), SPLICE_F_MOVE);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0 && spliceRefused(errno)) {
            // The file refuses splice: what the pipe holds goes by read + pwrite, later bytes too.
            method_ = Method::Copy;
            int error = 0;
            const std::int64_t written = emptyPipeInto(file, offset, inPipe, &error);
            result.moved += written;
            if (written == inPipe)
                return true;
            result.stop = DrainResult::Stop::FileError;
            result.error = error;
            return false;
        }
        if (put <= 0) {
            result.stop = DrainResult::Stop::FileError;
            result.error = put < 0 ? errno : ENOSPC;
            discardPipe(inPipe);
            return false;
        }
        offset += put;
        inPipe -= put;
        result.moved += put;
    }
    return true;
}

// Writes count bytes from the pipe at offset; returns how many were written. On a failure the
// rest is read off and dropped, so the pipe starts empty again.
std::int64_t SocketFileDrain::emptyPipeInto(int file, std::int64_t offset, std::int64_t count, int* error)
{
    std::int64_t written = 0;
    while (written < count) {
        const ssize_t got = ::read(pipeRead_.get(), buffer(), std::size_t(std::min(count - written, copyBufferSize)));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            *error = got < 0 ? errno : EIO;
            break;
        }
        const std::size_t put = writeAllAt(file, offset + written, std::string_view(buffer(), std::size_t(got)));
        written += std::int64_t(put);
        if (put < std::size_t(got)) {
            *error = errno;
            discardPipe(count - written - (got - std::int64_t(put)));
            break;
        }
    }
    return written;
}

void SocketFileDrain::discardPipe(std::int64_t count)
{
    while (count > 0) {
        const ssize_t got = ::read(pipeRead_.get(), buffer(), std::size_t(std::min(count, copyBufferSize)));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        count -= got;
    }
}

bool SocketFileDrain::copyInto(DrainResult& result, int socket, int file, std::int64_t offset, std::int64_t want)
{
    const ssize_t got = ::read(socket, buffer(), std::size_t(std::min(want, copyBufferSize)));
    if (got < 0)
        return errno == EINTR || stopOnReadError(result, errno);
    if (got == 0) {
        result.stop = DrainResult::Stop::PeerClosed;
        return false;
    }
    const std::size_t put = writeAllAt(file, offset, std::string_view(buffer(), std::size_t(got)));
    result.moved += std::int64_t(put);
    if (put == std::size_t(got))
        return true;
    result.stop = DrainResult::Stop::FileError;
    result.error = errno;
    return false;
}

char* SocketFileDrain::buffer()
{
    if (buffer_.empty())
        buffer_.resize(std::size_t(copyBufferSize));
    return buffer_.data();
}

} // namespace platform::net
