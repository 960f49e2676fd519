#pragma once

// "Options": start with the system, the log file and its housekeeping, the extensions the
// automatic transfer mode sends as ASCII, the SOCKS firewall, and the interface languages of
// "Lang". Everything is stored under the FTP client's key on "&Save" only.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace platform::ui {
class Skin;
}

class frmOptions : public QDialog {
    Q_OBJECT
public:
    // Loads the window: language list, firewall and general values; skinned with skin.
    explicit frmOptions(platform::ui::Skin& skin, QWidget* parent = nullptr);

    bool DataChanged() const { return dataChanged_; }
    void setDataChanged(bool changed);

    // Closes the window without asking and without saving (the program's shutdown).
    void Unload();

    // A closing with changes asks first.
    void reject() override;

    QTabBar* TabOptions;
    QGroupBox* frameLog;
    QGroupBox* frameFirewall;
    QCheckBox* chkAddToStartup;
    QLineEdit* txtLogFilename;
    QRadioButton* optDeleteLogOnStartup;
    QRadioButton* optDeleteLogIfSizeExceeds;
    QLineEdit* txtLogFileSize;
    QComboBox* cmboLanguage;
    QTreeWidget* lstExtFiles;
    QPushButton* cmdAdd;
    QPushButton* cmdRemove;
    QCheckBox* chkFirewall;
    QLineEdit* txtFirewallHostName;
    QLineEdit* txtFirewallPort;
    QLineEdit* txtFirewallUserName;
    QLineEdit* txtFirewallPassword;
    QComboBox* comboFirewallType;
    QPushButton* cmdSave;
    QPushButton* cmdCancel;

private:
    void createControls();
    QWidget* createGeneralPage();
    QWidget* createFirewallPage();
    void watchEdits();
    void LoadLanguages();
    void LoadFirewallValues();
    void LoadGeneralValues();
    void chkFirewall_Click();
    void optDeleteLog_Click();
    void txtLogFileSize_Change();
    void cmdAdd_Click();
    void cmdRemove_Click();
    void lstExtFiles_AfterLabelEdit(QTreeWidgetItem* item);
    void TabOptions_Click();
    void cmdSave_Click();

    bool dataChanged_ = false;
    // The text an extension had before its edit, to undo a refused one.
    QString editedExtension_;
};
