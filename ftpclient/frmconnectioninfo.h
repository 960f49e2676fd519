#pragma once

// "Connection information": pick a saved site, edit the connection data, save it as a private
// profile, delete a private profile or start a blank one, and hand the data back to the main
// window's connect command through ShowForm. The caller makes one for each use.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace platform::ui {
class MoviePanel;
class Skin;
}

class frmConnectionInfo : public QDialog {
    Q_OBJECT
public:
    // Loads the window: the movie's "_root.Connected" becomes "0", the profile folders are made
    // when missing, both trees are filled and the window is skinned with skin.
    frmConnectionInfo(platform::ui::Skin& skin, platform::ui::MoviePanel& movie, QWidget* parent = nullptr);

    // Shows the given data modally. After "&Connect" the arguments receive the trimmed boxes, the
    // anonymous choice and the passive box, and the result is true; otherwise they keep their
    // values and the result is false.
    bool ShowForm(QString& sAddress, QString& sPort, QString& sUserName, QString& sPassword, bool& bIsAnonymous,
                  bool& bPassive);

    // The path of the profile file last read or written.
    QString profilePath() const { return m_vProfilePath; }

    QTabBar* TabProfiles;
    QStackedWidget* profileTrees;
    QTreeWidget* tvlStandard;
    QTreeWidget* tvlPrivate;
    QLineEdit* txtProfileName;
    QLineEdit* txtHost;
    QLineEdit* txtUserName;
    QLineEdit* txtPassword;
    QLineEdit* txtPort;
    QCheckBox* chkPassiveMode;
    QRadioButton* optNormal;
    QRadioButton* optAnonymous;
    QPushButton* cmdSave;
    QPushButton* cmdDelete;
    QPushButton* cmdNew;
    QPushButton* cmdCancel;
    QPushButton* cmdConnect;

private:
    void createControls();
    void LoadProfileLists();
    void TabProfiles_Click();
    void tree_NodeClick(QTreeWidget* tree, QTreeWidgetItem* node);
    void optAnonymous_Click();
    void optNormal_Click();
    void cmdNew_Click();
    void cmdSave_Click();
    void cmdDelete_Click();
    void txtPort_Change();

    bool m_bCancelled = true;
    QString m_vProfilePath;
};
