#pragma once

#include "tests/peers/peerprocess.h"

struct NginxOptions {
    // Served at "/" and, with the behaviours below, under "/slow/", "/noranges/" and "/private/".
    QString documentRoot = {};
    // Bytes per second for "/slow/".
    qint64 limitRate = 64 * 1024;
    // With a user, "/private/" asks for Basic authentication with these credentials.
    QString authUser = {};
    QString authPassword = {};
    // Placed inside the server block as it stands, for a test's own locations.
    QString extraServerConfig = {};
};

// nginx on 127.0.0.1: ranged HTTP/1.1 with keep-alive, 416 for a range past the end.
// "/noranges/" ignores Range (answers 200 with the whole file). The access log records
// the request line, status, body bytes and the request headers tests look at.
class NginxPeer : public PeerProcess {
public:
    explicit NginxPeer(NginxOptions options);

    // http://127.0.0.1:PORT + path (path starts with "/").
    QString url(const QString &path) const;
    QString accessLogPath() const { return filePath("access.log"); }
    // One line per finished request:
    //   "GET /f HTTP/1.1" 206 10 range="bytes=0-9" authorization="-" proxy_authorization="-"
    //   referer="-" user_agent="curl/7.88.1" host="127.0.0.1:PORT"
    // nginx writes a line just after the response, so this waits (bounded) for at least
    // waitForLines lines.
    QStringList accessLog(int waitForLines = 0) const;

private:
    QStringList writeConfig(quint16 port);

    NginxOptions options_;
};
