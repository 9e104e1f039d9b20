#pragma once

#include <string>

#include "coregraphics/CGGeometry.h"

namespace appkit {

// The platform's points, sizes and rectangles are Core Graphics' own.
using CGFloat = coregraphics::CGFloat;
using NSPoint = coregraphics::CGPoint;
using NSSize = coregraphics::CGSize;
using NSRect = coregraphics::CGRect;

// Distances inward from each edge.
struct NSEdgeInsets {
    CGFloat top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const NSEdgeInsets&) const = default;
};

inline constexpr NSRect NSZeroRect{};
inline constexpr NSSize NSZeroSize{};

inline NSRect NSMakeRect(CGFloat x, CGFloat y, CGFloat w, CGFloat h) {
    return NSRect{{x, y}, {w, h}};
}
inline NSSize NSMakeSize(CGFloat w, CGFloat h) {
    return NSSize{w, h};
}
inline NSPoint NSMakePoint(CGFloat x, CGFloat y) {
    return NSPoint{x, y};
}

// "{{x, y}, {width, height}}".
std::string NSStringFromRect(NSRect rect);
// "{width, height}" and "{x, y}", the numbers written as in the rectangle's text.
std::string NSStringFromSize(NSSize size);
std::string NSStringFromPoint(NSPoint point);

}  // namespace appkit
