/*
 * Builds spans by multiplying a count by its unit's nanoseconds, all through scaled(), which
 * saturates instead of overflowing.
 */
#include "dispatch/DispatchTimeInterval.h"

#include <limits>

namespace dispatch {

DispatchTimeInterval DispatchTimeInterval::scaled(std::int64_t count, std::int64_t nanosecondsPerUnit) {
    std::int64_t product;
    // seconds(10'000'000'000) would need 1e19 nanoseconds, above the int64 maximum of about
    // 9.22e18, so it becomes that maximum.
    if (__builtin_mul_overflow(count, nanosecondsPerUnit, &product)) {
        product =
            count < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    }
    return DispatchTimeInterval(product, false);
}

DispatchTimeInterval DispatchTimeInterval::seconds(std::int64_t count) {
    return scaled(count, 1'000'000'000);
}
DispatchTimeInterval DispatchTimeInterval::milliseconds(std::int64_t count) {
    return scaled(count, 1'000'000);
}
DispatchTimeInterval DispatchTimeInterval::microseconds(std::int64_t count) {
    return scaled(count, 1'000);
}
DispatchTimeInterval DispatchTimeInterval::nanoseconds(std::int64_t count) {
    return scaled(count, 1);
}
// Shares its count with a saturated span; only the flag tells them apart.
DispatchTimeInterval DispatchTimeInterval::never() {
    return DispatchTimeInterval(std::numeric_limits<std::int64_t>::max(), true);
}

}  // namespace dispatch
