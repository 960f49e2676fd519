/*
 * Reads a whole file, yielding empty bytes when opening fails.
 */
#include "tests/support/readwholefile.h"

#include <QFile>

QByteArray readWholeFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
