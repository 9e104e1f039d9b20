#pragma once

// Small value operations: clamping, truth-value shorthands, rounding to a step, frame rates, and
// conversions between the integer, binary floating-point and decimal types. A conversion that would
// leave its target's range answers none instead.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "foundation/NSDecimal.h"

namespace kq {

// The value clamped into lower...upper; upper when lower is above upper.
template <class T>
T minMax(const T& value, const T& lower, const T& upper) {
    return std::min(upper, std::max(value, lower));
}
// The larger of the value and minValue; the smaller of the value and maxValue.
template <class T>
T max(const T& value, const T& minValue) {
    return std::max(value, minValue);
}
template <class T>
T min(const T& value, const T& maxValue) {
    return std::min(value, maxValue);
}

// Bool
inline bool not_(bool value) {
    return !value;
}
inline bool doesNot(bool value) {
    return !value;
}
inline bool isNot(bool value) {
    return !value;
}
inline bool flipped(bool value) {
    return !value;
}
inline void flip(bool& value) {
    value = !value;
}
inline void setTrue(bool& value) {
    value = true;
}
inline void setFalse(bool& value) {
    value = false;
}

// The platform's six rounding rules.
enum class FloatingPointRoundingRule {
    toNearestOrAwayFromZero,
    toNearestOrEven,
    up,
    down,
    towardZero,
    awayFromZero
};

// The value rounded to a whole number first (halves away from zero), then to a multiple of the step
// with the rule: 19.7 rounded down to a step of 10 gives 20. A step of 0 gives not-a-number.
double rounded(double value, double step);
double rounded(double value, double step, FloatingPointRoundingRule rule);
// The frame rate of a frame time in milliseconds (0 gives infinity).
double millisecondsToFPS(std::int64_t milliseconds);

// Int
inline double doubleValue(std::int64_t value) {
    return static_cast<double>(value);
}
inline double cgFloatValue(std::int64_t value) {
    return static_cast<double>(value);
}
inline foundation::NSDecimal decimalValue(std::int64_t value) {
    return foundation::NSDecimal::fromInteger(value);
}
std::optional<std::int16_t> int16Value(std::int64_t value);
std::optional<std::int32_t> int32Value(std::int64_t value);
inline std::int64_t int64Value(std::int64_t value) {
    return value;
}
std::optional<std::uint64_t> uIntValue(std::int64_t value);
// The one-character text of the Unicode scalar; none for negatives, surrogates and above U+10FFFF.
std::optional<std::string> asciiCharacter(std::int64_t value);

// UInt, Int16, Int32, Int64
std::optional<std::int64_t> intValue(std::uint64_t value);
inline std::int64_t intValue(std::int16_t value) {
    return value;
}
inline std::int64_t intValue(std::int32_t value) {
    return value;
}
inline std::int64_t intValue(std::int64_t value) {
    return value;
}
inline std::string stringValue(std::uint64_t value) {
    return std::to_string(value);
}

// Double: truncated toward zero; none when not finite or outside the 64-bit range.
std::optional<std::int64_t> intValue(double value);
// The nearest float; beyond its range, infinity.
float floatValue(double value);
namespace detail {
// The float the drawing and measuring code narrows to: every value past the largest float becomes an
// infinity (floatValue rounds those just past it down to the largest), never an undefined conversion.
float singlePrecision(double value);
}  // namespace detail
inline double cgFloatValue(double value) {
    return value;
}
inline foundation::NSDecimal decimalValue(double value) {
    return foundation::NSDecimal::fromDouble(value);
}

// CGFloat.intValue and CGFloat.doubleValue are CGFloatMembers (KqShorthands+Numbers.h).

// NSDecimal
inline double doubleValue(const foundation::NSDecimal& value) {
    return value.doubleValue();
}
// doubleValue rounded half away from zero; none when that is not finite or outside the 64-bit range.
std::optional<std::int64_t> intValue(const foundation::NSDecimal& value);
inline foundation::NSDecimal absolute(const foundation::NSDecimal& value) {
    return value.isNegative() ? value.negated() : value;
}

}  // namespace kq
