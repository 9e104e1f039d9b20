/*
 * Picks between an installed replacement and nanosleep at the moment of each call. The replacement
 * sits in one mutex-guarded slot, which both setting and sleeping go through.
 */
#include "foundation/MicrosecondSleep.h"

#include <cerrno>
#include <ctime>
#include <memory>
#include <mutex>

namespace foundation {

namespace {

std::mutex& sleeperMutex() {
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}
std::shared_ptr<const MicrosecondSleep::Sleeper>& sleeper() {
    static auto* current = new std::shared_ptr<const MicrosecondSleep::Sleeper>();
    return *current;
}

void sleepForReal(std::uint32_t microseconds) {
    timespec left{static_cast<time_t>(microseconds / 1'000'000),
                  static_cast<long>(microseconds % 1'000'000) * 1000};
    // A signal ends nanosleep early with EINTR and leaves the unslept time in left, so the loop
    // sleeps only the remainder.
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

}  // namespace

void MicrosecondSleep::usleep(std::uint32_t microseconds) {
    std::shared_ptr<const Sleeper> replaced;
    {
        // The lock covers just the copy: a slow replacement does not block other callers, and the
        // copy keeps it alive if it is swapped meanwhile.
        std::lock_guard lock(sleeperMutex());
        replaced = sleeper();
    }
    if (replaced) {
        (*replaced)(microseconds);
    } else {
        sleepForReal(microseconds);
    }
}

void MicrosecondSleep::setSleeper(Sleeper replacement) {
    std::lock_guard lock(sleeperMutex());
    sleeper() = replacement ? std::make_shared<const Sleeper>(std::move(replacement)) : nullptr;
}

}  // namespace foundation
