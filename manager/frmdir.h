#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The folder picker of the settings window's Browse buttons. OK and Cancel only hide it, so the
// next showing finds the lists, the path box and strDirPath as they were left.
class frmDir : public QDialog {
    Q_OBJECT
public:
    explicit frmDir(QWidget* parent = nullptr);

    // The one picker of the program, created on first use.
    static frmDir& instance();

    // The folder last confirmed with OK; empty until then.
    QString strDirPath;

    QComboBox* lstDrive;   // mounted file systems
    QListWidget* lstDir;   // the open folder, its parents above it and its sub-folders below
    QLineEdit* txtPath;
    QPushButton* Command1;
    QPushButton* Command2;

    // The folder whose contents lstDir shows.
    QString dirPath() const { return dirPath_; }
    void setDirPath(const QString& path);

    // Closing through the frame or Escape is a Cancel.
    void reject() override;

private:
    void Form_Load();
    void lstDrive_Change();
    void lstDir_Click();
    void lstDir_DblClick(QListWidgetItem* item);
    void Command1_Click();
    void Command2_Click();
    void selectDriveOf(const QString& path);

    QString dirPath_;
};
