#pragma once

#include "tests/peers/peerprocess.h"

// tinyproxy on 127.0.0.1 as an HTTP proxy (GET and CONNECT to any port). With a user it
// asks for Basic authentication (407 without or with wrong credentials); without a user
// it lets every loopback client through.
class TinyproxyPeer : public PeerProcess {
public:
    explicit TinyproxyPeer(const QString &user = {}, const QString &password = {});

    // http://127.0.0.1:PORT, without credentials.
    QString proxyUrl() const;
    QString logPath() const { return filePath("tinyproxy.log"); }

private:
    QStringList writeConfig(quint16 port);

    QString user_;
    QString password_;
};
