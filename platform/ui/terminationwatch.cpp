/*
 * Turns POSIX termination signals into a Qt signal through a socket pair. The handler writes one
 * byte into one end. A QSocketNotifier on the other end wakes the event loop, and drain() empties
 * the socket and emits terminationRequested.
 */
#include "platform/ui/terminationwatch.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::ui {

namespace {

// The write end for the handler; a signal handler can reach nothing else.
volatile sig_atomic_t wakeFd = -1;

constexpr int watchedSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void onTerminationSignal(int)
{
    // errno is saved and restored so the interrupted code does not see an error from the write.
    const int saved = errno;
    const char byte = 1;
    if (wakeFd >= 0)
        [[maybe_unused]] const auto ignored = ::write(wakeFd, &byte, 1);
    errno = saved;
}

} // namespace

TerminationWatch::TerminationWatch(QObject* parent)
    : QObject(parent)
{
    // Non-blocking ends keep a full socket from stalling the handler and let drain stop once it is
    // empty. If the pair cannot be made, no handler is installed.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds_) != 0)
        return;
    wakeFd = fds_[0];
    notifier_ = std::make_unique<QSocketNotifier>(fds_[1], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TerminationWatch::drain);
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : watchedSignals)
        ::sigaction(signal, &action, nullptr);
}

TerminationWatch::~TerminationWatch()
{
    // Default handling is restored first, and wakeFd is cleared before the sockets close.
    for (int signal : watchedSignals)
        std::signal(signal, SIG_DFL);
    wakeFd = -1;
    notifier_.reset();
    for (int fd : fds_)
        if (fd >= 0)
            ::close(fd);
}

void TerminationWatch::drain()
{
    char bytes[64];
    while (::read(fds_[1], bytes, sizeof bytes) > 0) {
    }
    // Several signals arriving close together may give one emission, because each drain reads
    // every byte waiting.
    emit terminationRequested();
}

} // namespace platform::ui
