#pragma once

#include <functional>

#include "dispatch/DispatchTime.h"

namespace dispatch {

enum class QualityOfService { Background = 0, Utility = 1, Default = 2, UserInitiated = 3, UserInteractive = 4 };

// A queue work is handed to. The main queue runs its work on the main run loop; the global queues
// share one worker pool in which higher classes of service run first.
class DispatchQueue {
public:
    using Block = std::function<void()>;

    static DispatchQueue& main();
    static DispatchQueue& global(QualityOfService qos);

    void async(Block block);
    // Runs the block after `seconds`, timed on the main run loop's clock.
    void asyncAfter(double seconds, Block block);
    // Runs the block at the deadline; a block for distantFuture() never runs and is dropped.
    void asyncAfter(DispatchTime deadline, Block block);
    bool isMain() const { return isMain_; }
    QualityOfService qualityOfService() const { return qos_; }

    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

private:
    DispatchQueue(bool isMain, QualityOfService qos) : isMain_(isMain), qos_(qos) {}
    bool isMain_;
    QualityOfService qos_;
};

inline DispatchQueue& dispatch_get_main_queue() { return DispatchQueue::main(); }
inline DispatchQueue& dispatch_get_global_queue(QualityOfService qos) { return DispatchQueue::global(qos); }
inline void dispatch_async(DispatchQueue& queue, DispatchQueue::Block block) { queue.async(std::move(block)); }
inline void dispatch_after(double seconds, DispatchQueue& queue, DispatchQueue::Block block) {
    queue.asyncAfter(seconds, std::move(block));
}

}  // namespace dispatch
