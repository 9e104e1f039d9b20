/*
 * Collects the lines sent to the system log and standard output while the object lives, with one
 * mutex guarding both lists.
 */
#include "support/LogCapture.h"

#include "foundation/StandardOutput.h"
#include "foundation/SystemLog.h"

namespace orvex::test {

LogCapture::LogCapture() {
    foundation::SystemLog::setSink([this](const std::string& line) {
        std::lock_guard lock(mutex_);
        log_.push_back(line);
    });
    foundation::StandardOutput::setSink([this](const std::string& line) {
        std::lock_guard lock(mutex_);
        output_.push_back(line);
    });
}

// The sinks hold a pointer to this object, so they must be replaced before it goes. An earlier
// sink is not put back.
LogCapture::~LogCapture() {
    foundation::SystemLog::setSink({});
    foundation::StandardOutput::setSink({});
}

std::vector<std::string> LogCapture::logLines() const {
    std::lock_guard lock(mutex_);
    return log_;
}

std::vector<std::string> LogCapture::outputLines() const {
    std::lock_guard lock(mutex_);
    return output_;
}

std::size_t LogCapture::countLog(const std::string& text) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    // Counts lines equal to the whole text, not those that contain it.
    for (const auto& line : log_) n += line == text;
    return n;
}

}  // namespace orvex::test
