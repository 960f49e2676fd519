#pragma once

// "History.ini": the queue and completed lists kept from one run to the next. Each row is seven
// lines (save path, percent, size, received, status, URL, date); "Complete List" follows the
// queue rows and "Finish History" the completed rows.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

inline const QString HistoryCompleteMarker = QStringLiteral("Complete List");
inline const QString HistoryFinishMarker = QStringLiteral("Finish History");

// Rows as sub-items 1 to 7.
struct HistoryRows {
    std::vector<QStringList> queue;
    std::vector<QStringList> completed;
    // False when the text is not a whole saved file: cut short, going on after its end line, a
    // row cut by a marker, or lines that are no text (control characters; bytes that are no
    // UTF-8 in a UTF-8 file). Rows that hold control characters are left out.
    bool whole = true;
};

// "History.ini" in the data folder.
std::filesystem::path historyFilePath();

// The file's bytes (UTF-8, CR LF). Each row gives its cells 1 to 6 and then date as its date line.
// A control character inside a cell is written as a blank, so that a cell always stays one line.
QByteArray historyText(const std::vector<QStringList>& queue, const std::vector<QStringList>& completed,
                       const QString& date);

// Reads the file's bytes back: a marker line ends its section and drops the row it interrupts,
// and a row that the end of the text cuts short is dropped as well. Lines are UTF-8; a file that
// is not (an old one) is read as Latin-1. An empty file is two empty lists.
HistoryRows parseHistory(std::string_view bytes);

// Replaces the file atomically, so that a failed write leaves the previous file as it was. With
// both lists empty the file is removed instead. False when the file could not be written or removed.
bool writeHistoryFile(const std::filesystem::path& file, const std::vector<QStringList>& queue,
                      const std::vector<QStringList>& completed, const QString& date);

// The rows of the file; nullopt with the reason in error when it cannot be read
// (std::errc::no_such_file_or_directory when there is none).
std::optional<HistoryRows> readHistoryFile(const std::filesystem::path& file, std::error_code& error);
