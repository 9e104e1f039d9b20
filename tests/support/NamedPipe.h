#pragma once

#include <functional>
#include <string>

namespace orvex::test {

// A FIFO with no writer at a given path, removed afterwards: opening it for reading the ordinary way
// blocks until someone writes.
class NamedPipe {
public:
    explicit NamedPipe(std::string path);
    ~NamedPipe();
    const std::string& path() const { return path_; }
    // Runs `work` on a thread of its own; true when it ends within `seconds`. Otherwise the pipe gets
    // writers, which release the readers stuck on it, until the work ends, and the answer is false.
    bool finishesWithoutAWriter(const std::function<void()>& work, double seconds = 30.0) const;

private:
    std::string path_;
};

}  // namespace orvex::test
