#pragma once

// Where a download writes. A new or replaced file is written to a temporary file beside it
// and renamed over it only when the download completed, so an aborted or failed download
// leaves the old file (or no file) behind. A resumed download writes into the file itself
// from the start offset. POSIX only.

#include "platform/net/socketfiledrain.h"
#include "platform/textfile/filedescriptor.h"

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace platform::ftpengine {

class LocalTarget {
public:
    // Throws FtpError(localFileError) when the file cannot be opened, or is shorter than a
    // resume's start offset.
    LocalTarget(const std::filesystem::path& path, std::int64_t startOffset);
    LocalTarget(const LocalTarget&) = delete;
    LocalTarget& operator=(const LocalTarget&) = delete;
    ~LocalTarget();

    void write(std::string_view bytes);
    // Moves what the socket has waiting straight into the file at offset, one copy per byte;
    // throws FtpError(localFileError) when the file cannot take them.
    platform::net::DrainResult drainFrom(int socket, platform::net::SocketFileDrain& drain, std::int64_t offset,
                                         platform::net::DrainBudget budget);
    // Flushes and puts the file in place.
    void commit();

private:
    std::filesystem::path path_;
    std::filesystem::path temporary_;   // empty when writing in place
    FileDescriptor fd_ {-1};
    bool committed_ = false;
};

} // namespace platform::ftpengine
