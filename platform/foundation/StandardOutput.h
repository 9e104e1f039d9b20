#pragma once

#include <functional>
#include <string>

namespace foundation {

// Lines the system prints to standard output: each is written whole, with one write call, or handed
// to the sink a test sets.
class StandardOutput {
public:
    using Sink = std::function<void(const std::string& line)>;
    static void writeLine(const std::string& line);
    static void setSink(Sink sink);
};

}  // namespace foundation
