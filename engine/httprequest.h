#pragma once

// The GET requests of the HTTP probe and of the segment connections.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace engine {

// Where a request goes. With a proxy the request names the absolute URL and carries the proxy's
// login; without one it goes to the origin and never carries proxy credentials.
struct HttpRoute {
    QString server;
    quint16 port = 80;
    QString file;   // request path without its leading "/"
    bool useProxy = false;
    QString proxyServer;
    quint16 proxyPort = 0;
    bool proxyLogin = false;
    QString proxyUser;
    QString proxyPassword;
    bool sendProxyPassword = false;

    // From the window's record and the proxy settings.
    static HttpRoute fromSettings(const QString& server, int port, const QString& file);
    QString connectHost() const { return useProxy ? proxyServer : server; }
    quint16 connectPort() const { return useProxy ? proxyPort : port; }
};

// The first request of a download: asks for the whole file in a range ("bytes=0-"), so that a
// server that serves ranges says so with a 206 and names the size.
QByteArray probeRequest(const HttpRoute& route);
// The request of segment `segment` for the bytes first to last (0-based, inclusive); with a
// validator (an entity tag or a date) the server sends the range only of that same file.
QByteArray segmentRequest(const HttpRoute& route, qint64 first, qint64 last, int segment,
    const QByteArray& validator = {});

// host[:port] as the Host header and absolute URLs name it: an IPv6 address in brackets, the
// port left out when it is 80.
QByteArray hostAndPort(const QString& server, quint16 port);
// The path with its "." and ".." segments resolved as RFC 3986 (5.2.4) does; the query stays.
QString withoutDotSegments(const QString& path);

// RFC 4648 Base64 of the text's single-byte form.
QString Encode2Base64(const QString& str);

} // namespace engine
