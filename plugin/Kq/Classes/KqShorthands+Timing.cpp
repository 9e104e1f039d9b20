/*
 * Builds dispatch deadlines from numbers and blocks threads for whole units of time. Deadlines are
 * always the current time plus an interval; both sleeps share one helper that clamps, logs and
 * multiplies up to microseconds.
 */
#include <cmath>
#include <limits>
#include <string>

#include "Kq/Classes/KqShorthands+Timing.h"
#include "foundation/MicrosecondSleep.h"
#include "foundation/SystemLog.h"

namespace kq {

namespace detail {

dispatch::DispatchTime fromNowIn(std::int64_t count, dispatch::DispatchTimeInterval (*unit)(std::int64_t)) {
    return dispatch::DispatchTime::now() + unit(count);
}

}  // namespace detail

namespace {

// Truncates, never rounds: 1.9996 seconds become 1999 milliseconds, and -0.0004 becomes 0.
std::int64_t truncatedMilliseconds(double seconds) {
    const double thousandfold = std::trunc(seconds * 1000.0);
    if (std::isnan(thousandfold)) return 0;
    // The literal is 2 to the 63rd, one above the largest 64-bit integer, which a double cannot
    // hold exactly. Hence >= here but < below, and both tests must precede the cast, which is
    // undefined out of range.
    if (thousandfold >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (thousandfold < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(thousandfold);
}

void sleepMicroseconds(const char* member, std::int64_t count, std::int64_t largest, std::uint32_t perUnit) {
    std::int64_t clamped = count;
    if (count < 0 || count > largest) {
        clamped = count < 0 ? 0 : largest;
        foundation::NSLog("%@ refuses %@ and sleeps %@ instead",
                          {member, std::to_string(count), std::to_string(clamped)});
    }
    // `largest` must keep this 32-bit product from wrapping: 4294 * 1,000,000 is 4,294,000,000,
    // below the limit of 4,294,967,295, while 4295 would exceed it.
    foundation::MicrosecondSleep::usleep(static_cast<std::uint32_t>(clamped) * perUnit);
}

}  // namespace

dispatch::DispatchTime seconds(double value) {
    return detail::fromNowIn(truncatedMilliseconds(value), &dispatch::DispatchTimeInterval::milliseconds);
}

dispatch::DispatchTime fromNow(dispatch::DispatchTimeInterval interval) {
    return dispatch::DispatchTime::now() + interval;
}

void sleepSeconds(std::int64_t seconds) {
    sleepMicroseconds("sleep(seconds:)", seconds, 4294, 1'000'000);
}

void sleepMiliseconds(std::int64_t miliseconds) {
    sleepMicroseconds("sleep(miliseconds:)", miliseconds, 4'294'967, 1'000);
}

std::shared_ptr<foundation::NSUserDefaults> userDefaults() {
    return foundation::NSUserDefaults::standardUserDefaults();
}

}  // namespace kq
