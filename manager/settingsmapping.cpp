#include "manager/settingsmapping.h"

#include "manager/optiongroup.h"

#include "platform/protect/protect.h"
#include "shared/cregister.h"
#include "shared/modsettings.h"
#include "shared/urlnames.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace {

const std::string settingsKey = "\\Software\\Quenmar\\Zq4.0\\";

constexpr double secondsPerMinute = 60.0;
constexpr double bytesPerKB = 1024.0;
constexpr double bytesPerMB = 1048576.0;

// Whole MB the segment boxes show when a size is missing.
constexpr std::array<int, 9> defaultSegmentMB{2, 5, 5, 10, 10, 15, 15, 20, 20};

class Reader {
public:
    QString text(const char* name, const QString& fallback) const
    {
        return QString::fromStdString(registry_.REGGetSetting(HKEY_LOCAL_MACHINE, settingsKey, name, fallback.toStdString()));
    }
    std::optional<bool> flag(const char* name, const QString& fallback) const { return ParseSettingSwitch(text(name, fallback)); }
    std::optional<double> number(const char* name, const QString& fallback) const
    {
        return ParseSettingNumber(text(name, fallback));
    }
    // On when the stored number is 1 after rounding.
    std::optional<bool> isOne(const char* name, const QString& fallback) const
    {
        const auto n = number(name, fallback);
        if (!n)
            return std::nullopt;
        return RoundHalfToEven(*n) == 1.0;
    }
    // On only for the text "1".
    bool isTextOne(const char* name) const { return text(name, QStringLiteral("0")) == u"1"; }

private:
    mutable CRegister registry_;
};

template <typename T>
std::optional<T> wholeIn(std::optional<double> number)
{
    if (!number)
        return std::nullopt;
    const double rounded = RoundHalfToEven(*number);
    if (rounded < double(std::numeric_limits<T>::min()) || rounded >= double(std::numeric_limits<T>::max()) + 1.0)
        return std::nullopt;
    return static_cast<T>(rounded);
}

void assign(bool& field, std::optional<bool> value)
{
    if (value)
        field = *value;
}

double roundToPlaces(double value, int places)
{
    const double scale = std::pow(10.0, places);
    return RoundHalfToEven(value * scale) / scale;
}

std::optional<QString> openPassword(const QString& stored)
{
    const std::string text = stored.toStdString();
    if (!platform::protect::isSealed(text))
        return stored;
    if (const auto clear = platform::protect::open(text))
        return QString::fromStdString(*clear);
    return std::nullopt;
}

// Checks of the boxes on OK and Apply; the first failing box stops the store.
class Checker {
public:
    explicit Checker(InvalidBox& invalid) : invalid_(invalid) {}

    bool failed() const { return failed_; }

    // A box stored as typed and read as a whole number: Timeout, the limits, the port...
    void whole(const QString& text, qint64 maximum, const char* control, const QString& caption)
    {
        bool ok = false;
        const qint64 value = QLocale::c().toLongLong(text.trimmed(), &ok);
        if (!ok || value < 0 || value > maximum)
            fail(control, QStringLiteral("\"%1\" must be a whole number from 0 to %2.").arg(caption).arg(maximum));
    }

    // A box stored as a number times unit; the product must fit what the loader reads it into.
    std::string scaled(const QString& text, double unit, double maximum, const char* control, const QString& caption)
    {
        const auto number = ParseSettingNumber(text);
        const double product = number ? *number * unit : -1.0;
        if (!number || product < 0.0 || RoundHalfToEven(product) > maximum) {
            fail(control, QStringLiteral("\"%1\" must be a number from 0 to %2.")
                              .arg(caption, SettingNumberText(std::floor(maximum / unit))));
            return {};
        }
        return SettingNumberText(product).toStdString();
    }

