#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include <vector>

class QAbstractItemModel;
class QComboBox;
class QPushButton;

// False at start-up; True once a URL has passed the intake's filters. Until then every URL goes
// to the save-as prompt, whatever the new-download option says.
extern bool UrlAddedThisRun;

// The site grab's mode: the type filter is skipped while it is on. Nothing turns it on.
extern bool SiteGrabMode;

// The add-URL window and the intake every URL passes through: typed or pasted here, dropped on
// the queue list or handed over by the click monitor (DownLoadURL).
class frmURL : public QDialog {
    Q_OBJECT
public:
    // The one add-URL window of the program, loaded (history and clipboard) when it is not.
    static frmURL& instance();

    // Whether the window is loaded now (asking instance() would load it).
    static bool isLoaded();

    // Runs the intake for URL without showing the window: a drop on the queue or the click monitor.
    void DownLoadURL(const QString& URL);

    QComboBox* txtURL;   // editable; its list is the history of URLs in both download lists, passwords masked
    QPushButton* cmdOK;

    void cmdOK_Click();

    // Closing through the frame or Escape unloads it; the next use loads it afresh.
    void reject() override;

private:
    explicit frmURL(QWidget* parent = nullptr);
    static QPointer<frmURL>& window();

    void Form_Load();
    // The intake of one URL, wherever it came from: checks, limit, filters, then the new-download
    // option. A URL handed over while a prompt of an earlier run is open runs nested in it.
    void takeURL(const QString& url);
    void AddHistURL();
    // Shows the main window's history in the box; the lists may then change under it while
    // the text the user typed or chose stays as it is.
    void showHistory(QAbstractItemModel* history);
    void holdText();
    void restoreText();
    void noteChosenEntry(int entry);
    // The URL the box stands for.
    QString enteredURL() const;
    // Empties the box's text, leaving its history.
    void clearText();
    void txtURL_KeyDown();
    // Hides the window and clears it, so that the next use loads it afresh.
    void unload();

    bool loaded_ = false;
    std::vector<QMetaObject::Connection> historyWatch_;
    // While the history changes: the box's text, cursor and selection to put back.
    bool historyChanging_ = false;
    QString heldText_;
    int heldCursor_ = 0;
    int heldSelectionStart_ = -1;
    int heldSelectionLength_ = 0;
    // The entry last chosen: its text as shown and the whole URL behind it.
    QString chosenShown_;
    QString chosenUrl_;
};
