#pragma once

// Numbers as text: printf-style texts with or without the user's locale, the platform's number
// formatter in its decimal, currency, accounting and spell-out styles, and texts built from them
// (decimals only where the value has them, "K"/"M"/"B" short forms, a sign prefix, a spelled price).
// Each call makes its own formatter; nothing is cached. Digit and decimal counts are Int.

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/NSDecimal.h"

namespace kq {

// Int

// The decimal digits, "-" first when negative.
std::string stringValue(std::int64_t value);
// format(digits:): "%0<digits>d" with no locale: zero-padded to at least that many characters, the
// sign counted; the low 32 bits, read as signed.
std::string format(std::int64_t value, std::int64_t digits);
// "%d" (the low 32 bits) and "%ld" (all 64) in the user's locale.
std::string formatLocale(std::int64_t value);
std::string formatLocaleLongInt(std::int64_t value);
// In words of Mexican Spanish; none when the formatter gives none.
std::optional<std::string> spelledLocaleMX(std::int64_t value);

// Double

// The default number text: the shortest digits that read back as the value, at least one after the
// point (3.0, 0.1), exponent form at the extremes; nan, inf, -inf.
std::string stringValue(double value);
// "%f", and "%.<decimals>f", in the user's locale: its decimal separator, never grouping. An
// unusable count gives the empty text.
std::string formatLocale(double value);
std::string formatLocale(double value, std::int64_t decimals);
std::string formatWithFixedDecimals(double value, std::int64_t decimals);
// The decimal style in the user's locale (grouping, trailing zeros dropped), the minimum fraction
// digits set first, then the maximum; none when the formatter gives none.
std::optional<std::string> formatCurrency(double value, std::int64_t maxDecimals, std::int64_t minDecimals);
// format(withDecimals:): the whole number with grouping when the value shows no decimals at that
// precision, else exactly that many decimals printf-style (no grouping).
std::string format(double value, std::int64_t decimals);
// The currency style of the user's locale.
std::string currencyFormatted(double value);
// "+" above 0; empty for 0, negative values and not-a-number.
std::string prefixPositiveNegative(double value);
// Short forms: "1.5K", "2.5M", "1.0B". suffixed(decimals:) writes fixed decimals with no locale and
// compares the signed value; suffixed(maxDecimals:) compares the magnitude and writes through the
// decimal formatter.
std::string suffixed(double value);
std::string suffixedDecimals(double value, std::uint64_t decimals);
std::string suffixedMaxDecimals(double value, std::uint64_t maxDecimals);
// "MIL DOSCIENTOS TREINTA Y CUATRO PESOS 25/100 M.N."; none for values whose hundredfold is not a
// finite number within the 64-bit range, or when the words are missing.
std::optional<std::string> priceSpelledMXN(double value);

// CGFloat: the decimal formatter with grouping; the default number text when it gives none.
struct CGFloatMembers {
    static std::string formatWithFixedDecimals(double value, std::int64_t decimals);
    static std::string format(double value, std::int64_t decimals);
    static std::string formatCurrencyAccounting(double value, std::int64_t maxDecimals,
                                                std::int64_t minDecimals);
};

// NSDecimal: the same, handed over as decimal digits; its own text when the formatter gives none.
std::string formatWithFixedDecimals(const foundation::NSDecimal& value, std::int64_t decimals);
std::string format(const foundation::NSDecimal& value, std::int64_t decimals);
std::string formatCurrencyAccounting(const foundation::NSDecimal& value, std::int64_t maxDecimals,
                                     std::int64_t minDecimals);

}  // namespace kq
