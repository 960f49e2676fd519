/*
 * Runs one modeless save-as prompt at a time. prompt loads it, and Form_Load opens the save dialog
 * at once; a cancelled dialog unloads the prompt again. loaded_ is the state everything checks:
 * while it is set, further URLs queue in pending_. unload clears the fields and schedules
 * promptNext through a queued call, so the next URL is prompted for after the current event
 * returns. keepForLater turns the prompt and the queue into later downloads when the program ends,
 * even while the save dialog is open.
 */
#include "manager/frmfile.h"

#include "engine/downloadforms.h"
#include "engine/secondformskin.h"
#include "manager/destinationrules.h"
#include "manager/frmmain.h"
#include "manager/mainform.h"
#include "manager/settingsholder.h"
#include "manager/windowowner.h"
#include "platform/ui/skin.h"
#include "platform/ui/skinlabel.h"
#include "shared/ccommondialog.h"
#include "shared/language.h"
#include "shared/modsettings.h"
#include "shared/skinning.h"
#include "shared/urlnames.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {

const QString allFilesFilter = QStringLiteral("All Files(*.*)|*.*");

QString folderOf(const QString& path)
{
    // A path with no folder part, such as a bare file name, falls back to the last save folder.
    const QString folder = QString::fromStdString(parentFolderOf(path.toStdString()));
    return folder.isEmpty() ? lastSaveFolder() : folder;
}

} // namespace

frmFile::frmFile(QWidget* parent)
    : QDialog(parent)
    , Frame1(new QGroupBox(QStringLiteral("&File Info"), this))
    , lblURL(new platform::ui::SkinLabel(QStringLiteral("URL:"), Frame1))
    , txtURL(new QLineEdit(Frame1))
    , lblSaveAS(new platform::ui::SkinLabel(QStringLiteral("Save As:"), Frame1))
    , txtSaveTo(new QLineEdit(Frame1))
    , cmdChange(new QPushButton(QStringLiteral("C&hange"), Frame1))
    , cmdBeginDown(new QPushButton(QStringLiteral("&Begin Download"), this))
    , cmdDownLater(new QPushButton(QStringLiteral("&Download Later"), this))
    , cmdCancel(new QPushButton(QStringLiteral("&Cancel"), this))
{
    setWindowTitle(QStringLiteral("Download File"));
    resize(460, 170);
    auto* grid = new QGridLayout(Frame1);
    grid->addWidget(lblURL, 0, 0);
    grid->addWidget(txtURL, 0, 1, 1, 2);
    grid->addWidget(lblSaveAS, 1, 0);
    grid->addWidget(txtSaveTo, 1, 1);
    grid->addWidget(cmdChange, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdBeginDown);
    buttons->addWidget(cmdDownLater);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
    layout->addLayout(buttons);
    cmdBeginDown->setDefault(true);

    connect(cmdChange, &QPushButton::clicked, this, &frmFile::cmdChange_Click);
    connect(cmdBeginDown, &QPushButton::clicked, this, &frmFile::cmdBeginDown_Click);
    connect(cmdDownLater, &QPushButton::clicked, this, &frmFile::cmdDownLater_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmFile::cmdCancel_Click);
}

QPointer<frmFile>& frmFile::window()
{
    // Shared by instance and keepForLater; keepForLater reads it directly so that ending the
    // program never creates a prompt.
    static QPointer<frmFile> window;
    return window;
}

frmFile& frmFile::instance()
{
    if (!window()) {
        window() = new frmFile;
        connect(qApp, &QCoreApplication::aboutToQuit, window(), &QObject::deleteLater);
    }
    return *window();
}

void frmFile::keepForLater()
{
    frmFile* prompt = window();
    if (!prompt)
        return;
    // Emptied before unload runs, so unload finds nothing waiting and schedules no further prompt.
    const QStringList waiting = std::exchange(prompt->pending_, {});
    if (prompt->loaded_ && !prompt->txtURL->text().isEmpty()) {
        const QString url = prompt->txtURL->text();
        // Still in its save-as dialog: no path is chosen yet.
        const QString chosen = prompt->txtSaveTo->text();
        AddLaterDownload(url, chosen.isEmpty() ? defaultSavePath(url) : chosen);
    }
    for (const QString& url : waiting)
        AddLaterDownload(url, defaultSavePath(url));
    prompt->unload();
}

