#pragma once

#include "tests/peers/peerprocess.h"

struct PyftpdlibOptions {
    // Root of both the anonymous login and the user.
    QString root = {};
    // Empty: anonymous only.
    QString user = {};
    QString password = {};
    bool userCanWrite = true;
    // "::1" for IPv6.
    QString host = QStringLiteral("127.0.0.1");
    bool noMlsd = false;        // FEAT offers no MLSD: clients list with LIST
    bool dosListing = false;    // LIST in the DOS/IIS format
    QStringList listingLines = {};   // added to every LIST (hostile names)
    int throttleBytesPerSecond = 0;  // data rate each way, for aborts mid-transfer
};

// pyftpdlib on 127.0.0.1 or ::1 (tests/peers/ftpserver.py under /usr/bin/python3): anonymous
// read-only plus an optional user with a password; passive and active transfers.
class PyftpdlibPeer : public PeerProcess {
public:
    explicit PyftpdlibPeer(PyftpdlibOptions options);

    // ftp://HOST:PORT + path, anonymous.
    QString url(const QString &path) const;
    // The same with the user's credentials in the URL (percent-encoded).
    QString userUrl(const QString &path) const;

private:
    QStringList writeConfig(quint16 port);

    PyftpdlibOptions options_;
};
