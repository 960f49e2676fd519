#include "engine/httprequest.h"

#include "shared/modsettings.h"

namespace engine {

namespace {

// Bytes a request line must not carry raw (blanks, controls, non-ASCII) are sent percent-encoded.
QByteArray requestPath(const QString& file)
{
    QByteArray path("/");
    for (const char c : file.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F)
            path += '%' + QByteArray::number(byte, 16).toUpper().rightJustified(2, '0');
        else
            path += c;
    }
    return path;
}

QByteArray requestTarget(const HttpRoute& route)
{
    if (!route.useProxy)
        return requestPath(route.file);
    QByteArray target = "http://" + route.server.toUtf8();
    if (route.port != 80)
        target += ':' + QByteArray::number(route.port);
    return target + requestPath(route.file);
}

QByteArray proxyAuthorization(const HttpRoute& route)
{
    if (!route.useProxy || !route.proxyLogin)
        return {};
    const QString credentials = route.proxyUser + u':' + (route.sendProxyPassword ? route.proxyPassword : QString());
    return "Proxy-Authorization: Basic " + Encode2Base64(credentials).toLatin1() + "\r\n";
}

} // namespace

HttpRoute HttpRoute::fromSettings(const QString& server, int port, const QString& file)
{
    HttpRoute route;
    route.server = server;
    route.port = quint16(port);
    route.file = file;
    route.useProxy = UseProxy;
    route.proxyServer = ProxyServer;
    route.proxyPort = ProxyPort;
    route.proxyLogin = LoginProxy;
    route.proxyUser = UserID;
    route.proxyPassword = UserPass;
    route.sendProxyPassword = UsePass;
    return route;
}

QByteArray probeRequest(const HttpRoute& route, bool fromZero)
{
    const QByteArray server = route.server.toUtf8();
    return "GET " + requestTarget(route) + " HTTP/1.1\r\n"
        + "Host: " + server + "\r\n"
        + (fromZero ? "Range: bytes=0-\r\n" : "Range: bytes=-\r\n")
        + "User-Agent: Zq\r\n"
        + "Referer: " + server + "\r\n"
        + "Accept: *.*, */*\r\n"
        + proxyAuthorization(route)
        + "\r\n";
}

QByteArray segmentRequest(const HttpRoute& route, qint64 first, qint64 last, int segment)
{
    return "GET " + requestTarget(route) + " HTTP/1.1\r\n"
        + "Host: " + route.server.toUtf8() + "\r\n"
        + "Range: bytes=" + QByteArray::number(first) + '-' + QByteArray::number(last) + "\r\n"
        + "User-Agent: Yalt Segment " + QByteArray::number(segment) + "\r\n"
        + "Accept:  */*\r\n"
        + proxyAuthorization(route)
        + "\r\n";
}

QString Encode2Base64(const QString& str)
{
    return QString::fromLatin1(str.toLatin1().toBase64());
}

} // namespace engine
