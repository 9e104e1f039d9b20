#include "Kq/Classes/KqShorthands+Logging.h"

#include "foundation/StandardOutput.h"

namespace kq {

const std::string& printPrefix() {
    // Never destroyed: a companion reply may still print while the process exits.
    static const std::string* prefix = new std::string();
    return *prefix;
}

namespace detail {

// One write per line, so lines from different threads never interleave.
void writeLine(const std::string& line) {
    foundation::StandardOutput::writeLine(line);
}

}  // namespace detail

}  // namespace kq
