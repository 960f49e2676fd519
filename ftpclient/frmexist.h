#pragma once

// "File Exists!": what an upload does with a file the server holds already. The answer stays in
// eResumeFile until the next question; "Apply To All" goes to the main window's checkAll.

#include "ftpclient/operationhost.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace platform::ui {
class Skin;
class SkinLabel;
}

class frmExist : public QDialog {
    Q_OBJECT
public:
    enum Answer : qint32 { Overwrite = existOverwrite, Resume = existResume, Cancel = existCancel, Skip = existSkip };

    // checkAll receives the "Apply To All" box with every answer. Skinned with skin.
    frmExist(platform::ui::Skin& skin, bool& checkAll, QWidget* parent = nullptr);
    // Unloading stores the window's place.
    ~frmExist() override;

    qint32 eResumeFile = Cancel;

    // Shows the question modally with the two files' details and returns its answer, also
    // left in eResumeFile and the main window's checkAll.
    ExistAnswer Ask(const QString& source, const QString& destination);

    platform::ui::SkinLabel* lblDescription;
    platform::ui::SkinLabel* lblSource;
    platform::ui::SkinLabel* lblDestination;
    QLabel* imgSource;
    QLabel* imgDestination;
    QCheckBox* chkAll;
    QPushButton* cmdOverwrite;
    QPushButton* cmdResume;
    QPushButton* cmdCancel;
    QPushButton* cmdSkip;

    // The close box and Escape answer "cancel" and store the window's place.
    void reject() override;

private:
    void answer(qint32 value);

    bool& checkAll_;
};
