/*
 * Builds a small modal prompt with a description label, a single-line edit and OK/Cancel buttons,
 * skinned like the other secondary forms. Its accept and reject overrides set bCancel before
 * closing, so the caller reads the outcome from that flag after the dialog returns.
 */
#include "ftpclient/frminputdlg.h"

#include "platform/ui/skin.h"
#include "platform/ui/skinlabel.h"
#include "shared/skinning.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmInputDlg::frmInputDlg(platform::ui::Skin& skin, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Title"));
    setModal(true);
    lblDescription = new platform::ui::SkinLabel(this);
    lblDescription->setTextFormat(Qt::PlainText);
    lblDescription->setWordWrap(true);
    txtInput = new QLineEdit(this);
    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    // As the default button, OK answers Enter.
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    connect(cmdOK, &QPushButton::clicked, this, &frmInputDlg::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &frmInputDlg::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblDescription);
    layout->addWidget(txtInput);
    layout->addLayout(buttons);
    resize(380, 130);

    skin.applySkin(this, QStringLiteral("secondForm"));
    SkinFormControls(this, skin);
}

// Runs for OK and for Enter.
void frmInputDlg::accept()
{
    bCancel = false;
    QDialog::accept();
}

// Runs for Cancel, for the close box and for Escape.
void frmInputDlg::reject()
{
    bCancel = true;
    QDialog::reject();
}
