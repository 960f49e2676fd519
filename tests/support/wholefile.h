#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <filesystem>

// Every byte of the file; empty when it cannot be read.
QByteArray readWholeFile(const QString& path);

// Every file below the folder, hidden ones too, with its bytes.
QMap<QString, QByteArray> filesBelow(const QString& dir);

// Creates or replaces the file with exactly these bytes, making its folder first. False when it
// cannot; why, when given, then says so.
bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* why = nullptr);

inline QByteArray readWholeFile(const std::filesystem::path& path)
{
    return readWholeFile(QString::fromStdString(path.string()));
}

inline bool writeWholeFile(const std::filesystem::path& path, const QByteArray& bytes)
{
    return writeWholeFile(QString::fromStdString(path.string()), bytes);
}
