/*
 * Turns the main run loop's clock, kept in seconds, into whole nanoseconds and does saturating
 * arithmetic on them. Sums go through added(), which settles the "never" cases first and then
 * treats forward and backward spans apart, since the count is unsigned.
 */
#include "dispatch/DispatchTime.h"

#include <cmath>
#include <limits>

#include "foundation/NSRunLoop.h"

namespace dispatch {

namespace {

constexpr std::uint64_t kForever = std::numeric_limits<std::uint64_t>::max();
// Deadlines at or past 2^63 - 1 nanoseconds (some 292 years of uptime) all mean "never".
constexpr std::uint64_t kFarthest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

std::uint64_t nanosecondsOf(double seconds) {
    const double nanoseconds = std::floor(seconds * 1e9);
    // Written as a negation so that NaN gives 0 as well, along with zero and negative times.
    if (!(nanoseconds > 0)) return 0;
    // The literal is 2^63, the first double past the int64 range; infinity ends here too.
    if (nanoseconds >= 9223372036854775808.0) return kForever;
    return static_cast<std::uint64_t>(nanoseconds);
}

DispatchTime added(DispatchTime time, std::int64_t nanoseconds, bool never) {
    if (never || time.isDistantFuture()) return DispatchTime::distantFuture();
    const std::uint64_t base = time.uptimeNanoseconds();
    if (nanoseconds >= 0) {
        const auto delta = static_cast<std::uint64_t>(nanoseconds);
        // Compares before adding, so the sum cannot wrap; delta is at most kFarthest, so the
        // subtraction cannot either.
        return base >= kFarthest - delta ? DispatchTime::distantFuture() : DispatchTime(base + delta);
    }
    // The magnitude of the most negative span does not fit in int64: take it in unsigned arithmetic.
    const std::uint64_t magnitude = 0 - static_cast<std::uint64_t>(nanoseconds);
    // A base of 5 with a span of -8 gives 0, not a wrapped number.
    return DispatchTime(base > magnitude ? base - magnitude : 0);
}

}  // namespace

DispatchTime DispatchTime::now() {
    return DispatchTime(nanosecondsOf(foundation::NSRunLoop::mainRunLoop().now()));
}

DispatchTime DispatchTime::distantFuture() {
    return DispatchTime(kForever);
}

bool DispatchTime::isDistantFuture() const {
    return uptimeNanoseconds_ >= kFarthest;
}

double DispatchTime::secondsFromNow() const {
    if (isDistantFuture()) return std::numeric_limits<double>::infinity();
    const std::uint64_t current = now().uptimeNanoseconds();
    // The smaller count is taken from the larger, as the difference is unsigned: a deadline at 2e9
    // seen at 5e9 gives -3.0.
    if (uptimeNanoseconds_ >= current) return static_cast<double>(uptimeNanoseconds_ - current) / 1e9;
    return -static_cast<double>(current - uptimeNanoseconds_) / 1e9;
}

DispatchTime operator+(DispatchTime time, DispatchTimeInterval interval) {
    return added(time, interval.nanosecondCount(), interval.isNever());
}

}  // namespace dispatch
