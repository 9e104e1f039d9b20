/*
 * Formats a vector's four numbers as text, such as [0 0 100 50.5].
 */
#include "coreimage/CIVector.h"

#include <cstdio>

namespace coreimage {

std::string CIVector::description() const {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "[%g %g %g %g]", x_, y_, z_, w_);
    return buffer;
}

}  // namespace coreimage
