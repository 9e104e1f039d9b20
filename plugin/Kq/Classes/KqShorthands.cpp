#include "Kq/Classes/KqShorthands.h"

#include "foundation/StandardOutput.h"

namespace kq {

const std::string& printPrefix() {
    static const std::string prefix;
    return prefix;
}

namespace detail {

// One write per line, so lines from different threads never interleave.
void writeLine(const std::string& line) {
    foundation::StandardOutput::writeLine(line);
}

}  // namespace detail

}  // namespace kq
