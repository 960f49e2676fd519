#pragma once

// "Find File(s)": searches a folder, and optionally its subfolders, for names matching a mask
// ("*", "?", letter case ignored). Links to folders are not entered. The search can be stopped;
// a double-click opens the found file with the desktop's default handler.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class frmFindFiles : public QDialog {
    Q_OBJECT
public:
    explicit frmFindFiles(QWidget* parent = nullptr);

    // Searches until done or stopped; the results fill the list as they are found.
    void findNow();
    void stop() { stopRequested_ = true; }
    bool isSearching() const { return searching_; }

    QLineEdit* txtNamed;
    QLineEdit* txtLookIn;
    QPushButton* cmdBrowse;
    QCheckBox* chkSubfolders;
    QPushButton* cmdFindNow;
    QPushButton* cmdStop;
    QTreeWidget* lstResults;
    QLabel* lblFound;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setSearching(bool searching);

    bool searching_ = false;
    bool stopRequested_ = false;
};
