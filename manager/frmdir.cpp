/*
 * Lets the user pick a folder. The drive box lists the mounted volumes, and the folder list shows
 * the open folder's chain of parents, indented by depth, followed by its sub-folders. Each item
 * shows an indented name and keeps its full path under pathRole. Double-clicking an item opens
 * that path through setDirPath, after which the path box shows the open folder. OK stores the path
 * box's text in strDirPath and accepts.
 */
#include "manager/frmdir.h"

#include "shared/language.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStorageInfo>
#include <QVBoxLayout>

namespace {

constexpr int pathRole = Qt::UserRole;

QListWidgetItem* folderItem(const QString& path, const QString& name, int depth)
{
    // Two spaces per level: an item at depth 3 gets six leading spaces.
    auto* item = new QListWidgetItem(QString(depth * 2, u' ') + name);
    item->setData(pathRole, path);
    return item;
}

} // namespace

frmDir::frmDir(QWidget* parent)
    : QDialog(parent)
    , lstDrive(new QComboBox(this))
    , lstDir(new QListWidget(this))
    , txtPath(new QLineEdit(this))
    , Command1(new QPushButton(this))
    , Command2(new QPushButton(this))
{
    setWindowTitle(QStringLiteral("Select Directory"));
    resize(360, 340);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lstDrive);
    layout->addWidget(lstDir, 1);
    layout->addWidget(txtPath);
    layout->addLayout(buttons);
    Command1->setDefault(true);

    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady())
            lstDrive->addItem(volume.rootPath(), volume.rootPath());
    }

    Form_Load();

    connect(lstDrive, &QComboBox::activated, this, [this] { lstDrive_Change(); });
    connect(lstDir, &QListWidget::itemClicked, this, [this] { lstDir_Click(); });
    connect(lstDir, &QListWidget::itemDoubleClicked, this, &frmDir::lstDir_DblClick);
    connect(Command1, &QPushButton::clicked, this, &frmDir::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmDir::Command2_Click);
}

frmDir& frmDir::instance()
{
    // The QPointer becomes null once the window is deleted at quit, so a later call would build a
    // new one.
    static QPointer<frmDir> window;
    if (!window) {
        window = new frmDir;
        connect(qApp, &QCoreApplication::aboutToQuit, window, &QObject::deleteLater);
    }
    return *window;
}

void frmDir::Form_Load()
{
    setDirPath(QDir::currentPath());
    selectDriveOf(dirPath_);
    if (LangFile == QStringLiteral("Arabic.ini"))
        setLayoutDirection(Qt::RightToLeft);
    // A language file without these texts keeps the built-in captions rather than blank buttons.
    setWindowTitle(SetCaptionfromINI(QStringLiteral("03000"), windowTitle()));
    Command1->setText(SetCaptionfromINI(QStringLiteral("02006"), QStringLiteral("&Ok")));
    Command2->setText(SetCaptionfromINI(QStringLiteral("05004"), QStringLiteral("&Cancel")));
}

void frmDir::setDirPath(const QString& path)
{
    // Made absolute and cleaned, so a relative path or one with ".." parts yields the same chain
    // as its plain form.
    dirPath_ = QDir::cleanPath(QDir(path).absolutePath());
    lstDir->clear();
    // The open folder and each folder above it, root first.
    QStringList chain;
    // Walks upward until the root or a failing cdUp. For /home/user the chain becomes /, /home,
    // /home/user.
    for (QDir dir(dirPath_);; ) {
        chain.prepend(dir.absolutePath());
        if (dir.isRoot() || !dir.cdUp())
            break;
    }
    int depth = 0;
    for (const QString& folder : chain) {
        // A root is shown by its full path rather than by dirName.
        const QString name = QDir(folder).isRoot() ? folder : QDir(folder).dirName();
        lstDir->addItem(folderItem(folder, name, depth++));
    }
    lstDir->setCurrentRow(lstDir->count() - 1);
    const QDir open(dirPath_);
    // After the loop, depth equals the chain's length, so the sub-folders sit one level deeper
    // than the open folder. For /home/user they get depth 3.
    for (const QString& name : open.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
        lstDir->addItem(folderItem(QDir::cleanPath(open.filePath(name)), name, depth));
}

void frmDir::selectDriveOf(const QString& path)
{
    // Matches on the root path stored as each entry's data; a path on no listed volume leaves the
    // selection unchanged.
    const int index = lstDrive->findData(QStorageInfo(path).rootPath());
    if (index >= 0)
        lstDrive->setCurrentIndex(index);
}

void frmDir::lstDrive_Change()
{
    setDirPath(lstDrive->currentData().toString());
}

void frmDir::lstDir_Click()
{
    txtPath->setText(dirPath_);
}

void frmDir::lstDir_DblClick(QListWidgetItem* item)
{
    if (!item)
        return;
    setDirPath(item->data(pathRole).toString());
    lstDir_Click();
}

void frmDir::Command1_Click()
{
    strDirPath = txtPath->text();
    accept();
}

void frmDir::Command2_Click()
{
    // Calls QDialog::reject directly, since this class's reject calls back into this method.
    QDialog::reject();
}

void frmDir::reject()
{
    Command2_Click();
}
