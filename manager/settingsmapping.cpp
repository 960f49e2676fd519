/*
 * Maps the settings table's rows both to the settings window's form and to the strings stored in
 * the registry. Reading goes through every shown row. Plain rows take the stored text, or the
 * window's default, and convert it by field kind; rows that refresh a global load that global
 * first and show what it holds. Writing goes through the same rows in table order and turns each
 * field into its stored text through Checker, which collects every invalid box rather than
 * stopping at the first. It returns nothing when any check failed; WriteSettings then stores the
 * values.
 */
#include "manager/settingsmapping.h"

#include "manager/settingsholder.h"
#include "platform/protect/protect.h"
#include "shared/modsettings.h"
#include "shared/storedsettings.h"
#include "shared/urlnames.h"
#include "shared/utilities.h"

#include <QLocale>

#include <cmath>
#include <variant>

namespace {

double roundToPlaces(double value, int places)
{
    // A negative place count means no rounding.
    if (places < 0)
        return value;
    const double scale = std::pow(10.0, places);
    // Scaling lets the rounding work on whole units: at 2 places, 1.5 becomes 150 before rounding
    // and 1.5 again after the division.
    return RoundHalfToEven(value * scale) / scale;
}

// The stored text with the window's default for a missing one; nullopt when missing and the
// default is to keep what the window shows.
std::optional<QString> storedOrDefault(const SettingRow& row)
{
    const auto fallback = SettingDefaultText(row, row.windowDefault);
    const std::string stored = storedSetting(row.name);
    // An empty stored text counts as missing, so a value stored empty also gets the default.
    if (stored.empty())
        return fallback;
    return QString::fromStdString(stored);
}

// A reading of the stored text, or of the default when the stored text does not convert.
template <typename Read>
auto readWithDefault(const SettingRow& row, Read read) -> decltype(read(QString()))
{
    const auto stored = storedOrDefault(row);
    if (!stored)
        return std::nullopt;
    // A stored text that converts is used. Otherwise the default is read, and the result is
    // nothing when the default does not convert either.
    if (auto value = read(*stored))
        return value;
    const auto fallback = SettingDefaultText(row, row.windowDefault);
    return fallback ? read(*fallback) : std::nullopt;
}

void readStored(SettingsForm& form, Setting setting, const SettingRow& row)
{
    switch (row.field.kind) {
    case FieldKind::Check:
        if (const auto on = readWithDefault(row, [&](const QString& text) { return SettingIsOn(row, text); }))
            form.setOn(setting, *on);
        break;
    case FieldKind::Option:
        // On chooses the option, off clears it when it is the chosen one.
        if (const auto on = readWithDefault(row, [](const QString& text) { return ParseSettingSwitch(text); });
            on && (*on || form.isOn(setting)))
            form.setOn(setting, *on);
        break;
    case FieldKind::Text:
    case FieldKind::Whole:
        // A missing text with no default becomes empty. Text and Whole rows are not converted, so
        // any stored string shows as it is.
        form.setText(setting, storedOrDefault(row).value_or(QString()));
        break;
    case FieldKind::Scaled:
        if (const auto number = readWithDefault(row, [](const QString& text) { return ParseSettingNumber(text); }))
            form.setText(setting, SettingNumberText(roundToPlaces(*number / row.field.unit, row.field.places)));
        break;
    case FieldKind::LastDir:
        // Not read from the registry: it is the folder of LastSavePath as it is at the time of
        // reading.
        form.setText(setting, QString::fromStdString(parentFolderOf(LastSavePath.toStdString())));
        break;
    case FieldKind::None:
    // These kinds get nothing here; a stored password in particular is never put back into the
    // form.
    case FieldKind::Password:
    case FieldKind::Count:
    case FieldKind::ByteCount:
        break;
    }
}

// Shows what a global holds in the field of its row.
struct ShowGlobal {
    SettingsForm& form;
    Setting setting;
    FieldKind kind;

    void operator()(std::monostate) const {}
    void operator()(const bool* global) const { form.setOn(setting, *global); }
    void operator()(const QString* global) const { form.setText(setting, *global); }
    template <typename T>
    void operator()(const T* global) const
    {
        // Other numeric globals show as plain numbers, or through FormatSize when the row counts
        // bytes.
        form.setText(setting, kind == FieldKind::ByteCount ? FormatSize(double(*global)) : QString::number(*global));
    }
};

// Reads the global with the window's default and shows what it holds.
void refreshAndShow(SettingsForm& form, Setting setting, const SettingRow& row)
{
    // The global is loaded with the window's default, or with an empty default when there is none,
    // and only then shown.
    LoadSetting(row, SettingDefaultText(row, row.windowDefault).value_or(QString()));
    std::visit(ShowGlobal{form, setting, row.field.kind}, row.global);
}

template <typename Each>
void forEachShownRow(Each each)
{
    const auto& table = SettingsTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Rows without a field are skipped by every pass, and a row's index is taken as its
        // Setting value.
        if (table[i].field.kind != FieldKind::None)
            each(Setting(i), table[i]);
    }
}

// Checks of the boxes on OK and Apply.
class Checker {
public:
    explicit Checker(std::vector<InvalidBox>& invalid) : invalid_(invalid) {}

    bool failed() const { return !invalid_.empty(); }

