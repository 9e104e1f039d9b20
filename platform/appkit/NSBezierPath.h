#pragma once

#include <vector>

#include "appkit/NSAffineTransform.h"
#include "appkit/NSGeometry.h"

namespace appkit {

// A path of straight segments (what the library's rectangles need): it can be transformed and
// measured.
class NSBezierPath {
public:
    static NSBezierPath bezierPathWithRect(NSRect rect);

    void transformUsingAffineTransform(const NSAffineTransform& transform);
    // The smallest rectangle holding every point of the path; NSZeroRect for an empty path.
    NSRect bounds() const;

private:
    std::vector<NSPoint> points_;
};

}  // namespace appkit
