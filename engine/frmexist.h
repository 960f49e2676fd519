#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace platform::ui {
class SkinLabel;
}

// Asks what a starting download does with a target file that already exists; the answer
// goes into ExistAction (0 overwrite, -1 resume, -2 cancel). Shown modally with exec().
class frmExist : public QDialog {
    Q_OBJECT
public:
    explicit frmExist(QWidget* parent = nullptr);

    // Closing through the frame or with Escape cancels, so a file is only ever
    // overwritten after an explicit Overwrite.
    void reject() override;

    QLabel* picWarning;
    platform::ui::SkinLabel* lblWarning;
    QPushButton* cmdOverwrite;
    QPushButton* cmdResume;
    QPushButton* Command3;

private:
    void cmdOverwrite_Click();
    void cmdResume_Click();
    void Command3_Click();
};
