#pragma once

// Deadlines for delayed dispatch written as a number and its unit, blocking sleeps, and a short name
// for the standard user defaults.

#include <concepts>
#include <cstdint>
#include <memory>

#include "dispatch/DispatchTime.h"
#include "dispatch/DispatchTimeInterval.h"
#include "foundation/NSUserDefaults.h"

namespace kq {

namespace detail {
// Now plus `count` of the unit; one operation for every integer unit.
dispatch::DispatchTime fromNowIn(std::int64_t count, dispatch::DispatchTimeInterval (*unit)(std::int64_t));
}  // namespace detail

// Int.seconds and Int.milliseconds: now plus that many whole units.
template <std::signed_integral I>
dispatch::DispatchTime seconds(I value) {
    return detail::fromNowIn(static_cast<std::int64_t>(value), &dispatch::DispatchTimeInterval::seconds);
}
template <std::signed_integral I>
dispatch::DispatchTime milliseconds(I value) {
    return detail::fromNowIn(static_cast<std::int64_t>(value), &dispatch::DispatchTimeInterval::milliseconds);
}
// Double.seconds: always through whole milliseconds, the thousandfold truncated toward zero. A value
// whose thousandfold is no number counts as 0; one beyond the 64-bit range saturates.
dispatch::DispatchTime seconds(double value);

// DispatchTimeInterval.fromNow.
dispatch::DispatchTime fromNow(dispatch::DispatchTimeInterval interval);

// sleep(seconds:) and sleep(miliseconds:): block the calling thread through the microsecond sleep,
// whose 32-bit count allows 0...4294 seconds and 0...4294967 milliseconds. A count outside its range is
// logged and clamped into it.
void sleepSeconds(std::int64_t seconds);
void sleepMiliseconds(std::int64_t miliseconds);

// The process's standard user defaults.
std::shared_ptr<foundation::NSUserDefaults> userDefaults();

}  // namespace kq
