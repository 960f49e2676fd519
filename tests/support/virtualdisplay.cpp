/*
 * Starts Xvfb and learns its display number from the first line it writes on standard output. The
 * server process is kept so that stop() can end it. xdotool runs against that display through
 * DISPLAY.
 */
#include "tests/support/virtualdisplay.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace {

// The longest wait for Xvfb to report its display number.
constexpr int startLimitMs = 20000;

} // namespace

VirtualDisplay::VirtualDisplay()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty()) {
        error_ = QStringLiteral("Xvfb is missing (Debian package xvfb)");
        return;
    }
    // The server picks a free display number and writes it to the descriptor named.
    server_.start(program, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                            QStringLiteral("0"), QStringLiteral("800x680x24"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp")});
    QElapsedTimer clock;
    clock.start();
    QByteArray said;
    // Stops at a full line, at the time limit, or when the server has exited. For example, output
    // "5\n" gives the display :5.
    while (!said.contains('\n') && clock.elapsed() < startLimitMs && server_.state() != QProcess::NotRunning) {
        server_.waitForReadyRead(100);
        said += server_.readAllStandardOutput();
    }
    bool ok = false;
    const int number = said.trimmed().toInt(&ok);
    // No number means Xvfb failed or stayed silent. Its standard error gives the reason, and any
    // server still running is stopped.
    if (!ok) {
        error_ = QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(server_.readAllStandardError());
        stop();
        return;
    }
    name_ = QStringLiteral(":%1").arg(number);
}

VirtualDisplay::~VirtualDisplay()
{
    stop();
}

void VirtualDisplay::stop()
{
    if (server_.state() == QProcess::NotRunning)
        return;
    server_.terminate();
    // terminate sends SIGTERM; kill follows if the server is still running after 10 s.
    if (!server_.waitForFinished(10000)) {
        server_.kill();
        server_.waitForFinished(10000);
    }
}

std::optional<QString> VirtualDisplay::xdotool(const QStringList& arguments, int timeoutMs) const
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), name_);
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("xdotool"), arguments);
    // A hung xdotool is killed and waited for, so no process outlives the call.
    if (!tool.waitForFinished(timeoutMs)) {
        tool.kill();
        tool.waitForFinished();
        return std::nullopt;
    }
    // Only a normal exit with code 0 counts; a crash or a nonzero code gives nullopt.
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(tool.readAllStandardOutput());
}
