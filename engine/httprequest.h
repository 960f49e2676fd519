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

// The first request of a download: asks for the size ("bytes=-", or "bytes=0-" after a 416).
QByteArray probeRequest(const HttpRoute& route, bool fromZero);
// The request of segment `segment` for the bytes first to last (0-based, inclusive).
QByteArray segmentRequest(const HttpRoute& route, qint64 first, qint64 last, int segment);

// RFC 4648 Base64 of the text's single-byte form.
QString Encode2Base64(const QString& str);

} // namespace engine
