/*
 * Implements a non-modal file search. findNow walks the chosen folder with QDirIterator on the GUI
 * thread and adds each entry whose name matches the mask to the result list. About every 50 ms it
 * processes pending events, so Stop and Close clicks get through and set stopRequested_, which the
 * loop checks before each entry. setSearching keeps Find Now and Stop enabled in opposite states.
 * The full path stored on each row lets a double-click open the file.
 */
#include "ftpclient/frmfindfiles.h"

#include "ftpclient/datetext.h"
#include "ftpclient/wildcard.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>

#include <chrono>

namespace {

// The row shows name and folder separately, so the full path is stored on column 0 for opening.
constexpr int pathRole = Qt::UserRole;
// How often the search lets the window answer the user.
constexpr auto responsiveEvery = std::chrono::milliseconds(50);

} // namespace

frmFindFiles::frmFindFiles(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Find File(s)"));
    txtNamed = new QLineEdit(QStringLiteral("*.*"), this);
    txtNamed->setObjectName(QStringLiteral("txtNamed"));
    txtLookIn = new QLineEdit(QDir::homePath(), this);
    txtLookIn->setObjectName(QStringLiteral("txtLookIn"));
    cmdBrowse = new QPushButton(QStringLiteral("Browse..."), this);
    chkSubfolders = new QCheckBox(QStringLiteral("Include subfolders"), this);
    chkSubfolders->setChecked(true);
    cmdFindNow = new QPushButton(QStringLiteral("Find Now"), this);
    cmdFindNow->setDefault(true);
    cmdStop = new QPushButton(QStringLiteral("Stop"), this);
    auto* cmdClose = new QPushButton(QStringLiteral("Close"), this);
    lstResults = new QTreeWidget(this);
    lstResults->setObjectName(QStringLiteral("lstResults"));
    lstResults->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("In Folder"), QStringLiteral("Size (bytes)"),
                                 QStringLiteral("Modified")});
    lstResults->setRootIsDecorated(false);
    lstResults->setUniformRowHeights(true);
    lstResults->setColumnWidth(0, 170);
    lstResults->setColumnWidth(1, 230);
    lstResults->setColumnWidth(2, 90);
    lblFound = new QLabel(this);

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Named:"), this), 0, 0);
    layout->addWidget(txtNamed, 0, 1, 1, 2);
    layout->addWidget(cmdFindNow, 0, 3);
    layout->addWidget(new QLabel(QStringLiteral("Look in:"), this), 1, 0);
    layout->addWidget(txtLookIn, 1, 1);
    layout->addWidget(cmdBrowse, 1, 2);
    layout->addWidget(cmdStop, 1, 3);
    layout->addWidget(chkSubfolders, 2, 1);
    layout->addWidget(cmdClose, 2, 3);
    layout->addWidget(lstResults, 3, 0, 1, 4);
    layout->addWidget(lblFound, 4, 0, 1, 4);
    layout->setColumnStretch(1, 1);
    resize(640, 420);

    connect(cmdFindNow, &QPushButton::clicked, this, &frmFindFiles::findNow);
    connect(cmdStop, &QPushButton::clicked, this, &frmFindFiles::stop);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::close);
    connect(cmdBrowse, &QPushButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Look in"), txtLookIn->text());
        if (!folder.isEmpty())
            txtLookIn->setText(folder);
    });
    connect(lstResults, &QTreeWidget::itemDoubleClicked, this, [](QTreeWidgetItem* item) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(item->data(0, pathRole).toString()));
    });
    // Starts idle: Find Now is enabled and Stop is disabled.
    setSearching(false);
}

void frmFindFiles::setSearching(bool searching)
{
    searching_ = searching;
    cmdFindNow->setEnabled(!searching);
    cmdStop->setEnabled(searching);
}

void frmFindFiles::findNow()
{
    // processEvents inside the loop can deliver another Find Now request, for example Enter on the
    // default button; this guard keeps a second search from starting inside the first.
    if (searching_)
        return;
    lstResults->clear();
    // A blank mask means every name, "*.*".
    const QString mask = txtNamed->text().trimmed().isEmpty() ? QStringLiteral("*.*") : txtNamed->text().trimmed();
    const QString folder = txtLookIn->text();
    // A missing folder is reported and the controls stay idle.
    if (!QFileInfo(folder).isDir()) {
        lblFound->setText(QStringLiteral("The folder %1 does not exist.").arg(folder));
        return;
    }
    // Cleared here so that a Stop pressed during an earlier search does not end this one at once.
    stopRequested_ = false;
    setSearching(true);
    lblFound->setText(QStringLiteral("Searching..."));
    // Hidden and system entries are included and "." and ".." are excluded. AllEntries means
    // folders can match too; they appear with an empty size.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    chkSubfolders->isChecked() ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    auto lastBreath = std::chrono::steady_clock::now();
    int found = 0;
    while (it.hasNext() && !stopRequested_) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (MatchesMask(info.fileName(), mask)) {
            auto* item = new QTreeWidgetItem(lstResults, {info.fileName(), info.path(),
                                                          info.isDir() ? QString() : QString::number(info.size()),
                                                          GeneralDateText(info.lastModified())});
            item->setData(0, pathRole, info.filePath());
            item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
            ++found;
        }
        // Checked after every entry. Once more than 50 ms have passed, pending clicks, paints and
        // closes are handled and the clock restarts.
        if (std::chrono::steady_clock::now() - lastBreath > responsiveEvery) {
            QCoreApplication::processEvents();
            lastBreath = std::chrono::steady_clock::now();
        }
    }
    // For example: "12 file(s) found. The search was stopped."
    lblFound->setText(QStringLiteral("%1 file(s) found.").arg(found)
                      + (stopRequested_ ? QStringLiteral(" The search was stopped.") : QString()));
    setSearching(false);
}

// Closing during a search also stops it, so the loop ends at its next check instead of running on
// hidden.
void frmFindFiles::closeEvent(QCloseEvent* event)
{
    stop();
    QDialog::closeEvent(event);
}
