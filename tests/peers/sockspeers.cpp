#include "tests/peers/sockspeers.h"

#include <unistd.h>

MicrosocksPeer::MicrosocksPeer(const QString &user, const QString &password)
    : PeerProcess("microsocks", "microsocks")
{
    start([user, password](quint16 port) {
        QStringList arguments{"-i", "127.0.0.1", "-p", QString::number(port)};
        // An empty user adds no -u/-P, leaving the proxy open. Any non-empty user is passed
        // together with the password, even an empty one.
        if (!user.isEmpty())
            arguments << "-u" << user << "-P" << password;
        return arguments;
    });
}

QString MicrosocksPeer::proxyUrl() const
{
    return QStringLiteral("socks5://127.0.0.1:%1").arg(port());
}

DantePeer::DantePeer()
    : PeerProcess("danted", "dante-server")
{
    start([this](quint16 port) { return writeConfig(port); });
}

QString DantePeer::socks4Url() const
{
    return QStringLiteral("socks4://127.0.0.1:%1").arg(port());
}

QString DantePeer::socks5Url() const
{
    return QStringLiteral("socks5://127.0.0.1:%1").arg(port());
}

QStringList DantePeer::writeConfig(quint16 port)
{
    // As root danted must be told whom to run as; otherwise it stays the starting user.
    const QString users = ::geteuid() == 0 ? QStringLiteral("user.privileged: root\n"
                                                            "user.unprivileged: nobody\n")
                                           : QString();
    const QString config = QStringLiteral("logoutput: %1\n"
                                          "internal: 127.0.0.1 port = %2\n"
                                          "external: 127.0.0.1\n"
                                          "socksmethod: none\n"
                                          "clientmethod: none\n"
                                          "%3"
                                          "client pass {\n"
                                          "  from: 127.0.0.0/8 to: 0.0.0.0/0\n"
                                          "  log: error\n"
                                          "}\n"
                                          "socks pass {\n"
                                          "  from: 127.0.0.0/8 to: 127.0.0.0/8\n"
                                          "  command: connect bind bindreply\n"
                                          "  log: error\n"
                                          "}\n")
                               .arg(logPath())
                               .arg(port)
                               .arg(users);
    if (!writeFile("danted.conf", config.toUtf8()))
        return {};
    // The config just written is given with -f, and the pid file is kept beside it in the same
    // work area.
    return {"-f", filePath("danted.conf"), "-p", filePath("danted.pid"), "-N", "1"};
}
