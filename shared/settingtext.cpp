/*
 * Turns stored setting text into a number or a switch. Blanks are trimmed first, and a lone comma
 * is read as the decimal mark. A switch is tried as a word and then falls back to the number
 * reading.
 */
#include "shared/settingtext.h"

#include "platform/textfile/textcodec.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace {

std::string_view trimWhitespace(std::string_view text)
{
    constexpr std::string_view whitespace = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(whitespace);
    // Empty or all-blank text gives an empty view.
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(whitespace) - first + 1);
}

} // namespace

std::optional<double> parseSettingNumber(std::string_view stored)
{
    std::string text(trimWhitespace(stored));
    // Only one comma with no point is converted: "1,5" reads as 1.5, while "1,000.5" and "1,2,3"
    // keep their commas and fail.
    if (std::count(text.begin(), text.end(), ',') == 1 && text.find('.') == std::string::npos)
        std::replace(text.begin(), text.end(), ',', '.');
    const char* first = text.data();
    const char* const last = first + text.size();
    // A sign of its own; from_chars takes only "-".
    if (first != last && *first == '+') {
        ++first;
        // Text such as "+-3" or "++3" is refused here, since skipping the first sign would
        // otherwise let from_chars accept the second.
        if (first != last && (*first == '+' || *first == '-'))
            return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // Trailing characters, a lone "+", and the infinities or NaN that from_chars also parses all
    // give nullopt.
    if (error != std::errc() || end != last || first == last || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<bool> parseSettingSwitch(std::string_view stored)
{
    const std::string_view text = trimWhitespace(stored);
    if (platform::text::equalsIgnoreCase(text, "True"))
        return true;
    if (platform::text::equalsIgnoreCase(text, "False"))
        return false;
    const auto number = parseSettingNumber(text);
    if (!number)
        return std::nullopt;
    // "0", "-0" and "0.0" are off, while "0.5" is on.
    return *number != 0.0;
}
