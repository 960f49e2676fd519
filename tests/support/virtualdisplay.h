#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

// A virtual X display of the test's own: Xvfb on a display number nobody uses, started by the
// constructor and ended by stop() or the destructor. A display that cannot start says why in
// errorString(); a test fails on it, as on a missing peer.
class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool isRunning() const { return server_.state() == QProcess::Running && !name_.isEmpty(); }
    // ":N", for DISPLAY.
    QString name() const { return name_; }
    QString errorString() const { return error_; }
    // The X server goes away, as at logout: every program on it loses its display.
    void stop();
    // Runs xdotool on this display, bounded: its output, nullopt when it failed.
    std::optional<QString> xdotool(const QStringList& arguments, int timeoutMs = 30000) const;

private:
    QProcess server_;
    QString name_;
    QString error_;
};
