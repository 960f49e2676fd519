#pragma once

// The target file as the segments of a download write it, for HTTP and FTP alike.

#include "engine/downloadstate.h"
#include "platform/net/eventsocket.h"

#include <QString>

namespace engine {

// Opens the target (never truncating it) as the handle of every segment of the plan; false
// with error set when it cannot be opened.
bool openSegmentFiles(DownloadState& dl, const QString& path, QString* error);
void closeSegmentFiles(DownloadState& dl);

// What a write for one segment did.
struct SegmentWrite {
    qint64 wanted = 0;    // the bytes that fit before the segment's end
    qint64 written = 0;
    QString error;        // why fewer than wanted were written
    bool failed() const { return !error.isEmpty(); }
};

// Writes bytes for segment i at its write position, never beyond its end, and moves the
// position on by what was written.
SegmentWrite writeSegmentBytes(DownloadState& dl, int i, const char* data, qint64 size);

// Moves what socket has waiting for segment i straight from the kernel into the file at its
// write position, never beyond its end, and moves the position on. The socket's buffered bytes
// must have been read (writeSegmentBytes) first.
SegmentWrite drainSegmentBytes(DownloadState& dl, int i, platform::net::EventSocket& socket,
    platform::net::SocketFileDrain& drain);

// "Cannot open the file: " and "Cannot write to the file: " with the reason.
QString cannotOpenText(const QString& reason);
QString cannotWriteText(const QString& reason);

} // namespace engine
