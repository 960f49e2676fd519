/*
 * Builds the raw HTTP/1.1 GET requests for the probe and the segment connections from an
 * HttpRoute. The route is filled from the shared proxy settings. The path is first stripped of dot
 * segments and percent-encoded. With a proxy, the request names the absolute URL and may add a
 * Basic Proxy-Authorization line.
 */
#include "engine/httprequest.h"

#include "shared/modsettings.h"

#include <algorithm>

namespace engine {

namespace {

// Bytes a request line must not carry raw (blanks, controls, non-ASCII) are sent percent-encoded.
QByteArray requestPath(const QString& file)
{
    QByteArray path;
    // A "/" is prefixed and dot segments are resolved before the UTF-8 bytes are examined.
    for (const char c : withoutDotSegments(QLatin1Char('/') + file).toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        // Space and controls (<= 0x20), DEL and every non-ASCII byte become two uppercase hex
        // digits: ' ' gives "%20", and 'é' (C3 A9) gives "%C3%A9".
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
    return "http://" + hostAndPort(route.server, route.port) + requestPath(route.file);
}

QByteArray proxyAuthorization(const HttpRoute& route)
{
    if (!route.useProxy || !route.proxyLogin)
        return {};
    // Without sendProxyPassword the credentials are still "user:", with an empty password.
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
    // The proxy fields are copied from the shared settings when the route is built, so later
    // setting changes do not reach an existing route.
    route.useProxy = UseProxy;
    route.proxyServer = ProxyServer;
    route.proxyPort = ProxyPort;
    route.proxyLogin = LoginProxy;
    route.proxyUser = UserID;
    route.proxyPassword = UserPass;
    route.sendProxyPassword = UsePass;
    return route;
}

QByteArray probeRequest(const HttpRoute& route)
{
    return "GET " + requestTarget(route) + " HTTP/1.1\r\n"
        + "Host: " + hostAndPort(route.server, route.port) + "\r\n"
        + "Range: bytes=0-\r\n"
        + "User-Agent: Zq\r\n"
        + "Referer: " + route.server.toUtf8() + "\r\n"
        + "Accept: *.*, */*\r\n"
        + proxyAuthorization(route)
        + "\r\n";
}

QByteArray segmentRequest(const HttpRoute& route, qint64 first, qint64 last, int segment, const QByteArray& validator)
{
    return "GET " + requestTarget(route) + " HTTP/1.1\r\n"
        + "Host: " + hostAndPort(route.server, route.port) + "\r\n"
        + "Range: bytes=" + QByteArray::number(first) + '-' + QByteArray::number(last) + "\r\n"
        + (validator.isEmpty() ? QByteArray() : "If-Range: " + validator + "\r\n")
        + "User-Agent: Yalt Segment " + QByteArray::number(segment) + "\r\n"
        + "Accept:  */*\r\n"
        + proxyAuthorization(route)
        + "\r\n";
}

QByteArray hostAndPort(const QString& server, quint16 port)
{
    QByteArray host = server.toUtf8();
    // "::1" becomes "[::1]"; an address already in brackets is left alone.
    if (host.contains(':') && !host.startsWith('['))
        host = '[' + host + ']';
    return port == 80 ? host : host + ':' + QByteArray::number(port);
}

QString withoutDotSegments(const QString& path)
{
    // The query is split off first, so "./" or "../" inside it is never touched.
    const qsizetype queryAt = path.indexOf(u'?');
    QString input = queryAt < 0 ? path : path.left(queryAt);
    const QString query = queryAt < 0 ? QString() : path.mid(queryAt);
    QString output;
    while (!input.isEmpty()) {
        if (input.startsWith(QLatin1String("../")))
            input.remove(0, 3);
        else if (input.startsWith(QLatin1String("./")))
            input.remove(0, 2);
        else if (input.startsWith(QLatin1String("/./")))
            input.remove(0, 2);
        else if (input == QLatin1String("/."))
            input = QStringLiteral("/");
        else if (input.startsWith(QLatin1String("/../")) || input == QLatin1String("/..")) {
            // "/../" or a trailing "/.." climbs one level. For "/a/b/../c", output "/a/b" is cut
            // back to "/a", input becomes "/c", and the result is "/a/c".
            input = QLatin1Char('/') + input.mid(input.size() == 3 ? 3 : 4);
            // max(..., 0) empties the output when it holds no '/' to cut back to.
            output.truncate(std::max<qsizetype>(output.lastIndexOf(u'/'), 0));
        } else if (input == QLatin1String(".") || input == QLatin1String(".."))
            input.clear();
        else {
            // One segment, with its leading slash, is moved to the output up to the next slash.
            const qsizetype next = input.indexOf(u'/', input.startsWith(u'/') ? 1 : 0);
            const qsizetype end = next < 0 ? input.size() : next;
            output += input.left(end);
            input.remove(0, end);
        }
    }
    return output + query;
}

QString Encode2Base64(const QString& str)
{
    return QString::fromLatin1(str.toLatin1().toBase64());
}

} // namespace engine
