#include "shared/modsettings.h"

#include "platform/paths/paths.h"
#include "platform/protect/protect.h"
#include "shared/cregister.h"
#include "shared/language.h"
#include "shared/settingtext.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>

qint32 Downloads = 0;
qint64 AllBytes = 0;
bool ClickCapture = false;
bool ClipboardMonitoring = false;
bool UsePASV = false;
bool UseProxy = false;
bool LoginProxy = false;
bool UsePass = false;
QString ProxyServer;
quint16 ProxyPort = 0;
bool UseFTPProxy = false;
QString UserID;
QString UserPass;
qint16 Timeout = 0;
bool StopResume = false;
qint16 TimeResume = 0;
qint16 TimeNoResume = 0;
bool Retry = false;
qint16 RetryTime = 0;
qint16 Retries = 0;
qint32 Rollback = 0;
quint8 Segment = 0;
qint64 SegmentSize1 = 0;
qint64 SegmentSize2 = 0;
qint64 SegmentSize3 = 0;
qint64 SegmentSize4 = 0;
qint64 SegmentSize5 = 0;
qint64 SegmentSize6 = 0;
qint64 SegmentSize7 = 0;
qint64 SegmentSize8 = 0;
qint64 SegmentSize9 = 0;
bool PromptDone = false;
bool CloseDownloadWindowWhenDone = false;
bool DownloadNowOption = false;
bool DownloadLaterOption = false;
bool DownloadPromptOption = false;
bool StartupWithWindows = false;
bool SaveSameDir = false;
QString TextSameDir;
bool SaveFileType = false;
bool SaveFileInfo = false;
QString ParentDir;
bool UseServer = false;
bool UseDate = false;
bool UseFileExt = false;
bool UseCustom = false;
QString TextCustom;

qint32 ExistAction = 0;

namespace {

const std::string settingsKey = "\\Software\\Quenmar\\Zq4.0\\";

std::function<void()>& settingsIniReader()
{
    static std::function<void()> reader;
    return reader;
}

// Why a stored text did not convert, as the error log reports it.
struct Failure {
    const char* description;
    int number;
};
constexpr Failure typeMismatch{"Type mismatch", 13};
constexpr Failure overflow{"Overflow", 6};
constexpr Failure sealedUnreadable{"Stored password cannot be opened", 5};

template <typename T>
struct Converted {
    std::optional<T> value;
    Failure failure = typeMismatch;
};

template <typename T>
Converted<T> toWhole(const QString& stored)
{
    const auto number = ParseSettingNumber(stored);
    if (!number)
        return {std::nullopt, typeMismatch};
    const double rounded = RoundHalfToEven(*number);
    // max() + 1.0 is exact or rounds to the power of two just above max(), so this also holds for 64 bits.
    if (rounded < double(std::numeric_limits<T>::min()) || rounded >= double(std::numeric_limits<T>::max()) + 1.0)
        return {std::nullopt, overflow};
    return {static_cast<T>(rounded)};
}

Converted<bool> toSwitch(const QString& stored)
{
    if (const auto on = ParseSettingSwitch(stored))
        return {*on};
    return {std::nullopt, typeMismatch};
}

Converted<bool> toSwitchIsOne(const QString& stored)
{
    const auto number = toWhole<qint16>(stored);
    if (!number.value)
        return {std::nullopt, number.failure};
    return {*number.value == 1};
}

Converted<bool> toSwitchIsTextOne(const QString& stored)
{
    return {stored == u"1"};
}

Converted<QString> toText(const QString& stored)
{
    return {stored};
}

Converted<QString> toClearPassword(const QString& stored)
{
    if (const auto clear = platform::protect::openStored(stored.toStdString()))
        return {QString::fromStdString(*clear)};
    return {std::nullopt, sealedUnreadable};
}

class SettingsLoad {
public:
    // The stored text, or the default when it is missing or empty; a text that does not convert
    // is logged and the default taken instead, so one bad value never stops the load.
    template <typename T, typename Convert>
    void read(const char* name, T& global, const QString& fallback, Convert convert)
    {
        const std::string stored = registry_.REGGetSetting(HKEY_LOCAL_MACHINE, settingsKey, name, fallback.toStdString());
        auto converted = convert(QString::fromStdString(stored));
        if (!converted.value) {
            WriteErrorLog(QStringLiteral("Error Description: %1 (%2), Error Number: %3, Method: LoadRegSettings")
                              .arg(QLatin1String(converted.failure.description), QLatin1String(name),
                                   QString::number(converted.failure.number)));
            converted = convert(fallback);
        }
        global = std::move(*converted.value);
    }

