/*
 * Builds the modal question shown when a transfer meets a file that already exists: two labels for
 * the source and destination details, each beside the same icon, an "Apply To All" box and four
 * answer buttons. Each button goes through answer(), which stores its value in eResumeFile, copies
 * the box into the caller's checkAll and closes the dialog. The close box and Escape go through
 * reject(), which stores Cancel instead. Ask fills the labels, blocks in exec() and returns the
 * stored answer with the box. The window's position is saved under one prefix both on reject and
 * in the destructor.
 */
#include "ftpclient/frmexist.h"

#include "ftpclient/ftpicons.h"
#include "ftpclient/ftpsettings.h"
#include "ftpclient/ftpskinning.h"
#include "platform/ui/skin.h"
#include "platform/ui/skinlabel.h"
#include "shared/skinning.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Key prefix under which StoreWindowPosition files this window's place. The destructor and reject
// both use it.
const QString positionPrefix = QStringLiteral("EXIST");

QPushButton* answerButton(const QString& caption, const QString& tip, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setToolTip(tip);
    button->setAutoDefault(false);
    return button;
}

// Both slots show the image at index 1 of lstImageList, drawn at 32 pixels in a fixed 36-pixel
// label, which leaves a small margin.
QLabel* picture(QWidget* parent)
{
    auto* image = new QLabel(parent);
    image->setPixmap(lstImageList(1).pixmap(32, 32));
    image->setFixedSize(36, 36);
    return image;
}

} // namespace

frmExist::frmExist(platform::ui::Skin& skin, bool& checkAll, QWidget* parent) : QDialog(parent), checkAll_(checkAll)
{
    setWindowTitle(QStringLiteral("File Exists!"));
    setModal(true);
    lblDescription = new platform::ui::SkinLabel(
        QStringLiteral("File already exists, how would you like program to handle it?"), this);
    lblSource = new platform::ui::SkinLabel(QStringLiteral("Source"), this);
    lblDestination = new platform::ui::SkinLabel(QStringLiteral("Destination"), this);
    // Plain text makes file names containing markup characters show literally, and word wrap fits
    // long paths.
    for (QLabel* label : {static_cast<QLabel*>(lblDescription), static_cast<QLabel*>(lblSource),
                          static_cast<QLabel*>(lblDestination)}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
    }
    imgSource = picture(this);
    imgDestination = picture(this);
    chkAll = new QCheckBox(QStringLiteral("Apply To All"), this);
    chkAll->setToolTip(QStringLiteral("Apply to all selected files and folders"));
    cmdOverwrite = answerButton(QStringLiteral("&Overwrite"), QStringLiteral("Overwrite this file"), this);
    cmdResume = answerButton(QStringLiteral("&Resume"), QStringLiteral("Resume transfer of this file"), this);
    cmdCancel = answerButton(QStringLiteral("&Cancel"), QStringLiteral("Cancel operation"), this);
    cmdSkip = answerButton(QStringLiteral("Skip"), QStringLiteral("Skip this file"), this);
    connect(cmdOverwrite, &QPushButton::clicked, this, [this] { answer(Overwrite); });
    connect(cmdResume, &QPushButton::clicked, this, [this] { answer(Resume); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { answer(Cancel); });
    connect(cmdSkip, &QPushButton::clicked, this, [this] { answer(Skip); });

    auto* files = new QGridLayout;
    files->addWidget(imgSource, 0, 0);
    files->addWidget(lblSource, 0, 1);
    files->addWidget(imgDestination, 1, 0);
    files->addWidget(lblDestination, 1, 1);
    files->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chkAll);
    buttons->addStretch();
    for (QPushButton* button : {cmdOverwrite, cmdResume, cmdCancel, cmdSkip})
        buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblDescription);
    layout->addLayout(files);
    layout->addLayout(buttons);
    resize(460, 190);

    skin.applySkin(this, QStringLiteral("secondForm"));
    ApplyFtpSkinToControls(this, skin);
    SkinFormControls(this, skin);
}

frmExist::~frmExist()
{
    StoreWindowPosition(positionPrefix, *this);
}

ExistAnswer frmExist::Ask(const QString& source, const QString& destination)
{
    lblSource->setText(source);
    lblDestination->setText(destination);
    exec();
    // The box is read again after exec, so the returned flag matches what the user last left
    // ticked.
    return {eResumeFile, chkAll->isChecked()};
}

void frmExist::answer(qint32 value)
{
    eResumeFile = value;
    checkAll_ = chkAll->isChecked();
    // Every button closes with the Accepted code; the actual choice travels in eResumeFile.
    done(QDialog::Accepted);
}

void frmExist::reject()
{
    // Closing without a button counts as Cancel, and the box is still copied to the caller.
    eResumeFile = Cancel;
    checkAll_ = chkAll->isChecked();
    StoreWindowPosition(positionPrefix, *this);
    QDialog::reject();
}
