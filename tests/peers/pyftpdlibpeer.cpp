#include "tests/peers/pyftpdlibpeer.h"

#include <QDir>
#include <QUrl>

PyftpdlibPeer::PyftpdlibPeer(PyftpdlibOptions options)
    // Debian's python3-pyftpdlib is importable only by the system interpreter.
    : PeerProcess("/usr/bin/python3", "python3-pyftpdlib"), options_(std::move(options))
{
    // Resolved against this process's current directory before the callback runs, so --root always
    // receives an absolute path.
    options_.root = QDir(options_.root).absolutePath();
    setListenAddress(QHostAddress(options_.host));
    start([this](quint16 port) { return writeConfig(port); });
}

QString PyftpdlibPeer::url(const QString &path) const
{
    const QString host = options_.host.contains(u':') ? u'[' + options_.host + u']' : options_.host;
    return QStringLiteral("ftp://%1:%2%3").arg(host).arg(port()).arg(path);
}

QString PyftpdlibPeer::userUrl(const QString &path) const
{
    QUrl url(this->url(path));
    url.setUserName(options_.user);
    url.setPassword(options_.password);
    // FullyEncoded percent-encodes the user name and password, so a password such as "p@ss word"
    // cannot be mistaken for the URL's host part.
    return url.toString(QUrl::FullyEncoded);
}

QStringList PyftpdlibPeer::writeConfig(quint16 port)
{
    QStringList arguments{QStringLiteral(QUENMAR_PEERS_DIR "/ftpserver.py"), "--host", options_.host, "--port",
                          QString::number(port), "--root", options_.root};
    if (options_.noMlsd)
        arguments << "--no-mlsd";
    if (options_.dosListing)
        arguments << "--dos-listing";
    for (const QString &line : options_.listingLines)
        arguments << "--listing-line" << line;
    if (options_.throttleBytesPerSecond > 0)
        arguments << "--throttle" << QString::number(options_.throttleBytesPerSecond);
    if (!options_.user.isEmpty()) {
        // The password goes in a file, not on a command line other users can read.
        if (!writeFile("password", options_.password.toUtf8()))
            return {};
        arguments << "--user" << options_.user << "--password-file" << filePath("password");
        if (!options_.userCanWrite)
            arguments << "--read-only-user";
    }
    return arguments;
}
