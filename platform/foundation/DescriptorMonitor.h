#pragma once

#include <cstdint>
#include <functional>

namespace foundation {

// The platform's queue for file-descriptor events: one process-wide thread that waits on descriptors
// (pipes, process descriptors) and runs their handlers, one at a time, plus blocks due after a delay.
// File handles' readability handlers and the reaping of child processes run here.
class DescriptorMonitor {
public:
    using Token = std::uint64_t;
    // Receives whether the descriptor has hung up or failed with no data left to read.
    using Handler = std::function<void(bool hungUp)>;

    static DescriptorMonitor& shared();

    // Runs the handler each time the descriptor is readable (again and again while it stays so),
    // until unwatch. 0 when the descriptor cannot be watched.
    Token watch(int fd, Handler handler);
    // Stops the handler. Off the monitor's thread this waits for a call that is running to end, so
    // after it returns the handler no longer runs and what it captured can go.
    void unwatch(Token token);
    // Runs the block on the monitor's thread `seconds` from now.
    void after(double seconds, std::function<void()> block);
    bool isMonitorThread() const;

    DescriptorMonitor(const DescriptorMonitor&) = delete;
    DescriptorMonitor& operator=(const DescriptorMonitor&) = delete;

private:
    DescriptorMonitor();
    struct State;
    void run();
    State* state_;
};

}  // namespace foundation
