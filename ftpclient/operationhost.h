#pragma once

// What the FTP client's plain classes (transfer batches, the remote delete, the folder
// synchronisation) ask of the window that runs them: its questions, a line of the connection
// log, the status display and the progress display.

#include <QString>
#include <QtGlobal>

// The answers of the file-exists question (frmExist's eResumeFile).
enum ExistChoice : qint32 { existOverwrite = 0, existResume = -1, existCancel = -2, existSkip = -3 };

// The answer with its "Apply To All".
struct ExistAnswer {
    qint32 eResumeFile = existCancel;
    bool applyToAll = false;
};

class OperationHost {
public:
    virtual ~OperationHost() = default;

    virtual void DisplayMessage(const QString& sMessage) = 0;
    virtual void StatusBarInfo(const QString& sMessage) = 0;
    virtual void ResetProgress() = 0;
    // A question with Yes and No (the title "FTP Client[Confirm]"); true for Yes.
    virtual bool askYesNo(const QString& question) = 0;
    // "File Exists!" with the texts of its source and destination labels.
    virtual ExistAnswer askFileExists(const QString& source, const QString& destination) = 0;
};
