#pragma once

// "QuobraFTP - File/Folder Permission Change": nine permission boxes that keep the three-digit
// octal notation in txtNumericValue. No command of the client opens it.

#include <QDialog>

#include <array>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace platform::ui {
class Skin;
}

class frmRemoteChangeMode : public QDialog {
    Q_OBJECT
public:
    frmRemoteChangeMode(platform::ui::Skin& skin, QWidget* parent = nullptr);
    // Unloading stores the window's place.
    ~frmRemoteChangeMode() override;

    // 1 after "&OK", 0 after "Cancel".
    qint32 chmodResult = 0;

    // Rows "Owner", "Group", "Other"; columns "Read", "Write", "Execute".
    std::array<std::array<QCheckBox*, 3>, 3> chkPermission;
    QLineEdit* txtNumericValue;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

    void reject() override;

private:
    void permissionChanged(int weight, bool on);
};
