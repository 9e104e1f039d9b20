/*
 * Sends a log line to a replaceable sink, or to standard error and syslog when none is set, and
 * fills "%@" placeholders. One mutex guards the sink and stays held while it runs, so a replaced
 * sink is no longer running in write() once setSink() returns.
 */
#include "foundation/SystemLog.h"

#include <syslog.h>
#include <unistd.h>

#include <mutex>

namespace foundation {

namespace {
std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}
SystemLog::Sink& sink() {
    static SystemLog::Sink* s = new SystemLog::Sink();
    return *s;
}
}  // namespace

void SystemLog::write(const std::string& line) {
    std::lock_guard lock(sinkMutex());
    if (sink()) {
        // Runs under the mutex: a sink that calls write() or setSink() would lock it twice.
        sink()(line);
        return;
    }
    std::string out = line + "\n";
    [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, out.data(), out.size());
    // The fixed "%s" keeps percent signs in the line from being read as specifiers.
    syslog(LOG_NOTICE, "%s", line.c_str());
}

void SystemLog::writeToSyslog(const std::string& line) {
    syslog(LOG_NOTICE, "%s", line.c_str());
}

void SystemLog::setSink(Sink s) {
    std::lock_guard lock(sinkMutex());
    sink() = std::move(s);
}

std::string formatObjects(const std::string& format, std::initializer_list<std::string> arguments) {
    std::string out;
    auto next = arguments.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == '@') {
                // A placeholder beyond the last argument becomes nothing.
                if (next != arguments.end()) out += *next++;
                ++i;
                continue;
            }
            if (format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

}  // namespace foundation