    // A box stored as typed and read as a whole number: Timeout, the limits, the port...
    void whole(const QString& text, const SettingField& field)
    {
        bool ok = false;
        // Read in the C locale so the result does not depend on the user's locale, with
        // surrounding blanks trimmed. The maximum is inclusive: with a maximum of 65535, 65535
        // passes and 65536 fails.
        const qint64 value = QLocale::c().toLongLong(text.trimmed(), &ok);
        if (!ok || value < 0 || value > qint64(field.maximum))
            fail(field, QStringLiteral("\"%1\" must be a whole number from 0 to %2.")
                            .arg(QLatin1String(field.caption))
                            .arg(qint64(field.maximum)));
    }

    // A box stored as a number times unit; the product must fit what the loader reads it into.
    std::string scaled(const QString& text, const SettingField& field)
    {
        const auto number = ParseSettingNumber(text);
        // The -1 makes a failed parse also fail the range test below.
        const double product = number ? *number * field.unit : -1.0;
        // The limit is checked on the rounded product, the value that is stored. With unit 1024
        // and maximum 10240, 10 passes and 10.01 (10250 after rounding) fails.
        if (!number || product < 0.0 || RoundHalfToEven(product) > field.maximum) {
            fail(field, QStringLiteral("\"%1\" must be a number from 0 to %2.")
                            .arg(QLatin1String(field.caption), SettingNumberText(std::floor(field.maximum / field.unit))));
            return {};
        }
        // What is stored is the product, not the number as typed.
        return SettingNumberText(product).toStdString();
    }

    std::string sealed(const QString& password, const SettingField& field)
    {
        // An empty password is stored as an empty string and is not sealed.
        if (password.isEmpty())
            return {};
        if (const auto sealed = platform::protect::seal(password.toStdString()))
            return *sealed;
        fail(field, QStringLiteral("The proxy password cannot be stored safely: the key file cannot be made or read."));
        return {};
    }

    void fail(const SettingField& field, const QString& message)
    {
        invalid_.push_back({QString::fromLatin1(field.control), message});
    }

private:
    std::vector<InvalidBox>& invalid_;
};

} // namespace

SettingsForm::SettingsForm()
{
    // Only the server switch is set here; last-directory shows as chosen only by being derived
    // while no other "Save To" option is on.
    on_[std::size_t(Setting::UseServer)] = true;
}

void SettingsForm::setOn(Setting setting, bool on)
{
    const OptionGroup group = settingRow(setting).field.group;
    // Turning an option on clears every shown row of its group, then sets this one. Turning one
    // off touches no other row, so a group can end up with none chosen.
    if (on && group != OptionGroup::None) {
        forEachShownRow([&](Setting other, const SettingRow& row) {
            if (row.field.group == group)
                on_[std::size_t(other)] = false;
        });
    }
    on_[std::size_t(setting)] = on;
}

QString SettingNumberText(double value)
{
    // Zero, including -0.0, prints as "0". Other values print in fixed notation with the shortest
    // digits: 1.5 gives "1.5" and 3 gives "3".
    if (value == 0.0)
        return QStringLiteral("0"); // no "-0"
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

void ReadStoredSettings(SettingsForm& form)
{
    forEachShownRow([&](Setting setting, const SettingRow& row) {
        // Rows that refresh a global are skipped here, so no global changes.
        if (!row.field.refreshesGlobal)
            readStored(form, setting, row);
    });
}

void LoadSettingsForm(SettingsForm& form)
{
    // Plain rows come first, then the global rows, each of which loads its global before it is
    // shown.
    ReadStoredSettings(form);
    forEachShownRow([&](Setting setting, const SettingRow& row) {
        if (row.field.refreshesGlobal)
            refreshAndShow(form, setting, row);
    });
}

std::optional<std::vector<StoredValue>> SettingsToStore(const SettingsForm& form, std::vector<InvalidBox>& invalid)
{
    // invalid is cleared first, so it lists only this call's failures.
    invalid.clear();
    Checker check(invalid);
    std::vector<StoredValue> values;
    forEachShownRow([&](Setting setting, const SettingRow& row) {
        const SettingField& field = row.field;
        const QString& text = form.text(setting);
        std::string stored;
        switch (field.kind) {
        case FieldKind::Check:
            stored = form.isOn(setting) ? "1" : "0";
            break;
        case FieldKind::Option:
            stored = form.isOn(setting) ? "True" : "False";
            break;
        case FieldKind::Whole:
            check.whole(text, field);
            // The typed text is kept even when the check fails; that failure makes the whole
            // result nothing anyway.
            stored = text.toStdString();
            break;
        case FieldKind::Scaled:
            stored = check.scaled(text, field);
            break;
        case FieldKind::Password:
            stored = check.sealed(text, field);
            break;
        case FieldKind::Text:
        case FieldKind::LastDir:
            stored = text.toStdString();
            break;
        case FieldKind::None:
        case FieldKind::Count:
        case FieldKind::ByteCount:
            // These kinds produce no stored value, so the list holds only the rows that are
            // stored.
            return;
        }
        values.push_back({row.name, stored});
    });
    // A proxy without a server would send every HTTP download nowhere.
    if (form.isOn(Setting::UseProxy) && form.text(Setting::ProxyServer).trimmed().isEmpty())
        check.fail(settingRow(Setting::ProxyServer).field,
                   QStringLiteral("\"Server\" of the proxy settings must name the proxy server while "
                                  "\"Use Proxy Server\" is on."));
    // Values are still collected after a failure, but none are returned, so nothing gets written.
    if (check.failed())
        return std::nullopt;
    return values;
}

bool WriteSettings(const std::vector<StoredValue>& values)
{
    bool allWritten = true;
    for (const StoredValue& value : values)
        allWritten = storeSetting(value.name, value.text) && allWritten;
    return allWritten;
}
