#include "dispatch/DispatchQueue.h"

#include "dispatch/WorkerPool.h"
#include "foundation/DefaultsDomain.h"
#include "foundation/NSRunLoop.h"

namespace dispatch {

DispatchQueue& DispatchQueue::main() {
    static DispatchQueue* queue = new DispatchQueue(true, QualityOfService::UserInteractive);
    return *queue;
}

DispatchQueue& DispatchQueue::global(QualityOfService qos) {
    static DispatchQueue* queues[] = {new DispatchQueue(false, QualityOfService::Background),
                                      new DispatchQueue(false, QualityOfService::Utility),
                                      new DispatchQueue(false, QualityOfService::Default),
                                      new DispatchQueue(false, QualityOfService::UserInitiated),
                                      new DispatchQueue(false, QualityOfService::UserInteractive)};
    return *queues[static_cast<int>(qos)];
}

void DispatchQueue::async(Block block) {
    if (isMain_) {
        foundation::NSRunLoop::mainRunLoop().enqueue(std::move(block));
    } else {
        WorkerPool::shared().submit(qos_, std::move(block));
    }
}

void DispatchQueue::asyncAfter(double seconds, Block block) {
    if (isMain_) {
        // Main-queue work runs in modal runs too, as it does on the platform.
        foundation::NSRunLoop::mainRunLoop().scheduleInCommonModes(seconds, std::move(block));
    } else {
        // Capturing `this` relies on the queues being allocated once and never deleted.
        foundation::NSRunLoop::mainRunLoop().schedule(
            seconds, [this, block = std::move(block)]() mutable { async(std::move(block)); });
    }
}

void DispatchQueue::asyncAfter(DispatchTime deadline, Block block) {
    if (deadline.isDistantFuture()) return;
    asyncAfter(deadline.secondsFromNow(), std::move(block));
}

namespace {

// Settings written behind a change wait on the main run loop's clock and go to the disk on a global
// queue, so the main thread never waits for it.
const bool defaultsWritesScheduled = [] {
    foundation::DefaultsDomain::setWriteScheduler([](double delay, std::function<void()> write) {
        dispatch_after(delay, dispatch_get_global_queue(QualityOfService::Utility), std::move(write));
    });
    return true;
}();

}  // namespace

}  // namespace dispatch
