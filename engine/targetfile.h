#pragma once

// The one descriptor through which every segment of a download writes its own offsets.

#include "platform/net/eventsocket.h"
#include "platform/textfile/filedescriptor.h"

#include <QString>
#include <QtGlobal>

#include <memory>

namespace engine {

class TargetFile {
public:
    // Opens path for writing, creating it when missing and never truncating it; nullptr (and
    // error set) when it cannot be opened.
    static std::shared_ptr<TargetFile> open(const QString& path, QString* error = nullptr);

    // This open made the file: it was not there before.
    bool created() const { return created_; }

    // Writes size bytes at offset; returns how many were written. Fewer than size means the
    // write failed and errorString() says why.
    qint64 writeAt(qint64 offset, const char* data, qint64 size);
    // Cuts the file to size bytes.
    bool truncate(qint64 size);
    // Every byte written so far is on the disk.
    bool sync();
    // A second descriptor of the same file (invalid when none is left), for a flush elsewhere.
    platform::FileDescriptor duplicate() const;
    qint64 size() const;
    // Moves what socket has waiting straight into the file at offset, never at or past end. A
    // write that fails sets errorString().
    platform::net::DrainResult drainFrom(platform::net::EventSocket& socket, platform::net::SocketFileDrain& drain,
        qint64 offset, qint64 end);
    // A regular file, not a device or a pipe.
    bool isRegular() const;
    QString errorString() const { return error_; }

private:
    TargetFile(int fd, bool created) : fd_(fd), created_(created) {}

    platform::FileDescriptor fd_;
    bool created_;
    QString error_;
};

} // namespace engine
