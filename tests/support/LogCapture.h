#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace orvex::test {

// Captures the system log and standard-output lines for one test.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    std::vector<std::string> logLines() const;
    std::vector<std::string> outputLines() const;
    std::size_t countLog(const std::string& text) const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> log_, output_;
};

}  // namespace orvex::test
