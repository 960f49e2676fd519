#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// bhohost of the program folder as a child process.
inline QString bhohostPath()
{
    return qEnvironmentVariable("QUENMAR_PROGRAM_DIR") + "/bhohost";
}

inline QString libraryPath()
{
    return qEnvironmentVariable("QUENMAR_PROGRAM_DIR") + "/libMirrowen.so";
}

// Runs bhohost to its end (bounded): its exit code and what it printed.
struct BrowserRun {
    int exitCode = -1;
    QString out;
    QString err;
};

inline BrowserRun runBrowser(const QStringList& arguments, int timeoutMs = 20000)
{
    QProcess process;
    process.start(bhohostPath(), arguments);
    BrowserRun run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        run.err = "did not end in time";
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}
