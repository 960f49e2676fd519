#pragma once

// What a command of the main window does around its engine calls: the hourglass, the Abort
// command, how it tells its outcome, and what it shows again afterwards.

#include <QString>

struct CommandFrame {
    enum Panes { NoPane = 0, RemotePane = 1, LocalPane = 2, BothPanes = RemotePane | LocalPane };

    // The hourglass while the command runs (not over the questions a command asks first).
    bool hourglass = true;
    // The Abort command is on while the command runs.
    bool abortable = false;
    // The status after success; none when empty.
    QString done {};
    // After an abort: the log line and the status; with no log line, told as any failure.
    QString abortedLog {};
    QString abortedStatus {};
    // After another failure: the log line, followed by the failure's description (none when
    // empty, or when the failure has no description and quietWithoutDescription), and the status.
    QString errorLog {};
    QString errorStatus {};
    bool quietWithoutDescription = false;
    // Afterwards, whatever the outcome: the progress display back to zero, the panes listed again.
    bool resetProgress = false;
    int refresh = NoPane;
};
