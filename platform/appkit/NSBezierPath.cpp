/*
 * Holds a path as a list of points, filled from a rectangle's corners in order around its edge.
 * Transforms rewrite each point in place, so a rotated rectangle keeps its true shape and bounds()
 * then returns the upright box around it.
 */
#include "appkit/NSBezierPath.h"

#include <algorithm>

namespace appkit {

NSBezierPath NSBezierPath::bezierPathWithRect(NSRect rect) {
    NSBezierPath path;
    path.points_ = {{rect.minX(), rect.minY()},
                    {rect.maxX(), rect.minY()},
                    {rect.maxX(), rect.maxY()},
                    {rect.minX(), rect.maxY()}};
    return path;
}

void NSBezierPath::transformUsingAffineTransform(const NSAffineTransform& transform) {
    for (auto& point : points_) point = transform.transformPoint(point);
}

NSRect NSBezierPath::bounds() const {
    if (points_.empty()) return NSZeroRect;
    // Starts from the first point, not from zero, so a path lying wholly away from the origin does
    // not have its box stretched to reach it.
    double x0 = points_.front().x, x1 = x0, y0 = points_.front().y, y1 = y0;
    for (const auto& p : points_) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    return NSMakeRect(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace appkit
