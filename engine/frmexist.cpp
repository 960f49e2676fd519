/*
 * Builds the modal dialog that asks what a starting download does with a target file that already
 * exists, and records the choice in ExistAction. Overwrite and Resume each store their code and
 * close the dialog with accept. Cancel, Escape and the frame's close button all end in reject,
 * which stores the cancel code.
 */
#include "engine/frmexist.h"

#include "engine/secondformskin.h"
#include "platform/ui/skinlabel.h"
#include "shared/modsettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// These are the codes ExistAction takes. Overwrite and Resume both end in accept, so a caller must
// read ExistAction after exec() returns to tell them apart.
constexpr int overwrite = 0;
constexpr int resume = -1;
constexpr int cancel = -2;
}

frmExist::frmExist(QWidget* parent)
    : QDialog(parent)
    , picWarning(new QLabel(this))
    , lblWarning(new platform::ui::SkinLabel(QStringLiteral("The file already exists at this location!  What would you like to do?"), this))
    , cmdOverwrite(new QPushButton(QStringLiteral("&Overwrite File"), this))
    , cmdResume(new QPushButton(QStringLiteral("&Resume"), this))
    , Command3(new QPushButton(QStringLiteral("&Cancel"), this))
{
    setObjectName(QStringLiteral("frmExist"));
    setWindowTitle(QStringLiteral("File Already Exists!?"));
    setModal(true);

    // The warning icon uses the style's message-box icon size, so it matches the platform's own
    // message boxes.
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    picWarning->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(iconSize));
    lblWarning->setObjectName(QStringLiteral("lblWarning"));
    lblWarning->setWordWrap(true);
    cmdOverwrite->setObjectName(QStringLiteral("cmdOverwrite"));
    cmdResume->setObjectName(QStringLiteral("cmdResume"));
    Command3->setObjectName(QStringLiteral("Command3"));
    // No button is auto-default, so pressing Enter does not set off whichever button has focus.
    cmdOverwrite->setAutoDefault(false);
    cmdResume->setAutoDefault(false);
    Command3->setAutoDefault(false);

    auto* message = new QHBoxLayout;
    message->addWidget(picWarning, 0, Qt::AlignTop);
    message->addWidget(lblWarning, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdOverwrite);
    buttons->addWidget(cmdResume);
    buttons->addWidget(Command3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(message);
    layout->addLayout(buttons);

    connect(cmdOverwrite, &QPushButton::clicked, this, &frmExist::cmdOverwrite_Click);
    connect(cmdResume, &QPushButton::clicked, this, &frmExist::cmdResume_Click);
    connect(Command3, &QPushButton::clicked, this, &frmExist::Command3_Click);

    skinSecondForm(this);
}

void frmExist::reject()
{
    // The code is stored before the base reject, so every way of rejecting leaves ExistAction set
    // to cancel.
    ExistAction = cancel;
    QDialog::reject();
}

void frmExist::cmdOverwrite_Click()
{
    ExistAction = overwrite;
    accept();
}

void frmExist::cmdResume_Click()
{
    ExistAction = resume;
    accept();
}

void frmExist::Command3_Click()
{
    // Cancel goes through reject, so the cancel code is set in one place only.
    reject();
}
