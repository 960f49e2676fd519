#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// Shows a download window's server interaction text. One window serves all downloads;
// each download window fills txtServerData and shows it.
class frmServerData : public QDialog {
    Q_OBJECT
public:
    explicit frmServerData(QWidget* parent = nullptr);

    // The shared window, created on first use; closing it destroys it.
    static frmServerData& instance();

    QPlainTextEdit* txtServerData;
    QPushButton* cmdCopyClip;
    QPushButton* cmdExit;

private:
    void cmdCopyClip_Click();
    void cmdExit_Click();
};
