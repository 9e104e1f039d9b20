#pragma once

// Texts of rectangles, sizes and points, and uniform edge insets. The numbers come from the number
// texts of KqShorthands+Numbers, in the user's locale where those use it.

#include <cstdint>
#include <string>

#include "appkit/NSGeometry.h"

namespace kq {

// The platform's standard texts: "{{x, y}, {width, height}}", "{width, height}", "{x, y}".
std::string stringValue(const appkit::NSRect& rect);
std::string stringValue(const appkit::NSSize& size);
std::string stringValue(const appkit::NSPoint& point);

// "(x, y | width, height)" of the standardized rectangle (no negative width or height), each number
// with exactly one decimal and the locale's grouping: "(0.0, 0.0 | 1,440.0, 900.0)".
std::string description(const appkit::NSRect& rect);
// "{100.0,50.5}": the default number texts.
std::string description(const appkit::NSSize& size);
// "{1.0,2.0}": one decimal, as in the rectangle's description.
std::string description(const appkit::NSPoint& point);
// "{1, 2}", "{1.5, 2}": decimals only where the coordinate has them at one place.
std::string debugDescription(const appkit::NSPoint& point);

// NSEdgeInsets.init(_:): every edge the same distance.
appkit::NSEdgeInsets edgeInsets(std::int64_t inset);
appkit::NSEdgeInsets edgeInsets(double inset);

}  // namespace kq
