#pragma once

// The FTP client's one-line text prompt behind InputDialog. It stays loaded, hidden, between
// uses and keeps its last answer.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace platform::ui {
class Skin;
class SkinLabel;
}

class frmInputDlg : public QDialog {
    Q_OBJECT
public:
    frmInputDlg(platform::ui::Skin& skin, QWidget* parent = nullptr);

    // The window was left with "&Cancel" (or its close box).
    bool bCancel = false;

    platform::ui::SkinLabel* lblDescription;
    QLineEdit* txtInput;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

    void accept() override;
    void reject() override;
};
