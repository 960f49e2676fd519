/*
 * Defines one global per settings row through the HARLUNE_SETTINGS macro and fills them from
 * stored text. LoadRegSettings first runs any installed Settings.ini reader, then for each row
 * with a text default reads the stored value, converts it by the global's type and the row's
 * reading, falls back to the default on failure and logs it, and finally sets ExistAction. The
 * public parsers trim Qt strings and hand them to shared/settingtext.h.
 */
#include "shared/modsettings.h"

#include "platform/paths/paths.h"
#include "platform/protect/protect.h"
#include "shared/language.h"
#include "shared/settingtext.h"
#include "shared/storedsettings.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#define HARLUNE_SETTING_DEFINE(name, type, ...) type name{};
#define HARLUNE_SETTING_NONE(...)
// Each row given to the first macro becomes a value-initialised global of its type; rows given to
// the second produce nothing here.
HARLUNE_SETTINGS(HARLUNE_SETTING_DEFINE, HARLUNE_SETTING_NONE)
#undef HARLUNE_SETTING_DEFINE
#undef HARLUNE_SETTING_NONE

qint32 ExistAction = 0;

namespace {

std::function<void()>& settingsIniReader()
{
    // Function-local static, created on first use, so it exists whichever of setSettingsIniReader
    // and LoadRegSettings runs first.
    static std::function<void()> reader;
    return reader;
}

constexpr SettingFailure typeMismatch{"Type mismatch", 13};
constexpr SettingFailure overflow{"Overflow", 6};
constexpr SettingFailure sealedUnreadable{"Stored password cannot be opened", 5};

template <typename T>
std::optional<SettingFailure> convertWhole(const QString& stored, T& global)
{
    const auto number = ParseSettingNumber(stored);
    if (!number)
        return typeMismatch;
    const double rounded = RoundHalfToEven(*number);
    // max() + 1.0 is exact or rounds to the power of two just above max(), so this also holds for 64 bits.
    if (rounded < double(std::numeric_limits<T>::min()) || rounded >= double(std::numeric_limits<T>::max()) + 1.0)
        return overflow;
    global = static_cast<T>(rounded);
    return std::nullopt;
}

// Converts a stored text into the global a row names; the global is left as it was when the text
// does not convert.
struct ConvertInto {
    const SettingRow& row;
    const QString& stored;

    std::optional<SettingFailure> operator()(std::monostate) const { return typeMismatch; }
    std::optional<SettingFailure> operator()(bool* global) const
    {
        // Bool globals follow SettingIsOn, so the row's reading decides between a switch, the text
        // "1" and the number 1.
        const auto on = SettingIsOn(row, stored);
        if (!on)
            return typeMismatch;
        *global = *on;
        return std::nullopt;
    }
    std::optional<SettingFailure> operator()(QString* global) const
    {
        // Only Password rows are unsealed; other texts are taken as stored, untrimmed.
        if (row.reading != Reading::Password) {
            *global = stored;
            return std::nullopt;
        }
        const auto clear = platform::protect::openStored(stored.toStdString());
        if (!clear)
            return sealedUnreadable;
        *global = QString::fromStdString(*clear);
        return std::nullopt;
    }
    template <typename T>
    std::optional<SettingFailure> operator()(T* global) const
    {
        T value{};
        if (const auto failure = convertWhole(stored, value))
            return failure;
        // NumberPlusOne keeps one more than the text, so "4" gives 5; at the type's maximum the
        // value is kept rather than wrapped.
        if (row.reading == Reading::NumberPlusOne && value < std::numeric_limits<T>::max())
            ++value;
        *global = value;
        return std::nullopt;
    }
};

std::optional<SettingFailure> convertInto(const SettingRow& row, const QString& stored)
{
    // Dispatches on the pointer the row holds; a row holding monostate always reports a type
    // mismatch.
    return std::visit(ConvertInto{row, stored}, row.global);
}

} // namespace

std::optional<double> ParseSettingNumber(const QString& stored)
{
    return parseSettingNumber(stored.trimmed().toStdString());
}

double RoundHalfToEven(double value)
{
    // Exact halves go to the even neighbour: 2.5 gives 2 * round(1.25) = 2, 3.5 gives 2 *
    // round(1.75) = 4, -2.5 gives -2.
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

std::optional<QString> SettingDefaultText(const SettingRow& row, const SettingDefault& fallback)
{
    switch (fallback.kind) {
    case SettingDefault::Kind::Text:
        return QString::fromLatin1(fallback.text);
    case SettingDefault::Kind::SameAsLoader:
        // Resolved through the row's loader default, so the box and the loader agree on the text.
        return SettingDefaultText(row, row.loaderDefault);
    case SettingDefault::Kind::ProgramFolder:
        return QString::fromStdString(platform::programDir().string());
    case SettingDefault::Kind::KeepsChoice:
    case SettingDefault::Kind::NotLoaded:
        break;
    }
    return std::nullopt;
}

std::optional<bool> SettingIsOn(const SettingRow& row, const QString& stored)
{
    switch (row.reading) {
    case Reading::Switch:
        return ParseSettingSwitch(stored);
    case Reading::SwitchIsTextOne:
        // Exact text only: " 1" or "01" read as off.
        return stored == u"1";
    default: {
        // Other readings round to a qint16: "1" and "0.6" are on, "2" and "0" are off, and
        // out-of-range or non-numeric text gives nullopt.
        qint16 number = 0;
        if (convertWhole(stored, number))
            return std::nullopt;
        return number == 1;
    }
    }
}

std::optional<SettingFailure> LoadSetting(const SettingRow& row, const QString& defaultText)
{
    const QString stored = QString::fromStdString(storedSetting(row.name, defaultText.toStdString()));
    const auto failure = convertInto(row, stored);
    if (failure)
        convertInto(row, defaultText);
    return failure;
}

void LoadRegSettings()
{
    if (settingsIniReader())
        settingsIniReader()();
    for (const SettingRow& row : SettingsTable()) {
        const auto fallback = SettingDefaultText(row, row.loaderDefault);
        // Defaults with no text (KeepsChoice, NotLoaded) skip the row, so its global keeps
        // whatever it held.
        if (!fallback)
            continue;
        if (const auto failure = LoadSetting(row, *fallback))
            WriteErrorLog(QStringLiteral("Error Description: %1 (%2), Error Number: %3, Method: LoadRegSettings")
                              .arg(QLatin1String(failure->description), QLatin1String(row.name),
                                   QString::number(failure->number)));
    }
    // Set after every row, whatever the stored texts held.
    ExistAction = -2;
}
