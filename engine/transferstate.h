#pragma once

// Per-download state of the transfer machinery, kept in the window's DownloadState so that a
// new download starts from a fresh one.

#include "engine/httpreply.h"
#include "engine/segments.h"

#include <QString>

#include <array>

namespace engine {

// Shared by HTTP and FTP.
struct TransferProgress {
    bool planned = false;        // the file and the segment plan are prepared
    bool completed = false;      // counted and moved to the completed list
    bool failed = false;         // ended with a status; nothing resumes it
    bool pausedByStall = false;  // paused by the stall timer, which may resume it
    int shownPercent = -1;       // what the percent displays show, so unchanged values are not set again
    std::array<int, maxSegments> shownBars{-1, -1, -1, -1, -1, -1};
};

// Receive state of one HTTP transfer connection.
struct HttpLink {
    HttpHeaderReader header;
    qint64 requestedFirst = 0;
    qint64 positionAtConnect = 0;
    int closesWithoutProgress = 0;
    quint64 reconnectTicket = 0;   // a scheduled reconnect runs only while this still matches
    bool refused = false;          // the server refused the segment; it waits for a resume
};

struct HttpTransfer {
    HttpHeaderReader probe;
    QString currentUrl;       // redirects resolve against it
    int redirects = 0;        // followed in this download
    bool onPartialReplies = false;   // the transfer runs on wsHTTP1 (the probe got a 206)
    std::array<HttpLink, maxSegments> links;
};

} // namespace engine
