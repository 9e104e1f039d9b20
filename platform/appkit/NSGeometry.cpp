/*
 * Formats rectangles, sizes and points as brace-delimited text; %g drops trailing zeros and keeps
 * six significant digits, so 10.0 becomes 10 and 1234567 becomes 1.23457e+06, and the text cannot
 * restore every value exactly.
 */
#include "appkit/NSGeometry.h"

#include <cstdio>

namespace appkit {

std::string NSStringFromRect(NSRect rect) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "{{%g, %g}, {%g, %g}}", rect.origin.x, rect.origin.y,
                  rect.size.width, rect.size.height);
    return buffer;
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
