#pragma once

// Segment plans and positions of a download, shared by HTTP and FTP. Positions are 1-based:
// the byte at offset k is written at position k + 1; starts are 0-based offsets and the entry
// after the last segment holds the file size.

#include <QtGlobal>

#include <array>
#include <optional>

namespace engine {

inline constexpr int maxSegments = 6;
using SegmentStarts = std::array<qint64, maxSegments + 1>;
using SegmentPositions = std::array<qint64, maxSegments>;

// The nine size bounds of the segment settings, in order.
using SegmentSizeBounds = std::array<qint64, 9>;
SegmentSizeBounds segmentSizeSettings();

// Sets the segment settings so that every file, whatever its size, is fetched over exactly
// count connections (2..6); any other count turns segmenting off. For tools and tests that
// need a fixed plan.
void useSegmentCount(int count);

// 2..6 segments for a file of size bytes, by the first range of bounds that holds it; nullopt
// when it lies in none of them.
std::optional<quint8> segmentCountForSize(qint64 size, const SegmentSizeBounds& bounds);

// Splits size bytes into count (1..6) segments; the last one takes the remainder. Every
// position is set to its segment's start.
void planSegments(qint64 size, int count, SegmentStarts& starts, SegmentPositions& positions);

// 1 for one connection (count 0), else count.
inline int segmentsInPlan(int count)
{
    return count == 0 ? 1 : count;
}

// The bytes segment i still asks for: from its write position when resuming, else its start, up
// to its last byte. Empty (first > last) when the segment is complete.
struct ByteRange {
    qint64 first = 0;
    qint64 last = -1;
    bool isEmpty() const { return first > last; }
};
ByteRange segmentRange(const SegmentStarts& starts, const SegmentPositions& positions, int i, bool resume);

bool segmentComplete(const SegmentStarts& starts, const SegmentPositions& positions, int i);

// Bytes written over all segments of a plan of `count` (0: one connection).
qint64 receivedBytes(int count, const SegmentStarts& starts, const SegmentPositions& positions);

// The write position after a resume moves back by rollback bytes to fetch them again; a
// position not beyond rollback stays, and none moves before its segment's start.
qint64 rolledBackPosition(qint64 position, qint64 segmentStart, qint64 rollback);

// The write position of a one-connection resume of a local file of localLength bytes. A file
// not longer than rollback, or longer than the remote file, is fetched again from the start.
qint64 resumePosition(qint64 position, qint64 localLength, qint64 remoteSize, qint64 rollback);

// Whole percent of part in whole; nullopt for a whole of 0 or less. Clamped to 0..100.
std::optional<int> percentOf(qint64 part, qint64 whole);

} // namespace engine
