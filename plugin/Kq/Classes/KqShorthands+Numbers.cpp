#include <cmath>
#include <functional>
#include <limits>

#include "Kq/Classes/KqShorthands+Logging.h"
#include "Kq/Classes/KqShorthands+Numbers.h"
#include "Kq/Classes/KqShorthands+Strings.h"
#include "foundation/IntegerTruncation.h"
#include "foundation/NSLocale.h"
#include "foundation/NSNumberFormatter.h"
#include "foundation/NSString.h"
#include "foundation/StringFormat.h"
#include "foundation/SystemLog.h"

namespace kq {

using foundation::FormatArguments;
using foundation::NSNumberFormatter;
using foundation::NSNumberFormatterStyle;

namespace {

std::string localized(const std::string& format, const FormatArguments& arguments) {
    return foundation::localizedStringWithFormat(format, arguments).value_or("");
}

std::string unlocalized(const std::string& format, const FormatArguments& arguments) {
    return foundation::stringWithFormat(format, arguments).value_or("");
}

// Whether the printf-style members write a text of `count` digits or decimals: formats are held to the
// width the format reader takes from any format, and a larger count is refused here, with the member
// and the count in the log, rather than answered with a silent empty text.
template <class Count>
bool isWritableCount(const char* member, Count count) {
    if (count <= static_cast<Count>(foundation::kLargestFormatWidth)) return true;
    foundation::NSLog("%@ refuses a count of %@: no more than %@ digits or decimals are written",
                      {member, std::to_string(count), std::to_string(foundation::kLargestFormatWidth)});
    return false;
}

// Two decimals give "%.2f". The count is unsigned, so no minus sign can get into the format.
std::string fixedDecimalsFormat(std::uint64_t decimals) {
    return "%." + std::to_string(decimals) + "f";
}

// "%.<decimals>f" in the user's locale, for the member named.
std::string localizedFixedDecimals(const char* member, double value, std::int64_t decimals) {
    if (!isWritableCount(member, decimals)) return {};
    return localized("%." + std::to_string(decimals) + "f", {value});
}

NSNumberFormatter formatterWithStyle(NSNumberFormatterStyle style) {
    NSNumberFormatter formatter;
    formatter.setNumberStyle(style);
    return formatter;
}

// The twins of CGFloat and NSDecimal differ only in how the number reaches the formatter and in the
// text they fall back to.
struct Twin {
    // Gives none when the formatter has no text for the number; fallback is called only then.
    std::function<std::optional<std::string>(const NSNumberFormatter&)> formatWith;
    std::function<std::string()> fallback;

    // formatted(minimumFractionDigits:maximumFractionDigits:): the maximum is set first.
    std::optional<std::string> formatted(std::int64_t minimum, std::int64_t maximum) const {
        auto formatter = formatterWithStyle(NSNumberFormatterStyle::DecimalStyle);
        formatter.setMaximumFractionDigits(maximum);
        formatter.setMinimumFractionDigits(minimum);
        return formatWith(formatter);
    }

    std::string withFixedDecimals(std::int64_t decimals) const {
        auto text = formatted(decimals, decimals);
        return text ? *text : fallback();
    }

    // Writes the number once with up to the wanted decimals and once with none; equal texts mean
    // there are no decimals to show. With two decimals, 1.999 gives "2" both times and stays "2",
    // while 2.5 gives "2.5" and "2" and is written again as "2.50". Two missing texts also compare
    // equal and lead to the fallback.
    std::string withDecimals(std::int64_t decimals) const {
        auto upTo = formatted(0, decimals);
        auto whole = formatted(0, 0);
        if (upTo == whole) return whole ? *whole : fallback();
        return withFixedDecimals(decimals);
    }

