#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/NSDecimal.h"
#include "foundation/NSObject.h"
#include "foundation/Value.h"

namespace foundation {

class NSLocale;

enum class NSNumberFormatterStyle {
    NoStyle = 0,
    DecimalStyle = 1,
    CurrencyStyle = 2,
    PercentStyle = 3,
    ScientificStyle = 4,
    SpellOutStyle = 5,
    OrdinalStyle = 6,
    CurrencyISOCodeStyle = 8,
    CurrencyPluralStyle = 9,
    CurrencyAccountingStyle = 10,
};

enum class NSNumberFormatterRoundingMode {
    RoundCeiling = 0,
    RoundFloor = 1,
    RoundDown = 2,
    RoundUp = 3,
    RoundHalfEven = 4,
    RoundHalfDown = 5,
    RoundHalfUp = 6,
};

// The platform's number formatter over ICU: a style, a locale (the user's current one unless set) and
// the settings below. The ICU formatter is made afresh for each text, and the digit bounds are applied
// in the order they were set, so a later bound moves the other one as the platform's do (a minimum
// above the maximum raises the maximum; a maximum below the minimum lowers the minimum). Setting the
// style drops the bounds set before it. Rounding is half to even unless set.
class NSNumberFormatter : public NSObject {
public:
    NSNumberFormatter();

    void setNumberStyle(NSNumberFormatterStyle style);
    NSNumberFormatterStyle numberStyle() const { return style_; }
    void setLocale(std::shared_ptr<NSLocale> locale);
    const std::shared_ptr<NSLocale>& locale() const { return locale_; }

    // Negative counts count as 0.
    void setMinimumFractionDigits(std::int64_t count);
    void setMaximumFractionDigits(std::int64_t count);
    void setMinimumIntegerDigits(std::int64_t count);
    void setMaximumIntegerDigits(std::int64_t count);
    void setUsesGroupingSeparator(bool uses);
    void setRoundingMode(NSNumberFormatterRoundingMode mode);

    // The text, or none when ICU gives none.
    std::optional<std::string> stringFromNumber(double number) const;
    std::optional<std::string> stringFromNumber(std::int64_t number) const;
    // The decimal goes to ICU as decimal digits, never through a double.
    std::optional<std::string> stringFromDecimal(const NSDecimal& number) const;

    // numberFromString: the whole text read in the style and locale; a whole number that fits 64 bits
    // as the integer kind, any other as the double kind; nil when the text does not read.
    Value numberFromString(const std::string& text) const;
    // The same reading as a decimal, from ICU's decimal digits, never through a double; none when the
    // text does not read or its value does not fit the decimal.
    std::optional<NSDecimal> decimalFromString(const std::string& text) const;

private:
    enum class Setting {
        MinimumFraction,
        MaximumFraction,
        MinimumInteger,
        MaximumInteger,
        Grouping,
        Rounding
    };
    struct Step {
        Setting setting;
        int value;
    };
    class Formattable;
    std::optional<std::string> format(const Formattable& number) const;
    std::optional<Formattable> parse(const std::string& text) const;

    NSNumberFormatterStyle style_ = NSNumberFormatterStyle::NoStyle;
    std::shared_ptr<NSLocale> locale_;
    std::vector<Step> steps_;
};

}  // namespace foundation
