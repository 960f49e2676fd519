#pragma once

// The save-as dialog as the download manager uses it: set the members, call ShowSave, read
// fileName ("" after a cancel).

#include <QString>

#include <stdexcept>

class QWidget;

// Raised by ShowSave for a cancel when CancelError is set.
class CommonDialogError : public std::runtime_error {
public:
    CommonDialogError(qint32 number, const QString& source, const QString& description);
    qint32 number() const { return number_; }
    QString source() const { return source_; }

private:
    qint32 number_;
    QString source_;
};

class cCommonDialog {
public:
    static constexpr qint32 cdlOFNOverwritePrompt = 0x2;
    static constexpr qint32 cdlOFNHideReadOnly = 0x4;
    static constexpr qint32 cancelErrorNumber = 20001;

    // Before: the name offered. After: the full path chosen.
    QString fileName;
    // After: the chosen file's name without its folder.
    QString FileTitle;
    // Description and pattern pairs separated by "|"; "*.*" means every file. After: the chosen pair.
    QString Filter;
    // 1-based; after: the filter chosen.
    qint32 FilterIndex = 1;
    QString DialogTitle;
    QString InitDir;
    // Added to a name typed without an extension.
    QString DefaultExt;
    // Owner window; nullptr for none.
    QWidget* hwnd = nullptr;
    // cdlOFNOverwritePrompt asks before an existing file is chosen; other bits are ignored.
    qint32 flags = 0;
    bool CancelError = false;

    // Modal. A cancel (or a dialog that fails, which is logged) empties fileName, FileTitle and
    // Filter and zeroes FilterIndex and flags; with CancelError it then throws CommonDialogError.
    void ShowSave();

    // Moves dialog, keeping its size, to the middle of centreTo, or of the work area without one.
    static void CentreDialog(QWidget* dialog, const QWidget* centreTo);
};
