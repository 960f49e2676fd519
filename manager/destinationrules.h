#pragma once

// Where a URL accepted for downloading now is saved, by the destination snapshot.

#include <QDate>
#include <QString>

struct Destination {
    enum class Action { Start, Queue, Prompt };
    Action action;
    QString target;  // the file to save to for Start and Queue
};

// The last folder used joined with the URL's file name: where a URL goes that the intake queues.
QString defaultSavePath(const QString& url);

// defaultPath: defaultSavePath(url). A sub-folder rule creates its folder (the last level only);
// a folder that cannot be made is not an error.
Destination chooseDestination(const QString& url, const QString& defaultPath, const QDate& today);

// An outside name made fit to be one folder level: "/", "\" and control characters become "_",
// and an empty name, "." or ".." becomes "_".
QString safeFolderName(const QString& name);

// The server of a URL without any "user:password@" before it.
QString serverFolderName(const QString& url);
