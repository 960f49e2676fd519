/*
 * Builds a read-only dialog describing one local path from a QFileInfo: a heading with a picture
 * and the name, then labelled rows that addField fills in. Each row's value label is given its row
 * label as object name, which is how field() later finds it. The helpers below turn the permission
 * bits and the kind of entry into text, while size and date text come from the shared formatting
 * functions.
 */
#include "ftpclient/frmproperties.h"

#include "ftpclient/datetext.h"
#include "ftpclient/ftpicons.h"
#include "shared/utilities.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Walks the nine bits from owner to other, adding a letter or '-' for each and shifting the same
// bit into an integer, then prints that integer in base 8, padded to three digits. For owner
// read-write and read for the rest, the bits 110100100 give "rw-r--r-- (644)".
QString permissionText(QFile::Permissions permissions)
{
    const std::pair<QFile::Permission, char> bits[] = {
        {QFile::ReadOwner, 'r'}, {QFile::WriteOwner, 'w'}, {QFile::ExeOwner, 'x'},
        {QFile::ReadGroup, 'r'}, {QFile::WriteGroup, 'w'}, {QFile::ExeGroup, 'x'},
        {QFile::ReadOther, 'r'}, {QFile::WriteOther, 'w'}, {QFile::ExeOther, 'x'},
    };
    QString text;
    int octal = 0;
    for (const auto& [bit, letter] : bits) {
        const bool on = permissions.testFlag(bit);
        text += on ? QChar::fromLatin1(letter) : u'-';
        octal = octal * 2 + (on ? 1 : 0);
    }
    return text + QStringLiteral(" (%1)").arg(octal, 3, 8, QLatin1Char('0'));
}

QString kindOf(const QFileInfo& info)
{
    // Checked first because isDir and isFile answer for the link's target rather than the link.
    if (info.isSymLink())
        return QStringLiteral("Link to ") + info.symLinkTarget();
    if (info.isDir())
        return QStringLiteral("Folder");
    // "report.txt" gives "TXT File"; a name with no suffix gives plain "File".
    if (info.isFile())
        return info.suffix().isEmpty() ? QStringLiteral("File") : info.suffix().toUpper() + QStringLiteral(" File");
    return QStringLiteral("Special file");
}

} // namespace

frmProperties::frmProperties(const QString& path, QWidget* parent) : QDialog(parent)
{
    QFileInfo info(path);
    // A path such as a drive or file-system root has an empty file name, so the whole path is
    // shown instead.
    const QString name = info.fileName().isEmpty() ? path : info.fileName();
    setWindowTitle(name + QStringLiteral(" Properties"));

    auto* heading = new QHBoxLayout;
    auto* picture = new QLabel(this);
    // The numbers match the image list: 3 a link, 2 a folder, 1 a file; a missing path also gets
    // the file picture.
    const int icon = info.isSymLink() ? 3 : info.isDir() ? 2 : 1;
    picture->setPixmap(lstImageList(icon).pixmap(32, 32));
    auto* title = new QLabel(name, this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    heading->addWidget(picture);
    heading->addWidget(title, 1);

    fields_ = new QFormLayout;
    // A broken link does not exist itself but is still a link, so it is described rather than
    // marked missing.
    addField(QStringLiteral("Type:"), info.exists() || info.isSymLink() ? kindOf(info) : QStringLiteral("Missing"));
    addField(QStringLiteral("Location:"), QDir::toNativeSeparators(info.absolutePath()));
    // A link shows where it leads, not the size of what is there.
    if (info.isDir() && !info.isSymLink()) {
        // Counts hidden and system entries too, leaving out "." and "..".
        const qsizetype count = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                     | QDir::NoDotAndDotDot).size();
        addField(QStringLiteral("Contains:"), QStringLiteral("%1 item(s)").arg(count));
    } else if (info.isFile() && !info.isSymLink()) {
        addField(QStringLiteral("Size:"),
                 FormatSize(double(info.size())) + QStringLiteral(" (%1 bytes)").arg(info.size()));
    }
    const auto timeOf = [&info](QFileDevice::FileTime which) {
        return GeneralDateText(info.fileTime(which));
    };
    addField(QStringLiteral("Created:"), timeOf(QFileDevice::FileBirthTime));
    addField(QStringLiteral("Modified:"), timeOf(QFileDevice::FileModificationTime));
    addField(QStringLiteral("Accessed:"), timeOf(QFileDevice::FileAccessTime));
    addField(QStringLiteral("Permissions:"), permissionText(info.permissions()));
    addField(QStringLiteral("Owner:"), info.owner() + u':' + info.group());

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(heading);
    layout->addWidget(line);
    layout->addLayout(fields_);
    layout->addStretch();
    layout->addWidget(buttons);
    resize(380, 300);
}

void frmProperties::addField(const QString& label, const QString& value)
{
    // An empty value adds no row, so field() returns an empty string for that label.
    if (value.isEmpty())
        return;
    auto* shown = new QLabel(value, this);
    shown->setObjectName(label);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    shown->setWordWrap(true);
    fields_->addRow(label, shown);
}

QString frmProperties::field(const QString& label) const
{
    // Searches all children for the object name that addField set.
    const auto* shown = findChild<QLabel*>(label);
    return shown ? shown->text() : QString();
}
