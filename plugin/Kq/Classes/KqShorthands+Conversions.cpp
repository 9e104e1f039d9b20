/*
 * Converts between number types and rounds to steps, checking ranges before any cast that could
 * overflow. Integer conversions answer none when the value does not fit, while those to float
 * answer an infinity. Conversions from floating point to integers share one truncating helper, and
 * the decimal form rounds before it gets there.
 */
#include <cmath>
#include <limits>

#include "Kq/Classes/KqShorthands+Conversions.h"
#include "Kq/Classes/KqShorthands+Numbers.h"
#include "Kq/Classes/KqShorthands+Strings.h"
#include "foundation/IntegerTruncation.h"

namespace kq {

namespace {

// For signed targets no wider than 64 bits, whose limits compare correctly with the value. 40000
// exceeds 32767 and gives none for 16 bits.
template <class Narrow>
std::optional<Narrow> narrowed(std::int64_t value) {
    if (value < std::numeric_limits<Narrow>::min() || value > std::numeric_limits<Narrow>::max())
        return std::nullopt;
    return static_cast<Narrow>(value);
}

// For -2.5 the rules give, in the order of the cases, -3, -2, -2, -3, -2 and -3.
double roundedWith(double value, FloatingPointRoundingRule rule) {
    switch (rule) {
        case FloatingPointRoundingRule::toNearestOrAwayFromZero:
            return std::round(value);
        case FloatingPointRoundingRule::toNearestOrEven:
            return std::nearbyint(value);  // the default rounding mode: halves to the even neighbour
        case FloatingPointRoundingRule::up:
            return std::ceil(value);
        case FloatingPointRoundingRule::down:
            return std::floor(value);
        case FloatingPointRoundingRule::towardZero:
            return std::trunc(value);
        case FloatingPointRoundingRule::awayFromZero:
            return value < 0 ? std::floor(value) : std::ceil(value);
    }
    return value;
}

}  // namespace

double rounded(double value, double step) {
    return rounded(value, step, FloatingPointRoundingRule::toNearestOrAwayFromZero);
}

double rounded(double value, double step, FloatingPointRoundingRule rule) {
    if (step == 0) return std::numeric_limits<double>::quiet_NaN();
    // Both roundings count: 14.6 with step 10 becomes 15, then 1.5, then 2, and so 20, although
    // 14.6 itself lies nearer to 10. A negative step swaps up and down.
    return roundedWith(std::round(value) / step, rule) * step;
}

double millisecondsToFPS(std::int64_t milliseconds) {
    const double seconds = static_cast<double>(milliseconds) / 1000;
    // Zero is answered before the division; 40 ms is 0.04 s and gives 25.
    if (seconds == 0) return std::numeric_limits<double>::infinity();
    return 1 / seconds;
}

std::optional<std::int16_t> int16Value(std::int64_t value) {
    return narrowed<std::int16_t>(value);
}

std::optional<std::int32_t> int32Value(std::int64_t value) {
    return narrowed<std::int32_t>(value);
}

std::optional<std::uint64_t> uIntValue(std::int64_t value) {
    // The sign is tested while the value is still signed, since -1 would otherwise become
    // 18446744073709551615.
    if (value < 0) return std::nullopt;
    return static_cast<std::uint64_t>(value);
}

std::optional<std::string> asciiCharacter(std::int64_t value) {
    // Checked before narrowing, so no wide value wraps into a valid scalar.
    if (value < 0 || value > 0x10FFFF) return std::nullopt;
    return UnicodeScalarMembers::characterValue(static_cast<char32_t>(value));
}

std::optional<std::int64_t> intValue(std::uint64_t value) {
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(value);
}

std::optional<std::int64_t> intValue(double value) {
    return foundation::truncatedInt64(value);
}

std::optional<std::int64_t> CGFloatMembers::intValue(double value) {
    return foundation::truncatedInt64(value);
}

float floatValue(double value) {
    constexpr double kLargest = std::numeric_limits<float>::max();
    // Halfway between the largest float and 2^128 and beyond rounds to infinity.
    constexpr double kOverflow = 340282356779733661637539395458142568448.0;  // 2^128 - 2^103
    // Casting a double beyond the float range is undefined, so such values are settled here.
    // 3.4028235e38 is just past the largest float but below the halfway point, so it becomes the
    // largest float; 1e39 becomes infinity. Not-a-number fails the comparison and passes through
    // the cast.
    if (std::fabs(value) > kLargest) {
        const float largest = std::fabs(value) < kOverflow ? std::numeric_limits<float>::max()
                                                           : std::numeric_limits<float>::infinity();
        return value < 0 ? -largest : largest;
    }
    return static_cast<float>(value);
}

float detail::singlePrecision(double value) {
    if (value > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
    if (value < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

std::optional<std::int64_t> intValue(const foundation::NSDecimal& value) {
    // After rounding, the helper only has to check the range: 2.5 gives 3, where the plain double
    // overload gives 2.
    return foundation::truncatedInt64(std::round(value.doubleValue()));
}

}  // namespace kq
