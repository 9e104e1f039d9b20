#pragma once

#include <compare>
#include <cstdint>

#include "dispatch/DispatchTimeInterval.h"

namespace dispatch {

// A deadline on the main run loop's monotonic clock, in nanoseconds of that clock. Adding a span
// saturates: below the clock's origin gives the origin, and 2^63 - 1 nanoseconds or more is
// distantFuture(), as is anything plus never().
class DispatchTime {
public:
    static DispatchTime now();
    static DispatchTime distantFuture();
    explicit DispatchTime(std::uint64_t uptimeNanoseconds) : uptimeNanoseconds_(uptimeNanoseconds) {}

    std::uint64_t uptimeNanoseconds() const { return uptimeNanoseconds_; }
    bool isDistantFuture() const;
    // Seconds from the clock's now until the deadline; negative once it has passed.
    double secondsFromNow() const;

    friend DispatchTime operator+(DispatchTime time, DispatchTimeInterval interval);
    auto operator<=>(const DispatchTime&) const = default;

private:
    std::uint64_t uptimeNanoseconds_;
};

}  // namespace dispatch
