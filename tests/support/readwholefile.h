#pragma once

#include <QByteArray>
#include <QString>

// Every byte of the file; empty when it cannot be read.
QByteArray readWholeFile(const QString& path);
