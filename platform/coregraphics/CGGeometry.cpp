/*
 * Formats a rectangle with %g, so 640.0 prints as 640; four such numbers fit the buffer easily.
 */
#include "coregraphics/CGGeometry.h"

#include <cstdio>

namespace coregraphics {

std::string CGRectDescription(const CGRect& rect) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "{{%g, %g}, {%g, %g}}", rect.origin.x, rect.origin.y,
                  rect.size.width, rect.size.height);
    return buffer;
}

}  // namespace coregraphics
