/*
 * Lets every segment of a download write into one shared TargetFile at its own offset without
 * passing the next segment's start. Each write moves the segment's 1-based position forward.
 * Failures come back as text in SegmentWrite rather than as a stop.
 */
#include "engine/segmentfile.h"

#include <algorithm>

namespace engine {

bool openSegmentFiles(DownloadState& dl, const QString& path, QString* error)
{
    // The file is opened only when slot 0 is empty, so a second call keeps the existing handle.
    if (!dl.intFileNum[0]) {
        dl.intFileNum[0] = TargetFile::open(path, error);
        if (!dl.intFileNum[0])
            return false;
        // Once any open has created the target, createdTarget stays true.
        dl.createdTarget = dl.createdTarget || dl.intFileNum[0]->created();
    }
    // Every further slot shares the same pointer, so all segments write through one file.
    for (int i = 1; i < segmentsInPlan(dl.bytSegCount); ++i)
        dl.intFileNum[i] = dl.intFileNum[0];
    return true;
}

void closeSegmentFiles(DownloadState& dl)
{
    for (auto& file : dl.intFileNum)
        file.reset();
}

namespace {

QString closedText()
{
    return QStringLiteral("it is closed");
}

} // namespace

SegmentWrite writeSegmentBytes(DownloadState& dl, int i, const char* data, qint64 size)
{
    SegmentWrite result;
    // Positions are 1-based, so the byte offset is one less.
    const qint64 offset = dl.lngSegPos[i] - 1;
    // With the position at 901 (offset 900), the next start at 1000 and 500 bytes offered, 100 are
    // wanted; at or past the end, this clamps to 0.
    result.wanted = std::max<qint64>(std::min(size, dl.lngSegStart[i + 1] - offset), 0);
    if (result.wanted == 0)
        return result;
    const std::shared_ptr<TargetFile>& file = dl.intFileNum[i];
    if (!file) {
        result.error = closedText();
        return result;
    }
    result.written = file->writeAt(offset, data, result.wanted);
    // The position moves by what was actually written, even when that is less than was wanted.
    dl.lngSegPos[i] += result.written;
    if (result.failed())
        result.error = file->errorString();
    return result;
}

SegmentWrite drainSegmentBytes(DownloadState& dl, int i, platform::net::EventSocket& socket,
    platform::net::SocketFileDrain& drain)
{
    SegmentWrite result;
    const std::shared_ptr<TargetFile>& file = dl.intFileNum[i];
    if (!file) {
        result.error = closedText();
        return result;
    }
    const platform::net::DrainResult drained = file->drainFrom(socket, drain, dl.lngSegPos[i] - 1, dl.lngSegStart[i + 1]);
    dl.lngSegPos[i] += drained.moved;
    result.wanted = drained.moved;
    result.written = drained.moved;
    // Only a file error is reported; other reasons the drain stopped leave error empty.
    if (drained.stop == platform::net::DrainResult::Stop::FileError)
        result.error = file->errorString();
    return result;
}

QString cannotOpenText(const QString& reason)
{
    return QStringLiteral("Cannot open the file: ") + reason;
}

QString cannotWriteText(const QString& reason)
{
    return QStringLiteral("Cannot write to the file: ") + reason;
}

} // namespace engine
