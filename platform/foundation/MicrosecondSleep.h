#pragma once

#include <cstdint>
#include <functional>

namespace foundation {

// The blocking microsecond sleep (usleep), through a seam tests replace so that no test sleeps for
// real. Replacing it is meant for test set-up, before any thread sleeps.
class MicrosecondSleep {
public:
    using Sleeper = std::function<void(std::uint32_t microseconds)>;
    static void usleep(std::uint32_t microseconds);
    // An empty sleeper restores the real sleep.
    static void setSleeper(Sleeper sleeper);
};

}  // namespace foundation