void frmFile::prompt(const QString& url, QWidget* owner)
{
    frmFile& window = instance();
    if (window.loaded_) {
        window.pending_.append(url);
        window.raise();
        return;
    }
    setWindowOwner(window, owner);
    window.URL = url;
    window.Form_Load();
    // Form_Load unloads again when the save dialog is cancelled, so the prompt is shown only if it
    // is still loaded.
    if (window.loaded_)
        window.show();
}

void frmFile::Form_Load()
{
    // Set before the save dialog runs its own loop, so a URL arriving meanwhile queues instead of
    // loading the prompt twice.
    loaded_ = true;
    skinSecondForm(this);
    txtURL->setText(URL);
    if (txtSaveTo->text().isEmpty()) {
        cCommonDialog dialog;
        dialog.DialogTitle = SetCaptionfromINI(QStringLiteral("06007"), QStringLiteral("[Save file to?]"));
        dialog.Filter = allFilesFilter;
        dialog.fileName = URL.mid(URL.lastIndexOf(u'/') + 1);
        dialog.InitDir = lastSaveFolder();
        dialog.flags = cCommonDialog::cdlOFNOverwritePrompt;
        dialog.ShowSave();
        // The program ended while the dialog was open; the URL is in the queue.
        if (!loaded_)
            return;
        // An empty name means the dialog was cancelled, and the URL is dropped.
        if (dialog.fileName.isEmpty()) {
            unload();
            return;
        }
        txtSaveTo->setText(dialog.fileName);
        LastSavePath = dialog.fileName;
    }
    platform::ui::Skin& skin = skinSecondForm(this);
    ApplySkinToControls(this, skin);
    // A button that had the focus when the window last closed would be the default again, and
    // Enter would no longer begin the download.
    cmdBeginDown->setDefault(true);
    cmdBeginDown->setFocus();
}

void frmFile::cmdChange_Click()
{
    // The dialog is owned by the main window, so this button can be clicked again while it is open.
    if (changeOpen_)
        return;
    cCommonDialog dialog;
    dialog.DialogTitle = QStringLiteral("Save file to...");
    dialog.Filter = allFilesFilter;
    dialog.FileTitle = txtSaveTo->text();
    dialog.InitDir = folderOf(txtSaveTo->text());
    dialog.hwnd = mainForm();
    dialog.flags = cCommonDialog::cdlOFNOverwritePrompt;
    // changeOpen_ stays set for as long as ShowSave runs, so a second click meanwhile returns at
    // once.
    changeOpen_ = true;
    dialog.ShowSave();
    changeOpen_ = false;
    // A cancelled dialog leaves the current path in place.
    if (!dialog.fileName.isEmpty())
        txtSaveTo->setText(dialog.fileName);
}

void frmFile::cmdBeginDown_Click()
{
    // Nothing happens until both boxes hold text, and the prompt stays open.
    if (txtSaveTo->text().isEmpty() || txtURL->text().isEmpty())
        return;
    const QString url = txtURL->text();
    const QString path = txtSaveTo->text();
    ExistAction = 0;
    if (frmMain* main = mainForm())
        main->lstMain->setVisible(true);
    StartNewDownload(url, path, -1);
    // Unloaded after the download starts, which also moves on to any waiting URL.
    unload();
}

void frmFile::cmdDownLater_Click()
{
    if (txtSaveTo->text().isEmpty() || txtURL->text().isEmpty())
        return;
    const QString url = txtURL->text();
    const QString path = txtSaveTo->text();
    AddLaterDownload(url, path);
    unload();
}

void frmFile::cmdCancel_Click()
{
    unload();
}

void frmFile::reject()
{
    cmdCancel_Click();
}

void frmFile::unload()
{
    hide();
    loaded_ = false;
    URL.clear();
    txtURL->clear();
    txtSaveTo->clear();
    // Queued rather than called, so the next prompt, whose save dialog blocks, starts only after
    // the current click has been handled.
    if (!pending_.isEmpty())
        QMetaObject::invokeMethod(this, &frmFile::promptNext, Qt::QueuedConnection);
}

void frmFile::promptNext()
{
    // A prompt loaded directly since unload has taken the place; its own unload will schedule the
    // next one.
    if (loaded_ || pending_.isEmpty())
        return;
    // Oldest first, with the current parent widget as owner.
    prompt(pending_.takeFirst(), parentWidget());
}
