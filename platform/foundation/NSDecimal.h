#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// A decimal floating-point number: up to 38 significant decimal digits, a decimal exponent from -128
// to 127 and a sign, or not-a-number. Values are kept compact (no trailing zeros in the mantissa), so
// equal numbers compare equal.
class NSDecimal {
public:
    static constexpr int kMaximumDigits = 38;

    NSDecimal() = default;  // 0
    // From an integer: exact.
    static NSDecimal fromInteger(std::int64_t value);
    // From a binary floating-point value: the shortest decimal that reads back as the same double.
    // Not-a-number and the infinities give not-a-number.
    static NSDecimal fromDouble(double value);
    // From plain decimal text ("-12.5", "3e-2"), C-locale point; none for anything else or when it
    // does not fit 38 digits and the exponent range.
    static std::optional<NSDecimal> fromString(std::string_view text);
    static NSDecimal notANumber();

    bool isNaN() const { return nan_; }
    bool isNegative() const { return negative_ && !nan_; }
    bool isZero() const { return !nan_ && mantissa_ == 0; }
    int exponent() const { return exponent_; }

    NSDecimal negated() const;
    // The nearest double (not-a-number for not-a-number).
    double doubleValue() const;
    // Plain digits, "." before the fraction, "-" when negative; no grouping, no exponent. "NaN".
    std::string stringValue() const;

    friend bool operator==(const NSDecimal& a, const NSDecimal& b) {
        return a.nan_ == b.nan_ && (a.nan_ || (a.negative_ == b.negative_ && a.mantissa_ == b.mantissa_ &&
                                               a.exponent_ == b.exponent_));
    }

private:
    // Digits and exponent, already within range; folds trailing zeros into the exponent.
    static NSDecimal make(bool negative, unsigned __int128 mantissa, int exponent);
    unsigned __int128 mantissa_ = 0;
    int exponent_ = 0;
    bool negative_ = false;
    bool nan_ = false;
};

}  // namespace foundation
