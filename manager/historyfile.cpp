#include "manager/historyfile.h"

#include "platform/paths/paths.h"
#include "platform/textfile/atomicfile.h"
#include "platform/textfile/textcodec.h"

#include <algorithm>

namespace {

constexpr int CellsPerRow = 7;
constexpr int SavedCells = 6;

QString singleLine(QString text)
{
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control)
            c = u' ';
    return text;
}

void appendRows(QString& out, const std::vector<QStringList>& rows, const QString& dateLine)
{
    for (const QStringList& row : rows) {
        for (int column = 0; column < SavedCells; ++column)
            out += singleLine(column < row.size() ? row.at(column) : QString()) + QStringLiteral("\r\n");
        out += dateLine + QStringLiteral("\r\n");
    }
}

struct Line {
    QString text;
    bool isText = true; // no control characters
};

bool holdsControlCharacter(std::string_view line)
{
    return std::any_of(line.begin(), line.end(), [](char c) { return (unsigned char)c < 0x20 || c == 0x7F; });
}

// A file of an older system is Latin-1 throughout: no line of it makes UTF-8 beyond ASCII.
bool isOldLatin1File(std::string_view bytes)
{
    for (std::size_t pos = 0; pos < bytes.size(); ++pos)
        if ((unsigned char)bytes[pos] >= 0x80 && platform::text::utf8SequenceLength(bytes, pos) > 1)
            return false;
    return true;
}

// The lines without their CR LF or LF; false in whole when a line is no text.
std::vector<Line> splitLines(std::string_view bytes, bool& whole)
{
    if (bytes.starts_with(platform::text::utf8Bom))
        bytes.remove_prefix(platform::text::utf8Bom.size());
    const bool latin1 = !platform::text::isValidUtf8(bytes) && isOldLatin1File(bytes);
    std::vector<Line> lines;
    while (!bytes.empty()) {
        const std::string_view line = platform::text::takeLine(bytes);
        const bool utf8 = !latin1 && platform::text::isValidUtf8(line);
        // A line that is not UTF-8 in a file that is: what it says is read as Latin-1, its row kept.
        if (!latin1 && !utf8)
            whole = false;
        Line read{utf8 ? QString::fromUtf8(line.data(), qsizetype(line.size()))
                       : QString::fromLatin1(line.data(), qsizetype(line.size())),
                  !holdsControlCharacter(line)};
        whole = whole && read.isText;
        lines.push_back(std::move(read));
    }
    return lines;
}

// Reads the rows of one section from lines[pos...]; true when the marker ended it. A row that
// a marker cuts or that holds what is no text is left out, and the file is then not whole.
bool readSection(const std::vector<Line>& lines, std::size_t& pos, const QString& marker,
                 std::vector<QStringList>& rows, bool& whole)
{
    for (;;) {
        QStringList row;
        bool rowIsText = true;
        while (row.size() < CellsPerRow) {
            if (pos >= lines.size())
                return false;
            const Line& line = lines[pos++];
            if (line.text == marker) {
                whole = whole && row.isEmpty();
                return true;
            }
            row << line.text;
            rowIsText = rowIsText && line.isText;
        }
        if (rowIsText)
            rows.push_back(row);
    }
}

} // namespace

std::filesystem::path historyFilePath()
{
    return platform::dataDir() / "History.ini";
}

QByteArray historyText(const std::vector<QStringList>& queue, const std::vector<QStringList>& completed,
                       const QString& date)
{
    const QString dateLine = singleLine(date);
    QString out;
    appendRows(out, queue, dateLine);
    out += HistoryCompleteMarker + QStringLiteral("\r\n");
    appendRows(out, completed, dateLine);
    out += HistoryFinishMarker + QStringLiteral("\r\n");
    return out.toUtf8();
}

HistoryRows parseHistory(std::string_view bytes)
{
    HistoryRows rows;
    const std::vector<Line> lines = splitLines(bytes, rows.whole);
    if (lines.empty())
        return rows;
    std::size_t pos = 0;
    const bool ended = readSection(lines, pos, HistoryCompleteMarker, rows.queue, rows.whole)
        && readSection(lines, pos, HistoryFinishMarker, rows.completed, rows.whole);
    // Cut short, or going on after its end line.
    rows.whole = rows.whole && ended && pos == lines.size();
    return rows;
}

bool writeHistoryFile(const std::filesystem::path& file, const std::vector<QStringList>& queue,
                      const std::vector<QStringList>& completed, const QString& date)
{
    if (queue.empty() && completed.empty()) {
        std::error_code error;
        std::filesystem::remove(file, error);
        return !error;
    }
    const QByteArray bytes = historyText(queue, completed, date);
    return platform::writeFileAtomically(file, std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

std::optional<HistoryRows> readHistoryFile(const std::filesystem::path& file, std::error_code& error)
{
    const auto bytes = platform::readFile(file, error);
    if (!bytes)
        return std::nullopt;
    return parseHistory(*bytes);
}
