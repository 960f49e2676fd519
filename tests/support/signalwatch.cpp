/*
 * Polls /proc/<pid>/status every 20 ms until its SigCgt mask shows the signal caught, or the time
 * runs out.
 */
#include "tests/support/signalwatch.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace {

bool catches(qint64 pid, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    // A process that is gone or cannot be read counts as not catching.
    if (!status.open(QIODevice::ReadOnly))
        return false;
    // /proc files report size 0: read them whole rather than asking for their end.
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith("SigCgt:")) {
            bool ok = false;
            const quint64 mask = line.mid(7).trimmed().toULongLong(&ok, 16);
            // SigCgt is hexadecimal, with bit n-1 for signal n: SIGTERM, 15, is bit 14, so a mask
            // of 4000 means it is caught.
            return ok && (mask >> (signal - 1) & 1U);
        }
    }
    return false;
}

} // namespace

bool waitUntilCatching(qint64 pid, int signal, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (catches(pid, signal))
            return true;
        QThread::msleep(20);
    }
    return false;
}
