#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "dispatch/DispatchQueue.h"

namespace dispatch {

// The threads behind the global queues: work of a higher class of service is taken first, work of
// one class in the order it was submitted.
class WorkerPool {
public:
    static WorkerPool& shared();
    void submit(QualityOfService qos, std::function<void()> block);
    // Blocks until no work is queued or running (tests and benchmarks).
    void waitIdle();
    // How many blocks can run at once.
    std::size_t threadCount() const { return threads_.size(); }

private:
    explicit WorkerPool(unsigned threads);
    void work();

    std::mutex mutex_;
    std::condition_variable available_;
    std::condition_variable idle_;
    // Key: (negated class, sequence), so the map's first entry is the next to run.
    std::map<std::pair<int, std::uint64_t>, std::function<void()>> queue_;
    std::uint64_t sequence_ = 0;
    unsigned running_ = 0;
    std::vector<std::thread> threads_;
};

}  // namespace dispatch
