#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "tests/support/wholefile.h"

// Lower-case hex SHA-256 of a file; empty when it cannot be read.
QByteArray sha256OfFile(const QString &path);

// Deterministic content: any slice can be computed alone, so a test can check a range
// of a large file without reading the whole file.
QByteArray testFileBytes(quint64 seed, qint64 offset, qint64 length);
// Writes size bytes of testFileBytes(seed, 0, size), creating or replacing the file.
bool makeTestFile(const QString &path, qint64 size, quint64 seed);
// A file of size zero bytes that takes (almost) no disk space.
bool makeSparseFile(const QString &path, qint64 size);
