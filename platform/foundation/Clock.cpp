/*
 * Reads the standard clocks as seconds in a double, shifting the system clock's 1970 epoch to the
 * 2001 reference date.
 */
#include "foundation/Clock.h"

#include <chrono>

namespace foundation {

double RealClock::now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double RealClock::date() const {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() -
           kTimeIntervalSince1970;
}

}  // namespace foundation
