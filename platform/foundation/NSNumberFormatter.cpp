/*
 * Turns numbers into localized text and back, building an ICU formatter for each call from the
 * stored style and locale. The digit, grouping and rounding setters only record steps, which
 * format() replays in order on the new formatter. Doubles, integers and decimals all end in
 * format(); both reading methods start from parse() and differ in how they take the number out of
 * ICU's result. Steps take effect only on an ICU DecimalFormat, so the spell-out and ordinal
 * styles pass them by.
 */
#include "foundation/NSNumberFormatter.h"

#include <unicode/decimfmt.h>
#include <unicode/fmtable.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/rbnf.h>

#include <algorithm>
#include <limits>

#include "foundation/NSLocale.h"

namespace foundation {

namespace {

// ICU keeps at most this many fraction or integer digits.
constexpr std::int64_t kLargestDigitCount = 999;

// The clamp runs on 64 bits before the cast, so a huge count cannot wrap when narrowed to int: -5
// gives 0, 2 stays 2 and 5000 gives 999.
int digitCount(std::int64_t count) {
    return static_cast<int>(std::clamp<std::int64_t>(count, 0, kLargestDigitCount));
}

// A step stores the mode as a plain int, so it is cast back here. A value that names no mode falls
// out of the switch and gets half to even, just as RoundHalfEven does.
icu::DecimalFormat::ERoundingMode icuRounding(int mode) {
    switch (static_cast<NSNumberFormatterRoundingMode>(mode)) {
        case NSNumberFormatterRoundingMode::RoundCeiling:
            return icu::DecimalFormat::kRoundCeiling;
        case NSNumberFormatterRoundingMode::RoundFloor:
            return icu::DecimalFormat::kRoundFloor;
        case NSNumberFormatterRoundingMode::RoundDown:
            return icu::DecimalFormat::kRoundDown;
        case NSNumberFormatterRoundingMode::RoundUp:
            return icu::DecimalFormat::kRoundUp;
        case NSNumberFormatterRoundingMode::RoundHalfDown:
            return icu::DecimalFormat::kRoundHalfDown;
        case NSNumberFormatterRoundingMode::RoundHalfUp:
            return icu::DecimalFormat::kRoundHalfUp;
        case NSNumberFormatterRoundingMode::RoundHalfEven:
            break;
    }
    return icu::DecimalFormat::kRoundHalfEven;
}

// NoStyle and DecimalStyle share the default; format() then takes fractions and grouping away from
// NoStyle. Spell-out and ordinal do not get here, because makeFormat() handles them first.
UNumberFormatStyle icuStyle(NSNumberFormatterStyle style) {
    switch (style) {
        case NSNumberFormatterStyle::CurrencyStyle:
            return UNUM_CURRENCY;
        case NSNumberFormatterStyle::PercentStyle:
            return UNUM_PERCENT;
        case NSNumberFormatterStyle::ScientificStyle:
            return UNUM_SCIENTIFIC;
        case NSNumberFormatterStyle::CurrencyISOCodeStyle:
            return UNUM_CURRENCY_ISO;
        case NSNumberFormatterStyle::CurrencyPluralStyle:
            return UNUM_CURRENCY_PLURAL;
        case NSNumberFormatterStyle::CurrencyAccountingStyle:
            return UNUM_CURRENCY_ACCOUNTING;
        default:
            return UNUM_DECIMAL;
    }
}

// Spell-out and ordinal texts come from ICU's rule sets and need a RuleBasedNumberFormat; the
// other styles go through createInstance(). Errors come back in status, so callers must check both
// it and the pointer before using the formatter.
std::unique_ptr<icu::NumberFormat> makeFormat(NSNumberFormatterStyle style, const icu::Locale& locale,
                                              UErrorCode& status) {
    if (style == NSNumberFormatterStyle::SpellOutStyle)
        return std::make_unique<icu::RuleBasedNumberFormat>(icu::URBNF_SPELLOUT, locale, status);
    if (style == NSNumberFormatterStyle::OrdinalStyle)
        return std::make_unique<icu::RuleBasedNumberFormat>(icu::URBNF_ORDINAL, locale, status);
    return std::unique_ptr<icu::NumberFormat>(
        icu::NumberFormat::createInstance(locale, icuStyle(style), status));
}

}  // namespace

// Wraps the ICU type so the header can declare it by name without including ICU.
class NSNumberFormatter::Formattable {
public:
    icu::Formattable value;
};

NSNumberFormatter::NSNumberFormatter() : locale_(NSLocale::currentLocale()) {}

void NSNumberFormatter::setNumberStyle(NSNumberFormatterStyle style) {
    style_ = style;
    // Grouping and rounding steps go too, not just the digit bounds, so callers must set the style
    // before everything except the locale.
    steps_.clear();
}

void NSNumberFormatter::setLocale(std::shared_ptr<NSLocale> locale) {
    // Null falls back to the current locale, so locale_ stays non-null and format() and parse()
    // can dereference it unchecked.
    locale_ = locale ? std::move(locale) : NSLocale::currentLocale();
}

void NSNumberFormatter::setMinimumFractionDigits(std::int64_t count) {
    // Appended rather than kept in a field, because the order of the steps decides which bound
    // gives way: minimum 3 then maximum 1 ends with both at 1, while maximum 1 then minimum 3 ends
    // with both at 3.
    steps_.push_back({Setting::MinimumFraction, digitCount(count)});
}
void NSNumberFormatter::setMaximumFractionDigits(std::int64_t count) {
    steps_.push_back({Setting::MaximumFraction, digitCount(count)});
}
void NSNumberFormatter::setMinimumIntegerDigits(std::int64_t count) {
    steps_.push_back({Setting::MinimumInteger, digitCount(count)});
}
void NSNumberFormatter::setMaximumIntegerDigits(std::int64_t count) {
    steps_.push_back({Setting::MaximumInteger, digitCount(count)});
}
void NSNumberFormatter::setUsesGroupingSeparator(bool uses) {
    steps_.push_back({Setting::Grouping, uses ? 1 : 0});
}
void NSNumberFormatter::setRoundingMode(NSNumberFormatterRoundingMode mode) {
    steps_.push_back({Setting::Rounding, static_cast<int>(mode)});
}

std::optional<std::string> NSNumberFormatter::format(const Formattable& number) const {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale(locale_->localeIdentifier().c_str());
    auto formatter = makeFormat(style_, locale, status);
    if (!formatter || U_FAILURE(status)) return std::nullopt;
    if (auto* decimal = dynamic_cast<icu::DecimalFormat*>(formatter.get())) {
        // Set before the steps run so that a rounding step can replace it: 2.5 without fraction
        // digits gives 2 here, and 3 after a RoundHalfUp step.
        decimal->setRoundingMode(icu::DecimalFormat::kRoundHalfEven);
        // These are only starting values, which later steps may override: in en_US 1234.5 prints
        // as 1234, but as 1234.5 once a step sets the maximum fraction digits to 1.
        if (style_ == NSNumberFormatterStyle::NoStyle) {
            // The platform's plain style: whole numbers, no grouping.
            decimal->setMaximumFractionDigits(0);
            decimal->setGroupingUsed(false);
        }
        for (const Step& step : steps_) {
            switch (step.setting) {
                case Setting::MinimumFraction:
                    decimal->setMinimumFractionDigits(step.value);
                    break;
                case Setting::MaximumFraction:
                    decimal->setMaximumFractionDigits(step.value);
                    break;
                case Setting::MinimumInteger:
                    decimal->setMinimumIntegerDigits(step.value);
                    break;
                case Setting::MaximumInteger:
                    decimal->setMaximumIntegerDigits(step.value);
                    break;
                case Setting::Grouping:
                    decimal->setGroupingUsed(step.value != 0);
                    break;
                case Setting::Rounding:
                    decimal->setRoundingMode(icuRounding(step.value));
                    break;
            }
        }
    }
    icu::UnicodeString text;
    icu::FieldPosition position;
    // Passing the whole Formattable lets integers and decimal digits reach ICU without going
    // through a double.
    formatter->format(number.value, text, position, status);
    if (U_FAILURE(status)) return std::nullopt;
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

std::optional<std::string> NSNumberFormatter::stringFromNumber(double number) const {
    return format(Formattable{icu::Formattable(number)});
}

std::optional<std::string> NSNumberFormatter::stringFromNumber(std::int64_t number) const {
    return format(Formattable{icu::Formattable(static_cast<int64_t>(number))});
}

std::optional<std::string> NSNumberFormatter::stringFromDecimal(const NSDecimal& number) const {
    // NaN has no digits to hand over, so it goes through the double overload and gets ICU's own
    // NaN text.
    if (number.isNaN()) return stringFromNumber(std::numeric_limits<double>::quiet_NaN());
    UErrorCode status = U_ZERO_ERROR;
    std::string digits = number.stringValue();
    // The StringPiece only points into digits, so that string must be a named local that outlives
    // the call.
    icu::Formattable value(icu::StringPiece(digits.data(), static_cast<int32_t>(digits.size())), status);
    if (U_FAILURE(status)) return std::nullopt;
    return format(Formattable{value});
}

std::optional<NSNumberFormatter::Formattable> NSNumberFormatter::parse(const std::string& text) const {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale(locale_->localeIdentifier().c_str());
    auto formatter = makeFormat(style_, locale, status);
    // Empty text is refused up front, since index 0 would equal length 0 in the test below without
    // anything having been read.
    if (!formatter || U_FAILURE(status) || text.empty()) return std::nullopt;
    const icu::UnicodeString units = icu::UnicodeString::fromUTF8(text);
    icu::ParsePosition position(0);
    Formattable result;
    formatter->parse(units, result.value, position);
    // The platform reads the whole text or nothing.
    if (position.getErrorIndex() >= 0 || position.getIndex() != units.length()) return std::nullopt;
    return result;
}

Value NSNumberFormatter::numberFromString(const std::string& text) const {
    auto parsed = parse(text);
    if (!parsed) return Value();
    UErrorCode status = U_ZERO_ERROR;
    // ICU chooses between its two integer types by size, so both are taken here: 42 leaves as an
    // integer, while 1.5 goes on to the double below.
    if (parsed->value.getType() == icu::Formattable::kLong ||
        parsed->value.getType() == icu::Formattable::kInt64) {
        const std::int64_t whole = parsed->value.getInt64(status);
        if (U_SUCCESS(status)) return Value(static_cast<long long>(whole));
    }
    // ICU calls do nothing useful when handed a failed status, so it is cleared in case the
    // integer read failed.
    status = U_ZERO_ERROR;
    const double number = parsed->value.getDouble(status);
    if (U_FAILURE(status)) return Value();
    return Value(number);
}

std::optional<NSDecimal> NSNumberFormatter::decimalFromString(const std::string& text) const {
    auto parsed = parse(text);
    if (!parsed) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // The digits are a view into storage owned by parsed->value, so parsed must stay alive until
    // fromString() has read them.
    const icu::StringPiece digits = parsed->value.getDecimalNumber(status);
    if (U_FAILURE(status)) return std::nullopt;
    return NSDecimal::fromString(std::string_view(digits.data(), static_cast<std::size_t>(digits.size())));
}

}  // namespace foundation
