#pragma once

#include "tests/peers/peerprocess.h"

// microsocks on 127.0.0.1: SOCKS 5 CONNECT; with a user it accepts only the
// username/password method with these credentials.
class MicrosocksPeer : public PeerProcess {
public:
    explicit MicrosocksPeer(const QString &user = {}, const QString &password = {});

    // socks5://127.0.0.1:PORT, without credentials.
    QString proxyUrl() const;
};

// Dante's danted on 127.0.0.1: SOCKS 4 and SOCKS 5 without authentication, CONNECT and
// BIND (the bound port is on 127.0.0.1). Loopback destinations only.
class DantePeer : public PeerProcess {
public:
    DantePeer();

    QString socks4Url() const;
    QString socks5Url() const;
    QString logPath() const { return filePath("danted.log"); }

private:
    QStringList writeConfig(quint16 port);
};
