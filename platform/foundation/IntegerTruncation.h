#pragma once

#include <cstdint>
#include <optional>

namespace foundation {

// The double truncated toward zero when that is a signed 64-bit integer: finite and within
// [-2^63, 2^63). None otherwise, where the conversion would be undefined.
constexpr std::optional<std::int64_t> truncatedInt64(double value) {
    constexpr double kTwoToThe63 = 9223372036854775808.0;
    if (!(value >= -kTwoToThe63 && value < kTwoToThe63)) return std::nullopt;
    return static_cast<std::int64_t>(value);
}

}  // namespace foundation