    void fail(const char* control, const QString& message)
    {
        if (failed_)
            return;
        failed_ = true;
        invalid_ = {QString::fromLatin1(control), message};
    }

private:
    InvalidBox& invalid_;
    bool failed_ = false;
};

std::string checkState(bool checked)
{
    return checked ? "1" : "0";
}

std::string optionState(bool chosen)
{
    return chosen ? "True" : "False";
}

} // namespace

QString SettingNumberText(double value)
{
    if (value == 0.0)
        return QStringLiteral("0"); // no "-0"
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

void LoadSettingsForm(SettingsForm& form)
{
    const Reader reg;

    // The values the holder keeps for the intake (monitor lists, limits, "Save To") as it last read
    // them: reading them again here would bring back a LastSavePath chosen before the last store.
    const SettingsHolder& holder = SettingsHolder::instance();

    // Monitor
    assign(form.clickCapture, reg.flag("ClickCapture", QStringLiteral("True")));
    assign(form.clipboard, reg.isOne("ClipboardMonitoring", QStringLiteral("1")));
    form.monitorTypes = holder.monitorTypes;
    form.monitorServer = holder.monitorServer;

    // Connections
    form.timeout = reg.text("Timeout", QStringLiteral("60"));
    if (const auto on = reg.flag("StopResume", QStringLiteral("1")))
        StopResume = form.stopResume = *on;
    // The loader's defaults, not the globals: at start-up this window loads before the loader
    // has filled them.
    if (const auto seconds = reg.number("TimeResume", QString::fromLatin1(TimeResumeDefault)))
        form.timeResume = SettingNumberText(roundToPlaces(*seconds / secondsPerMinute, 5));
    if (const auto seconds = reg.number("TimeNoResume", QString::fromLatin1(TimeNoResumeDefault)))
        form.timeNoResume = SettingNumberText(roundToPlaces(*seconds / secondsPerMinute, 10));
    if (const auto on = reg.flag("Retry", QStringLiteral("1")))
        Retry = form.retry = *on;
    form.retryTime = reg.text("RetryTime", QStringLiteral("60"));
    form.retries = reg.text("Retries", QStringLiteral("3"));

    // Information
    if (const auto count = wholeIn<qint32>(reg.number("Downloads", QStringLiteral("0"))))
        Downloads = form.downloads = *count;
    if (const auto bytes = wholeIn<qint64>(reg.number("AllBytes", QStringLiteral("0"))))
        AllBytes = form.allBytes = *bytes;

    // Rollback, segments, limits
    if (const auto bytes = reg.number("Rollback", QStringLiteral("4096")))
        form.rollback = SettingNumberText(*bytes / bytesPerKB);
    assign(form.segment, reg.isOne("Segment", QStringLiteral("0")));
    for (std::size_t i = 0; i < form.segmentSizes.size(); ++i) {
        const std::string name = "SegmentSize" + std::to_string(i + 1);
        const QString fallback = SettingNumberText(defaultSegmentMB[i] * bytesPerMB);
        if (const auto bytes = reg.number(name.c_str(), fallback))
            form.segmentSizes[i] = SettingNumberText(RoundHalfToEven(*bytes / bytesPerMB));
    }
    form.limitHTTP = holder.limitHTTP;
    form.limitFTP = holder.limitFTP;

    // Save To, as the holder read it
    form.saveTo = holder.saveTo;
    form.sameDir = holder.sameDirPath;
    form.subFolder = holder.subFolder;
    form.parentDir = holder.parentDir;

    // Download
    PromptDone = form.promptDone = reg.isTextOne("PromptDone");
    CloseDownloadWindowWhenDone = form.closeWindow = reg.isTextOne("CloseDownloadWindowWhenDone");
    readOption(reg.flag("DownloadNowOption", QStringLiteral("0")), SettingsForm::NewDownload::Now, form.newDownload);
    readOption(reg.flag("DownloadLaterOption", QStringLiteral("0")), SettingsForm::NewDownload::Later, form.newDownload);
    readOption(reg.flag("DownloadPromptOption", QStringLiteral("-1")), SettingsForm::NewDownload::Prompt, form.newDownload);

    // Startup
    assign(form.startWin, reg.flag("StartupWithWindows", QStringLiteral("0")));

    // Proxy: read into the shared settings, which the boxes then show.
    assign(UsePASV, reg.flag("UsePASV", QStringLiteral("0")));
    assign(UseProxy, reg.flag("UseProxy", QStringLiteral("0")));
    ProxyServer = reg.text("ProxyServer", {});
    if (const auto port = wholeIn<quint16>(reg.number("ProxyPort", QStringLiteral("80"))))
        ProxyPort = *port;
    assign(UseFTPProxy, reg.flag("UseFTPProxy", QStringLiteral("0")));
    UserID = reg.text("UserID", {});
    if (const auto password = openPassword(reg.text("UserPass", {})))
        UserPass = *password;
    assign(LoginProxy, reg.flag("LoginProxy", QStringLiteral("0")));
    assign(UsePass, reg.flag("UsePass", QStringLiteral("0")));
    form.usePASV = UsePASV;
    form.useProxy = UseProxy;
    form.useFTPProxy = UseFTPProxy;
    form.proxyServer = ProxyServer;
    form.proxyPort = QString::number(ProxyPort);
    form.userID = UserID;
    form.userPass = UserPass;
    form.loginProxy = LoginProxy;
    form.usePass = UsePass;

    form.lastDir = QString::fromStdString(parentFolderOf(LastSavePath.toStdString()));
}

std::optional<std::vector<StoredValue>> SettingsToStore(const SettingsForm& form, InvalidBox& invalid)
{
    using SaveTo = SettingsHolder::SaveTo;
    using SubFolder = SettingsHolder::SubFolder;
    using NewDownload = SettingsForm::NewDownload;
    constexpr qint64 max16 = std::numeric_limits<qint16>::max();

    Checker check(invalid);
    // The boxes in the order of their tabs, so the first one the user meets is named.
    // A proxy without a server would send every HTTP download nowhere.
    if (form.useProxy && form.proxyServer.trimmed().isEmpty())
        check.fail("txtProxyServer", QStringLiteral("\"Server\" of the proxy settings must name the proxy server while "
                                                    "\"Use Proxy Server\" is on."));
    check.whole(form.proxyPort, std::numeric_limits<quint16>::max(), "txtProxyPort", QStringLiteral("Port"));
    const std::string rollback
        = check.scaled(form.rollback, bytesPerKB, std::numeric_limits<qint32>::max(), "txtRollback", QStringLiteral("Rollback"));
    check.whole(form.retryTime, max16, "txtRetryTime", QStringLiteral("Try after"));
    check.whole(form.retries, max16, "txtRetries", QStringLiteral("times before quiting"));
    check.whole(form.timeout, max16, "txtTimeout", QStringLiteral("Timeout Connection Attempt After"));
    const std::string timeResume = check.scaled(form.timeResume, secondsPerMinute, max16, "txtTimeResume",
                                                QStringLiteral("minutes if server can resume"));
    const std::string timeNoResume = check.scaled(form.timeNoResume, secondsPerMinute, max16, "txtTimeNoResume",
                                                  QStringLiteral("minutes if server does not support resume"));
    check.whole(form.limitHTTP, max16, "txtLimitHTTP", QStringLiteral("files from a specific HTTP server"));
    check.whole(form.limitFTP, max16, "txtLimitFTP", QStringLiteral("files from a specific FTP server"));
    std::array<std::string, 9> segmentSizes;
    for (std::size_t i = 0; i < segmentSizes.size(); ++i) {
        // One byte is added to some bounds when they are loaded, so the largest is one below the maximum.
        const std::string control = "txtSegment" + std::to_string(i + 1);
        segmentSizes[i] = check.scaled(form.segmentSizes[i], bytesPerMB, double(std::numeric_limits<qint32>::max()) * bytesPerMB,
                                       control.c_str(), QStringLiteral("Segment size %1 (MB)").arg(i + 1));
    }
    std::string userPass;
    if (!form.userPass.isEmpty()) {
        if (const auto sealed = platform::protect::seal(form.userPass.toStdString()))
            userPass = *sealed;
        else
            check.fail("txtPass", QStringLiteral("The proxy password cannot be stored safely: the key file cannot be made or read."));
    }
    if (check.failed())
        return std::nullopt;

    return std::vector<StoredValue>{
        {"ClipboardMonitoring", checkState(form.clipboard)},
        {"LimitHTTP", form.limitHTTP.toStdString()},
        {"LimitFTP", form.limitFTP.toStdString()},
        {"ClickCapture", checkState(form.clickCapture)},
        {"StartupWithWindows", checkState(form.startWin)},
        {"PromptDone", checkState(form.promptDone)},
        {"CloseDownloadWindowWhenDone", checkState(form.closeWindow)},
        {"DownloadNowOption", optionState(form.newDownload == NewDownload::Now)},
        {"DownloadLaterOption", optionState(form.newDownload == NewDownload::Later)},
        {"DownloadPromptOption", optionState(form.newDownload == NewDownload::Prompt)},
        {"MonitorTypes", form.monitorTypes.toStdString()},
        {"MonitorServer", form.monitorServer.toStdString()},
        {"Timeout", form.timeout.toStdString()},
        {"StopResume", checkState(form.stopResume)},
        {"TimeResume", timeResume},
        {"TimeNoResume", timeNoResume},
        {"Retry", checkState(form.retry)},
        {"RetryTime", form.retryTime.toStdString()},
        {"Retries", form.retries.toStdString()},
        {"Rollback", rollback},
        {"Segment", checkState(form.segment)},
        {"SegmentSize1", segmentSizes[0]},
        {"SegmentSize2", segmentSizes[1]},
        {"SegmentSize3", segmentSizes[2]},
        {"SegmentSize4", segmentSizes[3]},
        {"SegmentSize5", segmentSizes[4]},
        {"SegmentSize6", segmentSizes[5]},
        {"SegmentSize7", segmentSizes[6]},
        {"SegmentSize8", segmentSizes[7]},
        {"SegmentSize9", segmentSizes[8]},
        {"SaveSameDir", optionState(form.saveTo == SaveTo::SameDir)},
        {"TextSameDir", form.sameDir.toStdString()},
        {"SaveLastDir", form.lastDir.toStdString()},
        {"SaveFileType", optionState(form.saveTo == SaveTo::FileType)},
        {"SaveFileInfo", optionState(form.saveTo == SaveTo::FileInfo)},
        {"ParentDir", form.parentDir.toStdString()},
        {"UseServer", optionState(form.subFolder == SubFolder::Server)},
        {"UseDate", optionState(form.subFolder == SubFolder::Date)},
        {"UseFileExt", optionState(form.subFolder == SubFolder::Extension)},
        {"UsePASV", checkState(form.usePASV)},
        {"UseProxy", checkState(form.useProxy)},
        {"ProxyServer", form.proxyServer.toStdString()},
        {"ProxyPort", form.proxyPort.toStdString()},
        {"UseFTPProxy", checkState(form.useFTPProxy)},
        {"UserID", form.userID.toStdString()},
        {"UserPass", userPass},
        {"LoginProxy", checkState(form.loginProxy)},
        {"UsePass", checkState(form.usePass)},
    };
}

bool WriteSettings(const std::vector<StoredValue>& values)
{
    CRegister registry;
    bool allWritten = true;
    for (const StoredValue& value : values)
        allWritten = registry.REGSaveSetting(HKEY_LOCAL_MACHINE, settingsKey, value.name, value.text) && allWritten;
    return allWritten;
}