    // Takes the maximum before the minimum, the reverse of formatted above; both have the same
    // type, so the compiler does not notice swapped arguments.
    std::string currencyAccounting(std::int64_t maxDecimals, std::int64_t minDecimals) const {
        auto formatter = formatterWithStyle(NSNumberFormatterStyle::CurrencyAccountingStyle);
        formatter.setMinimumFractionDigits(minDecimals);
        formatter.setMaximumFractionDigits(maxDecimals);
        auto text = formatWith(formatter);
        return text ? *text : fallback();
    }
};

Twin twinOf(double value) {
    return {[value](const NSNumberFormatter& f) { return f.stringFromNumber(value); },
            [value] { return stringValue(value); }};
}

// The lambdas capture the decimal by copy, so the Twin does not depend on the caller's object
// staying alive.
Twin twinOf(const foundation::NSDecimal& value) {
    return {[value](const NSNumberFormatter& f) { return f.stringFromDecimal(value); },
            [value] { return value.stringValue(); }};
}

// The whole hundredths of a price. A hundredfold within two units in its own last place of a whole
// number is that number: 19.99 * 100 is 1998.9999999999998, which means 1999. Two units bound what
// the decimal price's binary form and the multiplication can take together (one, or two just below a
// power of two); any wider and true fractions of large amounts (0.59 of a centavo on ten billion
// pesos) would round up into centavos.
std::optional<std::int64_t> hundredthsOf(double value) {
    const double hundredfold = value * 100;
    const double nearest = std::round(hundredfold);
    const double magnitude = std::fabs(hundredfold);
    const double unitInLastPlace = std::nextafter(magnitude, INFINITY) - magnitude;
    const bool representationError = std::fabs(hundredfold - nearest) <= 2 * unitInLastPlace;
    // Not a number and the infinities are never a representation error, and fall out here.
    return foundation::truncatedInt64(representationError ? nearest : hundredfold);
}

}  // namespace

std::string stringValue(std::int64_t value) {
    return std::to_string(value);
}

std::string format(std::int64_t value, std::int64_t digits) {
    if (!isWritableCount("format(digits:)", digits)) return {};
    return unlocalized("%0" + std::to_string(digits) + "d", {value});
}

std::string formatLocale(std::int64_t value) {
    return localized("%d", {value});
}

std::string formatLocaleLongInt(std::int64_t value) {
    return localized("%ld", {value});
}

std::optional<std::string> spelledLocaleMX(std::int64_t value) {
    auto formatter = formatterWithStyle(NSNumberFormatterStyle::SpellOutStyle);
    // The words are Spanish whatever the user's locale is.
    formatter.setLocale(foundation::NSLocale::localeWithLocaleIdentifier("es_MX"));
    return formatter.stringFromNumber(value);
}

std::string stringValue(double value) {
    return detail::floatingText(value);
}

std::string formatLocale(double value) {
    return localized("%f", {value});
}

std::string formatLocale(double value, std::int64_t decimals) {
    return localizedFixedDecimals("formatLocale(decimals:)", value, decimals);
}

std::string formatWithFixedDecimals(double value, std::int64_t decimals) {
    return localizedFixedDecimals("format(withFixedDecimals:)", value, decimals);
}

// Uses the decimal style, so the text has no currency symbol despite the name.
std::optional<std::string> formatCurrency(double value, std::int64_t maxDecimals, std::int64_t minDecimals) {
    auto formatter = formatterWithStyle(NSNumberFormatterStyle::DecimalStyle);
    formatter.setMinimumFractionDigits(minDecimals);
    formatter.setMaximumFractionDigits(maxDecimals);
    return formatter.stringFromNumber(value);
}

std::string format(double value, std::int64_t decimals) {
    auto whole = formatCurrency(value, 0, 0);
    auto upTo = formatCurrency(value, decimals, 0);
    if (whole && upTo && *whole == *upTo) return *whole;
    if (!whole && !upTo) return stringValue(value);
    return localizedFixedDecimals("format(withDecimals:)", value, decimals);
}

std::string currencyFormatted(double value) {
    auto text = formatterWithStyle(NSNumberFormatterStyle::CurrencyStyle).stringFromNumber(value);
    return text ? *text : stringValue(value);
}

std::string prefixPositiveNegative(double value) {
    return value > 0 ? "+" : "";
}

// With no decimals the short form is rounded to a whole number: 1500 becomes 1.5 and is written
// "2K".
std::string suffixed(double value) {
    return suffixedDecimals(value, 0);
}

std::string suffixedDecimals(double value, std::uint64_t decimals) {
    if (!isWritableCount("suffixed(decimals:)", decimals)) return {};
    const std::string base = fixedDecimalsFormat(decimals);
    if (value >= 1e9) return unlocalized(base + "B", {value / 1e9});
    if (value >= 1e6) return unlocalized(base + "M", {value / 1e6});
    if (value >= 1e3) return unlocalized(base + "K", {value / 1e3});
    return unlocalized(base, {value});
}

std::string suffixedMaxDecimals(double value, std::uint64_t maxDecimals) {
    // The count is capped before the cast, because a larger unsigned value would turn negative as
    // a signed one.
    const auto decimals = static_cast<std::int64_t>(std::min<std::uint64_t>(
        maxDecimals, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));
    const double magnitude = std::fabs(value);
    auto written = [decimals](double shown, const char* suffix) {
        return formatCurrency(shown, decimals, 0).value_or("") + suffix;
    };
    // The magnitude picks the unit but the signed value is divided, so the sign is kept: -1500
    // with at most one decimal gives "-1.5K".
    if (magnitude >= 1e9) return written(value / 1e9, "B");
    if (magnitude >= 1e6) return written(value / 1e6, "M");
    if (magnitude >= 1e3) return written(value / 1e3, "K");
    return written(value, "");
}

std::optional<std::string> priceSpelledMXN(double value) {
    auto hundredths = hundredthsOf(value);
    if (!hundredths) return std::nullopt;
    // Both parts truncate toward zero, so of a negative price both are negative.
    const std::int64_t whole = *hundredths / 100;
    const std::int64_t centavos = *hundredths % 100;
    auto spelled = spelledLocaleMX(whole);
    if (!spelled) return std::nullopt;
    // The locale's words mark hyphenation points with invisible soft hyphens ("seis\u00adcientos").
    remove(*spelled, "\u00ad");
    return foundation::NSString::uppercaseString(*spelled + " pesos " + std::to_string(centavos) +
                                                 "/100 M.N.");
}

std::string CGFloatMembers::formatWithFixedDecimals(double value, std::int64_t decimals) {
    return twinOf(value).withFixedDecimals(decimals);
}

// Unlike the Double function of the same name, this keeps the grouping when decimals are shown:
// 1234.5 with two decimals gives "1,234.50" where grouping is by commas.
std::string CGFloatMembers::format(double value, std::int64_t decimals) {
    return twinOf(value).withDecimals(decimals);
}

std::string CGFloatMembers::formatCurrencyAccounting(double value, std::int64_t maxDecimals,
                                                     std::int64_t minDecimals) {
    return twinOf(value).currencyAccounting(maxDecimals, minDecimals);
}

std::string formatWithFixedDecimals(const foundation::NSDecimal& value, std::int64_t decimals) {
    return twinOf(value).withFixedDecimals(decimals);
}

// Overload resolution picks the NSDecimal twin here, so the number reaches the formatter without
// passing through a double.
std::string format(const foundation::NSDecimal& value, std::int64_t decimals) {
    return twinOf(value).withDecimals(decimals);
}

std::string formatCurrencyAccounting(const foundation::NSDecimal& value, std::int64_t maxDecimals,
                                     std::int64_t minDecimals) {
    return twinOf(value).currencyAccounting(maxDecimals, minDecimals);
}

}  // namespace kq
