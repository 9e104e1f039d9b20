/*
 * Gives an object without its own description a text made from its address.
 */
#include "foundation/NSObject.h"

#include <cstdio>

namespace foundation {

std::string NSObject::description() const {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "<NSObject: %p>", static_cast<const void*>(this));
    return buffer;
}

}  // namespace foundation