    template <typename T>
    void number(const char* name, T& global, const QString& fallback)
    {
        read(name, global, fallback, toWhole<T>);
    }

    void flag(const char* name, bool& global, const QString& fallback) { read(name, global, fallback, toSwitch); }
    void text(const char* name, QString& global, const QString& fallback = {}) { read(name, global, fallback, toText); }

    // Segment bounds 3, 5, 7 and 9 sit one byte above the stored text.
    void upperBound(const char* name, qint64& global, const QString& fallback)
    {
        number(name, global, fallback);
        if (global < std::numeric_limits<qint64>::max())
            ++global;
    }

private:
    CRegister registry_;
};

} // namespace

std::optional<double> ParseSettingNumber(const QString& stored)
{
    return parseSettingNumber(stored.trimmed().toStdString());
}

double RoundHalfToEven(double value)
{
    if (std::fabs(value - std::trunc(value)) == 0.5)
        return 2.0 * std::round(value / 2.0);
    return std::round(value);
}

std::optional<bool> ParseSettingSwitch(const QString& stored)
{
    return parseSettingSwitch(stored.trimmed().toStdString());
}

void setSettingsIniReader(std::function<void()> reader)
{
    settingsIniReader() = std::move(reader);
}

void LoadRegSettings()
{
    SettingsLoad load;
    if (settingsIniReader())
        settingsIniReader()();

    load.number("Downloads", Downloads, "0");
    load.number("AllBytes", AllBytes, "0");
    load.flag("ClickCapture", ClickCapture, "True");
    load.read("ClipboardMonitoring", ClipboardMonitoring, "1", toSwitchIsOne);
    load.flag("UsePASV", UsePASV, "0");
    load.flag("UseProxy", UseProxy, "0");
    load.flag("LoginProxy", LoginProxy, "0");
    load.flag("UsePass", UsePass, "0");
    load.text("ProxyServer", ProxyServer);
    load.number("ProxyPort", ProxyPort, "80");
    load.flag("UseFTPProxy", UseFTPProxy, "0");
    load.text("UserID", UserID);
    load.read("UserPass", UserPass, "", toClearPassword);
    load.number("Timeout", Timeout, "60");
    load.flag("StopResume", StopResume, "1");
    load.number("TimeResume", TimeResume, TimeResumeDefault);
    load.number("TimeNoResume", TimeNoResume, TimeNoResumeDefault);
    load.flag("Retry", Retry, "1");
    load.number("RetryTime", RetryTime, "300");
    load.number("Retries", Retries, "30");
    load.number("Rollback", Rollback, "4096");
    load.number("Segment", Segment, "0");
    load.number("SegmentSize1", SegmentSize1, "2097152");
    load.number("SegmentSize2", SegmentSize2, "5242880");
    load.upperBound("SegmentSize3", SegmentSize3, "5242880");
    load.number("SegmentSize4", SegmentSize4, "10485760");
    load.upperBound("SegmentSize5", SegmentSize5, "10485760");
    load.number("SegmentSize6", SegmentSize6, "15728640");
    load.upperBound("SegmentSize7", SegmentSize7, "15728640");
    load.number("SegmentSize8", SegmentSize8, "20971520");
    load.upperBound("SegmentSize9", SegmentSize9, "20971520");
    load.read("PromptDone", PromptDone, "1", toSwitchIsTextOne);
    load.read("CloseDownloadWindowWhenDone", CloseDownloadWindowWhenDone, "0", toSwitchIsTextOne);
    load.flag("DownloadNowOption", DownloadNowOption, "0");
    load.flag("DownloadLaterOption", DownloadLaterOption, "0");
    load.flag("DownloadPromptOption", DownloadPromptOption, "-1");
    load.flag("StartupWithWindows", StartupWithWindows, "0");
    load.flag("SaveSameDir", SaveSameDir, "0");
    load.text("TextSameDir", TextSameDir, QString::fromStdString(platform::programDir().string()));
    load.flag("SaveFileType", SaveFileType, "0");
    load.flag("SaveFileInfo", SaveFileInfo, "0");
    load.text("ParentDir", ParentDir);
    load.flag("UseServer", UseServer, "0");
    load.flag("UseDate", UseDate, "0");
    load.flag("UseFileExt", UseFileExt, "0");
    load.flag("UseCustom", UseCustom, "0");
    load.text("TextCustom", TextCustom);

    ExistAction = -2;
}
