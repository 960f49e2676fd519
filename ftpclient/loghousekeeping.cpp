/*
 * Decides at start-up whether to delete the log folder, and shows any failure in a critical
 * message box. cleanUp reads the two stored switches and the size limit. It deletes the folder
 * either at every start-up or when the log file is larger than the limit. It maps the removal's
 * error_code to a numbered Failure, and failureOf counts a missing folder as success.
 */
#include "ftpclient/loghousekeeping.h"

#include "ftpclient/connectionlog.h"
#include "ftpclient/ftpsettings.h"
#include "platform/paths/paths.h"
#include "platform/paths/removetree.h"
#include "platform/ui/prompter.h"
#include "shared/modsettings.h"

#include <optional>
#include <system_error>

namespace {

// A failure as the housekeeping reports it: the error's number and description.
struct Failure {
    int number;
    QString description;
};

const Failure typeMismatch{13, QStringLiteral("Type mismatch")};

std::optional<Failure> failureOf(std::error_code error)
{
    // not_a_directory counts as missing as well: some part of the log path is not a folder, so
    // there is no log folder to delete.
    if (!error || error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)
        return std::nullopt;
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted)
        return Failure{70, QStringLiteral("Permission denied")};
    return Failure{75, QStringLiteral("Path/File access error")};
}

std::optional<bool> storedSwitch(const FtpSetting& setting)
{
    // nullopt when the stored text is not a switch, which cleanUp reports as a type mismatch.
    return ParseSettingSwitch(ReadFtpSetting(setting));
}

// The length of the log file; nullopt when there is no regular file there (a link is not followed).
std::optional<qint64> logFileLength()
{
    std::error_code error;
    const auto folder = std::filesystem::symlink_status(LogFolder(), error);
    if (error || folder.type() != std::filesystem::file_type::directory)
        return std::nullopt;
    const std::filesystem::path file = LogFilePath();
    const auto status = std::filesystem::symlink_status(file, error);
    if (error || status.type() != std::filesystem::file_type::regular)
        return std::nullopt;
    const auto length = std::filesystem::file_size(file, error);
    if (error)
        return std::nullopt;
    return static_cast<qint64>(length);
}

std::optional<Failure> cleanUp()
{
    const auto deleteOnStartup = storedSwitch(ftpsettings::DeleteLogOnStartup);
    // A stored value that is not a switch stops the housekeeping with error 13 before anything is
    // deleted.
    if (!deleteOnStartup)
        return typeMismatch;
    if (*deleteOnStartup)
        return failureOf(platform::removeTree(LogFolder()));

    const auto deleteIfLarger = storedSwitch(ftpsettings::DeleteLogIfSizeExceeds);
    if (!deleteIfLarger)
        return typeMismatch;
    if (!*deleteIfLarger)
        return std::nullopt;
    const auto limit = ParseSettingNumber(ReadFtpSetting(ftpsettings::LogFileSize));
    if (!limit)
        return typeMismatch;
    const auto length = logFileLength();
    // Deleted only when the length is strictly above the limit: with limit 1000 a 1000-byte log
    // stays and a 1001-byte log goes; with no log file there is nothing to do.
    if (!length || !(*limit < double(*length)))
        return std::nullopt;
    return failureOf(platform::removeTree(LogFolder()));
}

} // namespace

void CleanUpLogAtStartup()
{
    if (const auto failure = cleanUp())
        platform::ui::messageBox(failure->description + QStringLiteral(" Err No.") + QString::number(failure->number),
                                 platform::ui::Buttons::Ok, platform::ui::Icon::Critical,
                                 QString::fromStdString(platform::programDir().string()));
}
