/*
 * Keeps a FIFO on disk for the life of an object and tells whether work that may open it ends
 * without a writer, running that work on a thread of its own so a blocked open cannot stall the
 * caller.
 */
#include "support/NamedPipe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

namespace orvex::test {

NamedPipe::NamedPipe(std::string path) : path_(std::move(path)) {
    ::mkfifo(path_.c_str(), 0600);
}

NamedPipe::~NamedPipe() {
    ::unlink(path_.c_str());
}

bool NamedPipe::finishesWithoutAWriter(const std::function<void()>& work, double seconds) const {
    std::packaged_task<void()> task(work);
    auto done = task.get_future();
    std::thread runner(std::move(task));
    bool finished = done.wait_for(std::chrono::duration<double>(seconds)) == std::future_status::ready;
    // Writers that come and go release each open that waits, until the work is done.
    while (!finished && done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        // With O_NONBLOCK this open fails at once while no reader is there, instead of blocking
        // the loop that is meant to release one.
        int writer = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) ::close(writer);
    }
    runner.join();
    return finished;
}

}  // namespace orvex::test
