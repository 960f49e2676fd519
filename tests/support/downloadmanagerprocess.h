#pragma once

#include "platform/ui/dialoganswers.h"
#include "platform/winbus/client.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>

// Whether a download manager's receiver window is there to take URLs.
inline bool receiverListed()
{
    const auto windows = platform::winbus::topLevelWindows();
    return std::any_of(windows.begin(), windows.end(), [](const platform::winbus::WindowEntry& entry) {
        return entry.window.title == "TelvocRecieveMessage";
    });
}

struct DownloadManagerLaunch {
    QStringList dialogAnswers = {};
    QString display = {};  // an X display such as ":5"; offscreen when empty
};

// The download manager of the program folder as a process of its own, with the test's folders.
// Offscreen it answers its dialogs from dialogAnswers (platform/ui/dialoganswers.h); on a display
// it runs there as for a person, answering nothing.
class DownloadManagerProcess {
public:
    explicit DownloadManagerProcess(const DownloadManagerLaunch& launch = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (launch.display.isEmpty()) {
            QFile answers(dir_.filePath("answers.txt"));
            if (answers.open(QIODevice::WriteOnly))
                answers.write(launch.dialogAnswers.join('\n').toUtf8());
            answers.close();
            environment.insert("QT_QPA_PLATFORM", "offscreen");
            environment.insert(platform::ui::DialogAnswers::FileVariable, answers.fileName());
        } else {
            environment.insert("QT_QPA_PLATFORM", "xcb");
            environment.insert("DISPLAY", launch.display);
        }
        process_.setProcessEnvironment(environment);
        process_.setWorkingDirectory(dir_.path());
        process_.start(qEnvironmentVariable("QUENMAR_PROGRAM_DIR") + "/Harlune", {});
    }
    ~DownloadManagerProcess()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }

    qint64 pid() const { return process_.processId(); }

    // Bounded: whether its receiver window is there to take URLs.
    bool waitForReceiver()
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 30000 && process_.state() != QProcess::NotRunning) {
            if (receiverListed())
                return true;
            process_.waitForFinished(50);
        }
        return false;
    }
    // Bounded: whether it has written text to its error output by now.
    bool waitForError(const QString& text, int timeoutMs = 30000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!errors_.contains(text) && clock.elapsed() < timeoutMs && process_.state() != QProcess::NotRunning) {
            process_.waitForReadyRead(50);
            errors_ += QString::fromUtf8(process_.readAllStandardError());
        }
        return errors_.contains(text);
    }
    // Ends it as logout does; its exit code, -1 when it did not end in time or died of a signal.
    int terminate(int timeoutMs = 30000)
    {
        process_.terminate();
        return waitForEnd(timeoutMs);
    }
    // Its exit code once it has ended by itself; -1 when it did not end in time or died of a signal.
    int waitForEnd(int timeoutMs = 30000)
    {
        if (!process_.waitForFinished(timeoutMs))
            return -1;
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    void kill()
    {
        process_.kill();
        process_.waitForFinished(10000);
    }
    // Everything it has written to its error output so far.
    QString errors()
    {
        errors_ += QString::fromUtf8(process_.readAllStandardError());
        return errors_;
    }

private:
    QTemporaryDir dir_;
    QProcess process_;
    QString errors_;
};
