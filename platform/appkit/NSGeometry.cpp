/*
 * Writes sizes and points as text with %g, so at most six significant digits and no trailing
 * zeros, and leaves rectangles to Core Graphics.
 */
#include "appkit/NSGeometry.h"

#include <cstdio>

namespace appkit {

std::string NSStringFromRect(NSRect rect) {
    return coregraphics::CGRectDescription(rect);
}

std::string NSStringFromSize(NSSize size) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "{%g, %g}", size.width, size.height);
    return buffer;
}

std::string NSStringFromPoint(NSPoint point) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "{%g, %g}", point.x, point.y);
    return buffer;
}

}  // namespace appkit
