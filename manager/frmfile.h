#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace platform::ui {
class SkinLabel;
}

// The save-as prompt: on load it asks for the file at once, then the user can change the path
// and start the download, queue it or drop it. One prompt at a time; URLs that arrive while it is
// open wait their turn.
class frmFile : public QDialog {
    Q_OBJECT
public:
    // The one prompt of the program, created on first use.
    static frmFile& instance();

    // Loads the prompt for url (the save-as dialog runs before this returns) and shows it modeless,
    // owned by owner. While the prompt is loaded the URL waits and is prompted for after it.
    static void prompt(const QString& url, QWidget* owner);

    // The program ends: the URL of an open prompt, and every URL waiting for it, stays in the queue
    // as "Download Later" keeps it, with the path chosen so far or else the intake's own path; the
    // prompt closes. Also when the display is gone: nothing here waits for the window system.
    static void keepForLater();

    bool isLoaded() const { return loaded_; }
    // URLs waiting for the prompt, oldest first.
    const QStringList& pendingUrls() const { return pending_; }

    // The URL being prompted for.
    QString URL;

    QGroupBox* Frame1;
    platform::ui::SkinLabel* lblURL;
    QLineEdit* txtURL;
    platform::ui::SkinLabel* lblSaveAS;
    QLineEdit* txtSaveTo;
    QPushButton* cmdChange;
    QPushButton* cmdBeginDown;
    QPushButton* cmdDownLater;
    QPushButton* cmdCancel;

    // Closing through the frame or Escape drops the URL, as Cancel does.
    void reject() override;

private:
    explicit frmFile(QWidget* parent = nullptr);
    static QPointer<frmFile>& window();

    void Form_Load();
    void cmdChange_Click();
    void cmdBeginDown_Click();
    void cmdDownLater_Click();
    void cmdCancel_Click();
    // Hides the prompt and clears it for the next load; a waiting URL is prompted for next.
    void unload();
    void promptNext();

    bool loaded_ = false;
    bool changeOpen_ = false;
    QStringList pending_;
};
