#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// A pausable countdown in whole seconds. It polls itself on the main queue, a chain of one-shot
// delayed blocks that each hold the timer, until its running time has reached its length, then runs
// its closure on the thread of that poll. Dates are seconds since the reference date on the main run
// loop's clock. No lock: the timer belongs to the main thread once its first poll has run.
class KqTimer : public std::enable_shared_from_this<KqTimer> {
public:
    using Execute = std::function<void()>;

    // Resets, starts the countdown and makes the first poll at once, on the calling thread, with an
    // interval of 1000 milliseconds. A negative count is logged and counts as 0.
    static std::shared_ptr<KqTimer> init(std::int64_t seconds, Execute execute);
    // As above; `repeats` takes the flag afterwards. A repeating timer restarts with the same length
    // each time it has finished and keeps polling and repeating until it is cancelled.
    static std::shared_ptr<KqTimer> init(std::int64_t seconds, bool repeats, Execute execute);

    // Resets, takes the count as the length and runs from now; starts no polling of its own.
    template <std::signed_integral I>
    void start(I count) {
        startCounting(lengthFromSigned(static_cast<std::int64_t>(count)));
    }
    template <std::unsigned_integral U>
    void start(U count) {
        startCounting(static_cast<std::uint64_t>(count));
    }
    // Stops the timer and makes its length 0, like reset(). Neither ever runs the closure: every armed
    // chain of polls ends at its next poll, and polls do nothing until the timer is made to run again
    // (start(), or the pause/resume toggle); a caller's poll then arms a chain of its own.
    void cancel();
    // pause() and resume() are the same toggle between running and stopped.
    void pause();
    void resume();

    double unpausedTime() const;
    double runningTime() const;
    bool hasFinished() const;

    // One poll with the given interval in milliseconds (see the class comment).
    void autofireTimerNotification(std::int64_t withIntervalScope);
    void reset();

    std::optional<double> lastStart;
    std::optional<std::uint64_t> seconds;
    std::optional<std::string> title;
    std::optional<double> timePassed;
    std::optional<bool> isRunning;
    std::optional<bool> repeats;
    Execute execute;

private:
    explicit KqTimer(Execute execute) : execute(std::move(execute)) {}
    static std::uint64_t lengthFromSigned(std::int64_t count);
    static double currentDate();
    void pauseResume();
    // reset() without ending the chains: the part start() and a repeat's restart share.
    void clearCountdown();
    void startCounting(std::uint64_t length);
    void poll(std::int64_t intervalMilliseconds, std::uint64_t generation);

    bool cancelled_ = false;
    // Chains armed before the last cancel or reset carry an older generation and end at their next
    // poll, so a timer run again afterwards fires from its caller's chain only.
    std::uint64_t generation_ = 0;
};
