/*
 * Counts running time against a length and runs a closure once a poll finds the length reached.
 * Time is the sum of finished runs in timePassed plus the current run since lastStart, and
 * pauseResume moves between the two. Polling is separate from counting: each poll arms the next on
 * the main queue, and cancelled_ and generation_ decide whether a chain may go on.
 */
#include "Kq/Classes/KqTimer.h"

#include "dispatch/DispatchQueue.h"
#include "dispatch/DispatchTime.h"
#include "foundation/NSRunLoop.h"
#include "foundation/SystemLog.h"

std::shared_ptr<KqTimer> KqTimer::init(std::int64_t seconds, Execute execute) {
    auto timer = std::shared_ptr<KqTimer>(new KqTimer(std::move(execute)));
    timer->reset();
    timer->start(seconds);
    // Must follow start(), which clears the cancelled_ flag set by reset(); otherwise this poll
    // would return at once and arm nothing. With a length of 0 the closure runs here, before init
    // returns.
    timer->autofireTimerNotification(1000);
    return timer;
}

std::shared_ptr<KqTimer> KqTimer::init(std::int64_t seconds, bool repeats, Execute execute) {
    auto timer = init(seconds, std::move(execute));
    // Set last because starting the countdown clears repeats.
    timer->repeats = repeats;
    return timer;
}

std::uint64_t KqTimer::lengthFromSigned(std::int64_t count) {
    if (count >= 0) return static_cast<std::uint64_t>(count);
    foundation::NSLog("KqTimer refuses a length of %@ seconds and counts down from 0",
                      {std::to_string(count)});
    return 0;
}

double KqTimer::currentDate() {
    return foundation::NSRunLoop::mainRunLoop().clock()->date();
}

void KqTimer::startCounting(std::uint64_t length) {
    // Leaves isRunning false, so the toggle below starts a run instead of pausing one.
    clearCountdown();
    seconds = length;
    pauseResume();
}

void KqTimer::cancel() {
    reset();
}

void KqTimer::pause() {
    pauseResume();
}

void KqTimer::resume() {
    pauseResume();
}

void KqTimer::pauseResume() {
    const double now = currentDate();
    if (isRunning.value_or(false)) {
        // Banks the run that ends here. Running 3 seconds, pausing for 5 and running 2 more gives
        // 3 + 2 = 5, the pause left out.
        timePassed = timePassed.value_or(0) + (now - lastStart.value_or(now));
        isRunning = false;
    } else {
        lastStart = now;
        isRunning = true;
        cancelled_ = false;
    }
}

double KqTimer::unpausedTime() const {
    if (!isRunning.value_or(false)) return 0;
    const double now = currentDate();
    return now - lastStart.value_or(now);
}

double KqTimer::runningTime() const {
    return timePassed.value_or(0) + unpausedTime();
}

bool KqTimer::hasFinished() const {
    return runningTime() >= static_cast<double>(seconds.value_or(0));
}

void KqTimer::autofireTimerNotification(std::int64_t withIntervalScope) {
    poll(withIntervalScope, generation_);
}

void KqTimer::poll(std::int64_t intervalMilliseconds, std::uint64_t generation) {
    // A paused timer passes this test and keeps polling with its running time frozen, so resuming
    // needs no new chain.
    if (cancelled_ || generation != generation_) return;
    if (hasFinished()) {
        if (execute) execute();
        // Checked again because the closure may have cancelled or reset the timer. Without repeats
        // the chain ends here.
        if (cancelled_ || generation != generation_ || !repeats.value_or(false)) return;
        // Saved because clearCountdown zeroes the length; repeats is restored for the same reason.
        const auto length = seconds;
        clearCountdown();
        seconds = length;
        repeats = true;
        pauseResume();
    }
    const auto deadline =
        dispatch::DispatchTime::now() + dispatch::DispatchTimeInterval::milliseconds(intervalMilliseconds);
    // The block's shared pointer keeps the timer alive until its chain ends, even if no one else
    // holds it.
    dispatch::DispatchQueue::main().asyncAfter(deadline,
                                               [self = shared_from_this(), intervalMilliseconds, generation] {
                                                   self->poll(intervalMilliseconds, generation);
                                               });
}

void KqTimer::clearCountdown() {
    isRunning = false;
    lastStart = currentDate();
    seconds = 0;
    timePassed = 0;
    repeats = false;
}

void KqTimer::reset() {
    clearCountdown();
    cancelled_ = true;
    // Outdates blocks already queued, which would otherwise carry on once a new start clears
    // cancelled_.
    ++generation_;
}
