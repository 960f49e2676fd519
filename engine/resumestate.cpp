/*
 * Turns a ResumeState into line-based text and back: a header line, "size", an optional
 * "validator", "segments", then one "segment index start position" line per segment. Parsing
 * refuses anything out of order, duplicated or inconsistent. The load, save and remove functions
 * work on that text in the file beside the target. Saving replaces the file atomically, and
 * loading tells a missing file apart from one that cannot be read.
 */
#include "engine/resumestate.h"

#include "platform/textfile/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace engine {

namespace {

constexpr QByteArrayView header = "download-state 1";

std::filesystem::path nativePath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

std::optional<qint64> number(const QByteArray& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // Accepts only a non-negative decimal without a plus sign, so "-1", "+5", "12x" and "" give
    // nullopt.
    return ok && value >= 0 && !text.startsWith('+') ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

// Positions are 1-based, so position 101 needs at least 100 bytes; a segment at 5001 is not
// covered by a 4000-byte file.
bool ResumeState::coveredBy(qint64 fileLength) const
{
    for (int i = 0; i < segmentsInPlan(segmentCount); ++i)
        if (positions[i] - 1 > fileLength)
            return false;
    return true;
}

QString resumeStatePath(const QString& target)
{
    const QFileInfo info(target);
    return info.dir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".download-state"));
}

QByteArray resumeStateText(const ResumeState& state)
{
    QByteArray text = header.toByteArray() + '\n';
    text += "size " + QByteArray::number(state.size) + '\n';
    if (!state.validator.isEmpty())
        text += "validator " + state.validator + '\n';
    text += "segments " + QByteArray::number(state.segmentCount) + '\n';
    for (int i = 0; i < segmentsInPlan(state.segmentCount); ++i)
        text += "segment " + QByteArray::number(i) + ' ' + QByteArray::number(state.starts[i]) + ' '
            + QByteArray::number(state.positions[i]) + '\n';
    return text;
}

std::optional<ResumeState> parseResumeState(QByteArrayView text)
{
    QList<QByteArray> lines = text.toByteArray().split('\n');
    if (lines.isEmpty() || lines.takeFirst() != header)
        return std::nullopt;
    // The final newline leaves one empty element, which is dropped; any other empty line has an
    // empty key and is refused below.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    ResumeState state;
    int segmentLines = 0;
    bool haveSize = false;
    bool haveCount = false;
    for (const QByteArray& line : lines) {
        // The key is the text before the first space, or the whole line when there is none.
        const qsizetype blank = line.indexOf(' ');
        const QByteArray key = line.left(blank);
        const QByteArray value = blank < 0 ? QByteArray() : line.mid(blank + 1);
        // A second "size" or "segments" line, a second validator or an empty one, and any unknown
        // key all reach the final else and refuse the text.
        if (key == "size" && !haveSize) {
            const auto size = number(value);
            if (!size)
                return std::nullopt;
            state.size = *size;
            haveSize = true;
        } else if (key == "validator" && state.validator.isEmpty() && !value.isEmpty()) {
            state.validator = value;
        } else if (key == "segments" && !haveCount) {
            const auto count = number(value);
            // A count of 1 is refused because a single connection is written as 0.
            if (!count || *count == 1 || *count > maxSegments)
                return std::nullopt;
            state.segmentCount = quint8(*count);
            haveCount = true;
        } else if (key == "segment" && haveCount && segmentLines < segmentsInPlan(state.segmentCount)) {
            const QList<QByteArray> fields = value.split(' ');
            const auto index = fields.size() == 3 ? number(fields[0]) : std::nullopt;
            const auto start = fields.size() == 3 ? number(fields[1]) : std::nullopt;
            const auto position = fields.size() == 3 ? number(fields[2]) : std::nullopt;
            // Indexes must run 0, 1, 2 and so on in file order.
            if (!index || *index != segmentLines || !start || !position)
                return std::nullopt;
            state.starts[segmentLines] = *start;
            state.positions[segmentLines] = *position;
            ++segmentLines;
        } else {
            return std::nullopt;
        }
    }
    const int count = segmentsInPlan(state.segmentCount);
    if (!haveSize || !haveCount || segmentLines != count || state.starts[0] != 0)
        return std::nullopt;
    // The size is stored as the end after the last start, so segment i always ends at starts[i +
    // 1].
    state.starts[count] = state.size;
    for (int i = 0; i < count; ++i) {
        const bool ordered = state.starts[i] <= state.starts[i + 1];
        // For a segment from 0 to 1000, positions 1 (nothing written) through 1001 (complete)
        // pass.
        const bool inside = state.positions[i] >= state.starts[i] + 1 && state.positions[i] <= state.starts[i + 1] + 1;
        if (!ordered || !inside)
            return std::nullopt;
    }
    return state;
}

StoredResumeState loadResumeState(const QString& target)
{
    StoredResumeState stored;
    std::error_code error;
    const auto text = platform::readFile(nativePath(resumeStatePath(target)), error);
    // A state that exists but cannot be read is as good as a damaged one.
    stored.present = text.has_value() || error != std::errc::no_such_file_or_directory;
    if (text)
        stored.state = parseResumeState(QByteArrayView(text->data(), qsizetype(text->size())));
    return stored;
}

bool saveResumeState(const QString& target, const ResumeState& state)
{
    const QByteArray text = resumeStateText(state);
    return platform::writeFileAtomically(nativePath(resumeStatePath(target)), std::string_view(text.constData(), size_t(text.size())));
}

void removeResumeState(const QString& target)
{
    QFile::remove(resumeStatePath(target));
}

} // namespace engine
