#pragma once

#include "tests/peers/peerprocess.h"

struct PyftpdlibOptions {
    // Root of both the anonymous login and the user.
    QString root = {};
    // Empty: anonymous only.
    QString user = {};
    QString password = {};
    bool userCanWrite = true;
    // Listens on ::1 instead of 127.0.0.1 (EPRT and EPSV then carry the data connections).
    bool ipv6 = false;
};

// pyftpdlib on 127.0.0.1 or ::1 (tests/peers/ftpserver.py under /usr/bin/python3): anonymous
// read-only plus an optional user with a password; passive and active transfers.
class PyftpdlibPeer : public PeerProcess {
public:
    explicit PyftpdlibPeer(PyftpdlibOptions options);

    // ftp://127.0.0.1:PORT (or [::1]:PORT) + path, anonymous.
    QString url(const QString &path) const;
    // The same with the user's credentials in the URL (percent-encoded).
    QString userUrl(const QString &path) const;

private:
    QStringList writeConfig(quint16 port);

    PyftpdlibOptions options_;
};
