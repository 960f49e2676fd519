#pragma once

#include "tests/peers/peerprocess.h"

// vsftpd on 127.0.0.1 (or ::1), anonymous and read-only ("anonymous" or "ftp", any password),
// chrooted to anonymousRoot; passive (PASV/EPSV, answering 127.0.0.1) and active
// (PORT/EPRT) transfers. Logins with a user and password are PyftpdlibPeer's job.
// As root vsftpd chroots and drops to www-data for the session, so files must be
// world-readable to be served; as another user it runs every session as that user.
struct VsftpdOptions {
    // "::1" for IPv6.
    QString host = QStringLiteral("127.0.0.1");
    // Anonymous uploads, folders, renames and deletes (in folders the session user may write:
    // vsftpd refuses a writable chroot root), with ASCII conversion both ways.
    bool anonymousWrite = false;
};

class VsftpdPeer : public PeerProcess {
public:
    explicit VsftpdPeer(const QString &anonymousRoot, VsftpdOptions options = {});

    // ftp://127.0.0.1:PORT + path (path starts with "/").
    QString url(const QString &path) const;
    // Every command and reply of every session.
    QString logPath() const { return filePath("vsftpd.log"); }

private:
    QStringList writeConfig(quint16 port);

    QString root_;
    VsftpdOptions options_;
};
