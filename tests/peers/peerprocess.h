#pragma once

#include "tests/peers/portclaim.h"

#include <QHostAddress>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include <sys/types.h>

// A loopback port nobody listens on right now (the kernel's pick for port 0).
quint16 freeLoopbackPort(const QHostAddress &address = QHostAddress(QHostAddress::LocalHost));
// Whether a new listener can take the port on the loopback address.
bool loopbackPortIsFree(quint16 port, const QHostAddress &address = QHostAddress(QHostAddress::LocalHost));

// One real server on 127.0.0.1 (or ::1), started on a free port with its own files in a temp
// folder, and stopped (its whole process group killed and reaped) by stop() or the
// destructor. A peer that cannot start says why in errorString(); tests check it with
// QVERIFY_PEER so that a missing server program fails the test instead of skipping it.
// Create peers on the test's main thread: a server dies with the thread that started it.
class PeerProcess {
public:
    PeerProcess(const PeerProcess &) = delete;
    PeerProcess &operator=(const PeerProcess &) = delete;
    virtual ~PeerProcess();

    bool isRunning() const;
    QString errorString() const { return error_; }
    // The listen address as text: "127.0.0.1" unless the peer listens elsewhere (::1).
    QString host() const { return listenAddress_.toString(); }
    quint16 port() const { return port_; }
    // The temp folder with the server's configuration and logs.
    QString workDir() const { return dir_.path(); }
    // Everything the server wrote to stdout and stderr.
    QByteArray serverOutput() const;
    // Kills the process group and returns once the port accepts a new listener again.
    void stop();

protected:
    // program is looked up in PATH and the sbin folders; package names the Debian
    // package for the error message.
    PeerProcess(QString program, QString package);

    // Writes the configuration for a port and returns the program's arguments.
    using ConfigWriter = std::function<QStringList(quint16 port)>;
    // Starts the server and waits (bounded) until it accepts connections; picks another
    // port if the server exits early, as it does when someone else took the port.
    void start(const ConfigWriter &writeConfig);
    // Where the server listens (before start()); 127.0.0.1 unless set.
    void setListenAddress(const QHostAddress &address) { listenAddress_ = address; }
    // Stops start() from running the program; for options a server cannot take.
    void refuse(const QString &why) { error_ = why; }
    QString filePath(const QString &name) const { return dir_.filePath(name); }
    // Writes a file of the work folder; a failure becomes the peer's error.
    bool writeFile(const QString &name, const QByteArray &content);

private:
    bool waitUntilAccepting(quint16 port);

    QString program_;
    QString package_;
    QTemporaryDir dir_;
    std::unique_ptr<QProcess> process_;
    pid_t group_ = 0;
    quint16 port_ = 0;
    PortClaim claim_;
    QHostAddress listenAddress_ = QHostAddress(QHostAddress::LocalHost);
    QString error_;
};

#define QVERIFY_PEER(peer) QVERIFY2((peer).isRunning(), qPrintable((peer).errorString()))
