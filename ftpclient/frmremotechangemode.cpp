/*
 * Nine check boxes in three rows by three columns each add their weight to the number in
 * txtNumericValue, or take it away, when toggled. chmodResult records which button closed the
 * dialog. The destructor saves the window's position under a fixed prefix.
 */
#include "ftpclient/frmremotechangemode.h"

#include "ftpclient/ftpsettings.h"
#include "ftpclient/ftpskinning.h"
#include "platform/ui/skin.h"
#include "platform/ui/skinlabel.h"
#include "shared/skinning.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Key prefix under which StoreWindowPosition keeps this window's place.
const QString positionPrefix = QStringLiteral("REMOTE CHANGE MODE");

} // namespace

frmRemoteChangeMode::frmRemoteChangeMode(platform::ui::Skin& skin, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("QuobraFTP - File/Folder Permission Change"));
    setModal(true);
    auto* permissions = new QGroupBox(QStringLiteral("Permissions"), this);
    auto* grid = new QGridLayout(permissions);
    const char* rows[] = {"Owner", "Group", "Other"};
    const char* columns[] = {"Read", "Write", "Execute"};
    for (int row = 0; row < 3; ++row) {
        grid->addWidget(new platform::ui::SkinLabel(QString::fromLatin1(rows[row]), permissions), row, 0);
        for (int column = 0; column < 3; ++column) {
            auto* box = new QCheckBox(QString::fromLatin1(columns[column]), permissions);
            chkPermission[row][column] = box;
            grid->addWidget(box, row, column + 1);
            // Owner read 400 ... other execute 1: the octal digits written as decimal.
            const int weight = (4 >> column) * (row == 0 ? 100 : row == 1 ? 10 : 1);
            connect(box, &QCheckBox::toggled, this, [this, weight](bool on) { permissionChanged(weight, on); });
        }
    }
    txtNumericValue = new QLineEdit(QStringLiteral("0"), this);
    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        // Set before accept() so the value is already in place when exec() returns.
        chmodResult = 1;
        accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, &frmRemoteChangeMode::reject);

    auto* value = new QHBoxLayout;
    value->addWidget(new platform::ui::SkinLabel(QStringLiteral("Numeric Value"), this));
    value->addWidget(txtNumericValue);
    value->addStretch();
    value->addWidget(cmdOK);
    value->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(permissions);
    layout->addLayout(value);

    skin.applySkin(this, QStringLiteral("secondForm"));
    ApplyFtpSkinToControls(this, skin);
    SkinFormControls(this, skin);
}

frmRemoteChangeMode::~frmRemoteChangeMode()
{
    // Runs on every destruction, whichever way the window was closed.
    StoreWindowPosition(positionPrefix, *this);
}

void frmRemoteChangeMode::reject()
{
    // Covers Escape and the title-bar close as well as "Cancel", since all of them end in
    // reject().
    chmodResult = 0;
    QDialog::reject();
}

void frmRemoteChangeMode::permissionChanged(int weight, bool on)
{
    // Starts from whatever the box holds now, including a number typed by hand. Ticking owner read
    // and then write from "0" gives 400 and then 600, and unticking write gives 400 again.
    const int value = txtNumericValue->text().trimmed().toInt();
    txtNumericValue->setText(QString::number(on ? value + weight : value - weight));
}
