/*
 * Helpers for the byte plan of a download split into segments. Each position is 1-based, so
 * position - 1 is the next byte offset, and starts[count] holds the total size as the end of the
 * last segment. SegmentSize1 to SegmentSize9 are settings that hold size bands picking 2 to 6
 * segments. useSegmentCount rewrites them so that one fixed count is always picked.
 */
#include "engine/segments.h"

#include "shared/modsettings.h"

#include <algorithm>
#include <limits>

namespace engine {

SegmentSizeBounds segmentSizeSettings()
{
    return {SegmentSize1, SegmentSize2, SegmentSize3, SegmentSize4, SegmentSize5,
            SegmentSize6, SegmentSize7, SegmentSize8, SegmentSize9};
}

void useSegmentCount(int count)
{
    constexpr qint64 huge = std::numeric_limits<qint64>::max();
    const bool segmented = count >= 2 && count <= maxSegments;
    Segment = segmented ? 1 : 0;
    // Every band first becomes empty or zero-only: [1, 0] for two segments, [0, 0] for three to
    // five, and six only at the largest qint64.
    SegmentSize1 = 1;
    SegmentSize2 = SegmentSize3 = SegmentSize4 = SegmentSize5 = SegmentSize6 = SegmentSize7 = SegmentSize8 = 0;
    SegmentSize9 = huge;
    qint64* lower[] = {&SegmentSize1, &SegmentSize3, &SegmentSize5, &SegmentSize7};
    qint64* upper[] = {&SegmentSize2, &SegmentSize4, &SegmentSize6, &SegmentSize8};
    // Counts 2 to 5 widen their own band to [1, max]; with count 3, any size of at least 1 gives
    // 3.
    if (segmented && count <= 5) {
        *lower[count - 2] = 1;
        *upper[count - 2] = huge;
    } else if (count == maxSegments) {
        SegmentSize9 = 1;
    }
}

std::optional<quint8> segmentCountForSize(qint64 size, const SegmentSizeBounds& b)
{
    // Bands are tried in order and the first match wins; nullopt when the size falls in none.
    if (b[0] <= size && size <= b[1])
        return 2;
    if (b[2] <= size && size <= b[3])
        return 3;
    if (b[4] <= size && size <= b[5])
        return 4;
    if (b[6] <= size && size <= b[7])
        return 5;
    if (size >= b[8])
        return 6;
    return std::nullopt;
}

void planSegments(qint64 size, int count, SegmentStarts& starts, SegmentPositions& positions)
{
    count = std::clamp(count, 1, maxSegments);
    starts.fill(0);
    positions.fill(0);
    // For size 1000 and 3 segments, the share is 333, giving starts 0, 333 and 666; the last
    // segment takes the 334 left up to 1000.
    const qint64 share = size / count;
    for (int i = 1; i < count; ++i)
        starts[i] = starts[i - 1] + share;
    starts[count] = size;
    for (int i = 0; i < count; ++i)
        positions[i] = starts[i] + 1;
}

ByteRange segmentRange(const SegmentStarts& starts, const SegmentPositions& positions, int i, bool resume)
{
    // Both ends are inclusive: segment 1 of that plan asks for bytes 333 through 665.
    return {resume ? positions[i] - 1 : starts[i], starts[i + 1] - 1};
}

bool segmentComplete(const SegmentStarts& starts, const SegmentPositions& positions, int i)
{
    // A segment is complete once its next offset reaches the start of the segment after it.
    return positions[i] - 1 >= starts[i + 1];
}

qint64 receivedBytes(int count, const SegmentStarts& starts, const SegmentPositions& positions)
{
    // A segment not planned yet (position 0) counts nothing.
    qint64 received = std::max<qint64>(positions[0] - 1, 0);
    for (int i = 1; i < count && i < maxSegments; ++i)
        received += std::max<qint64>(positions[i] - starts[i] - 1, 0);
    return received;
}

// Positions at or below rollback stay as they are; otherwise, for position 5001, start 4000 and
// rollback 2000, the result is 4001, never before the segment's first byte.
qint64 rolledBackPosition(qint64 position, qint64 segmentStart, qint64 rollback)
{
    if (position <= rollback)
        return position;
    return std::max(position - rollback, segmentStart + 1);
}

qint64 resumePosition(qint64 position, qint64 localLength, qint64 remoteSize, qint64 rollback)
{
    // A local file longer than the remote one starts over at position 1.
    if (localLength > remoteSize)
        return 1;
    if (localLength <= rollback)
        return position;
    // With local length 10000, rollback 1000 and position 1, this resumes at 9000.
    return position < localLength ? localLength - rollback : position;
}

std::optional<int> percentOf(qint64 part, qint64 whole)
{
    if (whole <= 0)
        return std::nullopt;
    // part * 100 would overflow only beyond 92 PB; divide first for such sizes anyway.
    const qint64 percent = whole > (qint64(1) << 50) ? part / (whole / 100) : part * 100 / whole;
    // The result is clamped to 0 through 100, so a part larger than the whole still gives 100.
    return int(std::clamp<qint64>(percent, 0, 100));
}

} // namespace engine
