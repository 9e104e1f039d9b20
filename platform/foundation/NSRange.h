#pragma once

#include <cstddef>
#include <limits>

namespace foundation {

// "Not found", as the platform reports it in a range's location.
inline constexpr std::size_t NSNotFound = static_cast<std::size_t>(std::numeric_limits<long>::max());

// A stretch of a text in UTF-16 code units.
struct NSRange {
    std::size_t location = 0;
    std::size_t length = 0;
    bool operator==(const NSRange&) const = default;
    std::size_t end() const { return location + length; }
};

inline constexpr NSRange NSMakeRange(std::size_t location, std::size_t length) {
    return NSRange{location, length};
}

// The order of two values, as the platform's comparisons answer it.
enum NSComparisonResult : int {
    NSOrderedAscending = -1,
    NSOrderedSame = 0,
    NSOrderedDescending = 1,
};

}  // namespace foundation
