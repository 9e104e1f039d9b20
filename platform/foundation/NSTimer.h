#pragma once

#include <functional>
#include <memory>

#include "foundation/NSObject.h"
#include "foundation/NSRunLoop.h"

namespace foundation {

// A run-loop timer on the main run loop (default mode). The loop holds a scheduled timer, and the
// timer its block, until it is invalidated; a one-shot timer invalidates itself after firing.
class NSTimer : public NSObject {
public:
    using Block = std::function<void(NSTimer&)>;

    static std::shared_ptr<NSTimer> scheduledTimerWithTimeInterval(double interval, bool repeats, Block block);

    void invalidate();
    bool isValid() const { return valid_; }
    double timeInterval() const { return interval_; }
    // Fires at once without changing the schedule.
    void fire();

private:
    NSTimer(double interval, bool repeats, Block block);
    void scheduleNext(double fireTime);

    double interval_;
    bool repeats_;
    Block block_;
    bool valid_ = true;
    NSRunLoop::Token token_ = 0;
};

}  // namespace foundation
