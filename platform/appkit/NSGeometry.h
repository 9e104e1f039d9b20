#pragma once

#include <string>

namespace appkit {

using CGFloat = double;

struct NSPoint {
    CGFloat x = 0, y = 0;
    bool operator==(const NSPoint&) const = default;
};

struct NSSize {
    CGFloat width = 0, height = 0;
    bool operator==(const NSSize&) const = default;
};

// Origin bottom left, as the platform's views use.
struct NSRect {
    NSPoint origin;
    NSSize size;
    bool operator==(const NSRect&) const = default;
    CGFloat minX() const { return origin.x; }
    CGFloat minY() const { return origin.y; }
    CGFloat maxX() const { return origin.x + size.width; }
    CGFloat maxY() const { return origin.y + size.height; }
    CGFloat width() const { return size.width; }
    CGFloat height() const { return size.height; }
    bool isEmpty() const { return !(size.width > 0 && size.height > 0); }
};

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
