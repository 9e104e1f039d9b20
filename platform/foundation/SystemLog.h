#pragma once

#include <functional>
#include <initializer_list>
#include <string>

namespace foundation {

// The system log (NSLog): each line goes to standard error and syslog, or to the sink a test sets.
class SystemLog {
public:
    using Sink = std::function<void(const std::string& line)>;
    static void write(const std::string& line);
    // To syslog alone, whatever the sink: for a program whose terminal shows something else meanwhile.
    static void writeToSyslog(const std::string& line);
    // An empty sink restores the default destinations.
    static void setSink(Sink sink);
};

// Replaces each "%@" of the format, in order, with the next argument text ("%%" gives "%").
std::string formatObjects(const std::string& format, std::initializer_list<std::string> arguments);

// NSLog(format, objects...): the formatted line to the system log.
inline void NSLog(const std::string& format, std::initializer_list<std::string> arguments = {}) {
    SystemLog::write(formatObjects(format, arguments));
}

}  // namespace foundation
