#include "tests/peers/peerprocess.h"
#include "tests/peers/portclaim.h"
#include "tests/support/wholefile.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <random>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int startTimeoutMs = 10000;
constexpr int stopTimeoutMs = 5000;
constexpr int portAttempts = 3;

QString findProgram(const QString &program)
{
    QString found = QStandardPaths::findExecutable(program);
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(program, {"/usr/sbin", "/usr/bin", "/sbin", "/bin"});
    return found;
}

// Reaps the group's remaining members; they are ours once orphaned, as we are their subreaper.
void reapGroup(pid_t group)
{
    const QDeadlineTimer deadline(stopTimeoutMs);
    while (!deadline.hasExpired()) {
        const pid_t reaped = ::waitpid(-group, nullptr, WNOHANG);
        if (reaped < 0)
            return;
        if (reaped == 0)
            QThread::msleep(10);
    }
}

// The first port the system hands out for port 0 and for outgoing connections.
int firstEphemeralPort()
{
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    int first = 0;
    return range >> first ? first : 0;
}

// A free port below the system's ephemeral range, so no test's own listener or connection can
// take it between our check and the server's bind, claimed so that no other test's peer takes it.
PortClaim peerPort(const QHostAddress &address)
{
    constexpr int lowest = 10000;
    constexpr int tries = 50;
    const int below = firstEphemeralPort();
    std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> pick(lowest, std::max(lowest, below - 1));
    for (int attempt = 0; attempt < tries; ++attempt) {
        const auto port = below > lowest + 1000 ? quint16(pick(random)) : freeLoopbackPort(address);
        if (port == 0)
            break;
        PortClaim claim = PortClaim::take(port);
        if (claim.held() && loopbackPortIsFree(port, address))
            return claim;
    }
    return {};
}

} // namespace

quint16 freeLoopbackPort(const QHostAddress &address)
{
    QTcpServer server;
    if (!server.listen(address, 0))
        return 0;
    return server.serverPort();
}

bool loopbackPortIsFree(quint16 port, const QHostAddress &address)
{
    QTcpServer probe;
    return probe.listen(address, port);
}

PeerProcess::PeerProcess(QString program, QString package)
    : program_(std::move(program)), package_(std::move(package))
{
    if (!dir_.isValid())
        error_ = QStringLiteral("cannot create a temp folder for %1").arg(program_);
}

PeerProcess::~PeerProcess()
{
    stop();
}

bool PeerProcess::isRunning() const
{
    return process_ && process_->state() == QProcess::Running && error_.isEmpty();
}

QByteArray PeerProcess::serverOutput() const
{
    return readWholeFile(filePath("server-output.log"));
}

bool PeerProcess::writeFile(const QString &name, const QByteArray &content)
{
    QString why;
    if (writeWholeFile(filePath(name), content, &why))
        return true;
    error_ = QStringLiteral("%1: %2").arg(program_, why);
    return false;
}

void PeerProcess::start(const ConfigWriter &writeConfig)
{
    if (!error_.isEmpty())
        return;
    const QString executable = findProgram(program_);
    if (executable.isEmpty()) {
        error_ = QStringLiteral("peer program '%1' not found (Debian package %2; see scripts/install-deps.sh)")
                     .arg(program_, package_);
        return;
    }
    QStringList arguments;
    for (int attempt = 0; attempt < portAttempts; ++attempt) {
        claim_ = peerPort(listenAddress_);
        const quint16 port = claim_.port();
        if (port == 0) {
            error_ = QStringLiteral("%1: no free loopback port").arg(program_);
            return;
        }
        arguments = writeConfig(port);
        if (!error_.isEmpty())
            return;
        process_ = std::make_unique<QProcess>();
        process_->setProgram(executable);
        process_->setArguments(arguments);
        process_->setWorkingDirectory(dir_.path());
        process_->setProcessChannelMode(QProcess::MergedChannels);
        process_->setStandardOutputFile(filePath("server-output.log"), QIODevice::Append);
        // Own process group, so stop() also reaches the server's children; and the server
        // dies with the test even when the test crashes or is killed.
        const pid_t parent = ::getpid();
        process_->setChildProcessModifier([parent] {
            ::setsid();
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(1);
        });
        // Children the server leaves behind come to us rather than to an init that may not reap them.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        process_->start();
        if (!process_->waitForStarted(startTimeoutMs)) {
            error_ = QStringLiteral("%1 did not start: %2").arg(executable, process_->errorString());
            process_.reset();
            return;
        }
        // End of input through our own pipe rather than /dev/null, which a run as root can lose.
        process_->closeWriteChannel();
        group_ = pid_t(process_->processId());
        if (waitUntilAccepting(port)) {
            port_ = port;
            return;
        }
        if (process_->state() == QProcess::Running)
            break;
        stop();
    }
    stop();
    error_ = QStringLiteral("%1 %2 exited or did not accept connections on %3 within %4 ms; its output:\n%5")
                 .arg(executable, arguments.join(' '), host())
                 .arg(startTimeoutMs)
                 .arg(QString::fromLocal8Bit(serverOutput().right(4000)));
}

bool PeerProcess::waitUntilAccepting(quint16 port)
{
    const QDeadlineTimer deadline(startTimeoutMs);
    while (!deadline.hasExpired()) {
        QTcpSocket probe;
        probe.connectToHost(listenAddress_, port);
        const bool connected = probe.waitForConnected(250);
        probe.abort();
        // A server that lost the port to someone else exits right after starting.
        if (process_->waitForFinished(connected ? 20 : 50))
            return false;
        if (connected)
            return true;
    }
    return false;
}

void PeerProcess::stop()
{
    if (!process_)
        return;
    // Also when the leader is gone: its children may still hold the port.
    if (group_ > 0)
        ::kill(-group_, SIGKILL);
    // The leader is QProcess's to reap; the rest of the group is ours.
    process_->waitForFinished(stopTimeoutMs);
    process_.reset();
    if (group_ > 0)
        reapGroup(group_);
    group_ = 0;
    if (port_ != 0) {
        // Children of the group die a moment after the leader; the port tells when.
        const QDeadlineTimer deadline(stopTimeoutMs);
        while (!loopbackPortIsFree(port_, listenAddress_) && !deadline.hasExpired())
            QThread::msleep(20);
    }
    claim_ = {};
}
