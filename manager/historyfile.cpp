#include "manager/historyfile.h"

#include "platform/paths/paths.h"
#include "platform/textfile/atomicfile.h"
#include "platform/textfile/textcodec.h"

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

// Reads the rows of one section from lines[pos...]; true when the marker ended it.
bool readSection(const QStringList& lines, qsizetype& pos, const QString& marker, std::vector<QStringList>& rows)
{
    for (;;) {
        QStringList row;
        while (row.size() < CellsPerRow) {
            if (pos >= lines.size())
                return false;
            const QString& line = lines.at(pos++);
            if (line == marker)
                return true;
            row << line;
        }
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

HistoryRows parseHistory(const QString& text)
{
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);

    HistoryRows rows;
    qsizetype pos = 0;
    readSection(lines, pos, HistoryCompleteMarker, rows.queue);
    readSection(lines, pos, HistoryFinishMarker, rows.completed);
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
    return parseHistory(QString::fromStdString(platform::text::decodeFileText(*bytes)));
}
