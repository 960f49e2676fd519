#include "tests/peers/tinyproxypeer.h"

#include <QRegularExpression>

TinyproxyPeer::TinyproxyPeer(const QString &user, const QString &password)
    : PeerProcess("tinyproxy", "tinyproxy"), user_(user), password_(password)
{
    // The config file splits on blanks and has no quoting for these values.
    static const QRegularExpression plain(QStringLiteral("^[^\\s\"#]*$"));
    if (!plain.match(user).hasMatch() || !plain.match(password).hasMatch() || user.isEmpty() != password.isEmpty())
        refuse(QStringLiteral("tinyproxy: user and password must be non-blank words without quotes or '#'"));
    start([this](quint16 port) { return writeConfig(port); });
}

QString TinyproxyPeer::proxyUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

QStringList TinyproxyPeer::writeConfig(quint16 port)
{
    // No User/Group: it keeps the starting user (a warning as root) and can write its log here.
    QString config = QStringLiteral("Port %1\n"
                                    "Listen 127.0.0.1\n"
                                    "Allow 127.0.0.1\n"
                                    "Timeout 60\n"
                                    "MaxClients 100\n"
                                    "LogLevel Info\n"
                                    "LogFile \"%2\"\n"
                                    "PidFile \"%3\"\n")
                         .arg(port)
                         .arg(logPath(), filePath("tinyproxy.pid"));
    if (!user_.isEmpty())
        config += QStringLiteral("BasicAuth %1 %2\n").arg(user_, password_);
    if (!writeFile("tinyproxy.conf", config.toUtf8()))
        return {};
    return {"-d", "-c", filePath("tinyproxy.conf")};
}
