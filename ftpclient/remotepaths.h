#pragma once

// Absolute remote paths as the server names its folders: "/" separated, "/" the root.

#include <QString>

#include <optional>

// folder/name; name alone when it is absolute already.
QString JoinRemotePath(const QString& folder, const QString& name);
// The folder that holds path: "/a" for "/a/b", "/" for "/a" and for "/".
QString RemoteParentPath(const QString& path);
// Whether path is folder itself or lies below it.
bool IsInsideRemoteFolder(const QString& path, const QString& folder);
// Two paths of one folder, a trailing "/" aside.
bool SameRemoteFolder(const QString& a, const QString& b);

// The local path a name from the server takes in localFolder; nullopt when the name would not
// be a file of that folder (empty, ".", "..", a "/", a control character).
std::optional<QString> LocalPathOfRemoteName(const QString& localFolder, const QString& name);
// The log line of a name skipped for that.
QString SkippedRemoteNameLine(const QString& name);
