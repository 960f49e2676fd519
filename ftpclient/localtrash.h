#pragma once

// The desktop's trash (the freedesktop trash folders) for the local pane.

#include <QString>
#include <QStringList>

#include <optional>

// Moves the file or folder at path to the trash; the reason when it could not.
std::optional<QString> SendToRecycleBin(const QString& path);

// The trash folders of the user: the one of the data home ($XDG_DATA_HOME/Trash), then those of
// the folder roots given (root/.Trash/<uid> and root/.Trash-<uid>), as base folder and the trash
// below it.
struct TrashFolder {
    QString base;
    QString trash;
};
QList<TrashFolder> TrashFolders(const QStringList& roots);

// Deletes what the trash folders hold for good; links in them are removed, never followed, and
// no part of a trash folder's path below its base is followed either. A missing trash folder is
// no failure; the first other failure's description is returned.
std::optional<QString> EmptyRecycleBin(const QList<TrashFolder>& folders);
