/*
 * Reads, collects and writes whole files for tests. A failed read yields empty bytes, and a failed
 * write can report why.
 */
#include "tests/support/wholefile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

QByteArray readWholeFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QMap<QString, QByteArray> filesBelow(const QString& dir)
{
    QMap<QString, QByteArray> files;
    // The keys are the full paths the iterator yields. Unreadable files map to empty bytes, the
    // same as empty files.
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path, readWholeFile(path));
    }
    return files;
}

bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* why)
{
    QFile file(path);
    // A short write counts as failure. The folder is made first, so a path in a new subfolder
    // works.
    if (QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size())
        return true;
    if (why)
        *why = QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString());
    return false;
}
