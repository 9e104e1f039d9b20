/*
 * Runs submitted blocks on detached threads that share one ordered queue under one mutex. A worker
 * takes the first entry, runs it unlocked, and reports the pool idle when nothing is queued or
 * running.
 */
#include "dispatch/WorkerPool.h"

#include <algorithm>

namespace dispatch {

WorkerPool& WorkerPool::shared() {
    // Never destroyed: its threads live as long as the process.
    static WorkerPool* pool = new WorkerPool(std::clamp(std::thread::hardware_concurrency(), 4u, 16u));
    return *pool;
}

WorkerPool::WorkerPool(unsigned threads) {
    for (unsigned i = 0; i < threads; ++i) {
        threads_.emplace_back([this] { work(); });
        threads_.back().detach();
    }
}

void WorkerPool::submit(QualityOfService qos, std::function<void()> block) {
    {
        std::lock_guard lock(mutex_);
        // Class 4 gets key -4 and sorts before class 2 with -2; the sequence number keeps equal
        // classes in order.
        queue_.emplace(std::make_pair(-static_cast<int>(qos), sequence_++), std::move(block));
    }
    available_.notify_one();
}

void WorkerPool::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        available_.wait(lock, [this] { return !queue_.empty(); });
        auto it = queue_.begin();
        std::function<void()> block = std::move(it->second);
        queue_.erase(it);
        ++running_;
        lock.unlock();
        block();
        // Destroys the block's captures outside the lock, and before the block stops counting as
        // running.
        block = nullptr;
        lock.lock();
        --running_;
        if (queue_.empty() && running_ == 0) idle_.notify_all();
    }
}

// Must not be called from a pool block, which counts as running itself and would wait forever.
void WorkerPool::waitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
}

}  // namespace dispatch
