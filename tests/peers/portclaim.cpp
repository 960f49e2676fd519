#include "tests/peers/portclaim.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

QString claimsFolder()
{
    return QDir::tempPath() + QStringLiteral("/quenmar-test-ports");
}

} // namespace

PortClaim::PortClaim(PortClaim &&other) noexcept
    : port_(std::exchange(other.port_, 0)), fd_(std::exchange(other.fd_, -1))
{
}

PortClaim &PortClaim::operator=(PortClaim &&other) noexcept
{
    if (this != &other) {
        release();
        port_ = std::exchange(other.port_, 0);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

PortClaim::~PortClaim()
{
    release();
}

PortClaim PortClaim::take(quint16 port)
{
    const QString folder = claimsFolder();
    // Every user's tests share the folder, as they share the ports.
    if (::mkdir(QFile::encodeName(folder).constData(), 01777) == 0)
        ::chmod(QFile::encodeName(folder).constData(), 01777);
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/%1").arg(port));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return {port, -1};
    // The lock goes with the descriptor, so a test that crashes leaves no claim behind.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return {};
    }
    return {port, fd};
}

void PortClaim::release()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    port_ = 0;
}
