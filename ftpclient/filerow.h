#pragma once

// One entry of the FTP client's file lists (lstLocalFileList, lstRemoteFileList): what the panes
// show and what the commands act on.

#include <QString>

#include <limits>

enum class FileKind : quint8 { File, Folder, Link };

struct FileRow {
    static constexpr qint64 noSize = -1;
    static constexpr qint64 noTime = std::numeric_limits<qint64>::min();

    QString name;
    FileKind kind = FileKind::File;
    qint64 size = noSize;       // bytes; noSize where the pane shows none (local folders)
    qint64 modified = noTime;   // seconds since 1970 UTC
    QString linkTarget;         // of a link, when the listing names it

    bool isFolder() const { return kind == FileKind::Folder; }
};
