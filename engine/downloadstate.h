#pragma once

// What a download window knows about the download it carries: the record that the starters
// fill and the main window reads, and the state that its HTTP and FTP sides and its timers
// share. A new download starts from a fresh state; a retry of the same download keeps it.
// File positions are 1-based: the byte at offset k is written at position k + 1.

#include "engine/frontend.h"
#include "engine/segments.h"
#include "engine/targetfile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <chrono>
#include <memory>
#include <optional>

struct ParsedUrl;

struct DownloadRecord {
    qint64 intRecievedBytes = 0;
    qint64 intFileSize = 0;
    double intTransferRate = 0;
    int intAssignedIndex = 0;
    QString strSaveTo;
    QString strURL;
    QString strServer;
    QString strFile;
    QString strUserName;
    QString strPassword;
    int intPort = 0;
    QString strFilePath;
    bool HTTPMODE = false;
    bool FTPMODE = false;
    engine::RowHandle lstItem;

    // Fills the fields that ParseURL gives.
    void setParsedUrl(const ParsedUrl& parsed);
    // A cell of the download's queue row, while it has one.
    void setRowCell(engine::Column column, const QString& text) const
    {
        if (lstItem)
            lstItem->setCell(column, text);
    }
};

struct DownloadState {
    // This download's answer to the file-exists question, taken when it started, so that a
    // later answer given to another download does not reach it.
    qint32 intExistAction = 0;
    // StartDownload has run for this download; a later run is a retry.
    bool blnStarted = false;

    // Reply headers and FTP replies, shown by "Server Data".
    QString strTranscript;
    qint16 intTimeLeft = 0;

    // HTTP probe
    bool blnFindLink = false;
    qint16 intRedirects = 0;
    QByteArray strProbeReply;
    qint64 lngContentLength = 0;
    // What ranged requests name in If-Range: the probe's entity tag or date, if it gave one.
    QByteArray validator;
    // The user's answer to "Use segmented?", kept for a download that starts over.
    std::optional<bool> segmentedAnswer;
    // Times the file changed on the server and the download started over.
    int startOvers = 0;

    // Segments: 0 for one connection, else 2 to 6. lngSegStart[n] holds the file size.
    quint8 bytSegCount = 0;
    engine::SegmentStarts lngSegStart{};
    engine::SegmentPositions lngSegPos{};
    // Every segment's handle is the one descriptor of the target file.
    std::array<std::shared_ptr<engine::TargetFile>, engine::maxSegments> intFileNum;
    std::array<bool, engine::maxSegments> blnSegResume{};
    bool blnKeepPositions = false;

    // FTP login
    QByteArray strFTPReply;
    QString strFTPCode;
    qint16 intFTPState = 0;
    bool blnPortSent = false;
    bool blnPasvDone = false;
    quint16 sngDataPort = 0;

    // Progress and retries
    qint64 lngLastSample = 0;
    // The received count at the last stall check: a stall is a whole period without a byte.
    qint64 stallSample = 0;
    double dblElapsed = 0;
    qint16 intRetryCount = 0;

    // The size is known and the file and its segments are prepared.
    bool planned = false;
    // This download made the target file; it was not there before.
    bool createdTarget = false;
    // Paused by the stall timer, which may resume it; a pause of the user's stays.
    bool pausedByStall = false;
    // What the percent displays show, so that unchanged values are not set again.
    int shownPercent = -1;
    std::array<int, engine::maxSegments> shownBars{-1, -1, -1, -1, -1, -1};
    // Before this moment the displays do not follow the bytes.
    std::chrono::steady_clock::time_point nextDisplay{};
    // Failures already told in a box: a retry that meets one again tells nothing more.
    QStringList failuresTold;
    // A server status that a retry may still mend; the download fails with it when none is left.
    QString retryStatus;

    // Bytes written so far over all segments.
    qint64 receivedBytes() const { return engine::receivedBytes(bytSegCount, lngSegStart, lngSegPos); }
};
