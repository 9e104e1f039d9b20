/*
 * Runs a block once or repeatedly from the main run loop. Each firing queues the next before
 * calling the block, so invalidate() inside the block can cancel it through token_.
 */
#include "foundation/NSTimer.h"

#include <cmath>

namespace foundation {

std::shared_ptr<NSTimer> NSTimer::scheduledTimerWithTimeInterval(double interval, bool repeats, Block block) {
    // The platform raises tiny intervals to 0.1 ms; it keeps a repeating timer from spinning.
    if (!(interval > 0.0001)) interval = 0.0001;
    std::shared_ptr<NSTimer> timer(new NSTimer(interval, repeats, std::move(block)));
    timer->scheduleNext(NSRunLoop::mainRunLoop().now() + interval);
    return timer;
}

NSTimer::NSTimer(double interval, bool repeats, Block block)
    : interval_(interval), repeats_(repeats), block_(std::move(block)) {}

void NSTimer::scheduleNext(double fireTime) {
    auto self = std::static_pointer_cast<NSTimer>(shared_from_this());
    auto& loop = NSRunLoop::mainRunLoop();
    // The closure's `self` keeps the timer alive while it is queued.
    token_ = loop.schedule(fireTime - loop.now(), [self, fireTime] {
        if (!self->valid_) return;
        if (self->repeats_) {
            // Missed firings are skipped, as the platform does: the next one is on the original grid.
            double next = fireTime + self->interval_;
            double current = NSRunLoop::mainRunLoop().now();
            // With interval 1, a firing due at 10 that runs at 13.5 gives next = 11, plus
            // ceil(2.5) = 3, so 14. The small addend pushes an exact tie past the current time.
            if (next <= current) next += std::ceil((current - next) / self->interval_ + 1e-9) * self->interval_;
            self->scheduleNext(next);
        } else {
            self->valid_ = false;
        }
        if (self->block_) {
            // A copy, since the block may call invalidate(), which clears block_ while it is
            // running.
            Block block = self->block_;
            block(*self);
        }
        if (!self->valid_) self->block_ = nullptr;
    });
}

void NSTimer::invalidate() {
    if (!valid_) return;
    valid_ = false;
    NSRunLoop::mainRunLoop().cancel(token_);
    block_ = nullptr;
}

void NSTimer::fire() {
    if (!valid_ || !block_) return;
    Block block = block_;
    block(*this);
    if (!repeats_) invalidate();
}

}  // namespace foundation
