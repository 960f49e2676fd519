#pragma once

#include "tests/peers/peerprocess.h"

// python3 -m http.server on 127.0.0.1: answers HTTP/1.0, ignores Range (always 200 with
// the whole file) and closes the connection after the body.
class PythonHttpPeer : public PeerProcess {
public:
    explicit PythonHttpPeer(const QString &documentRoot);

    // http://127.0.0.1:PORT + path (path starts with "/").
    QString url(const QString &path) const;
};
