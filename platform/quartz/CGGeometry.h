#pragma once

#include <limits>

#include "appkit/NSGeometry.h"

namespace quartz {

// The rectangle without bounds (a generator's extent; in a capture, every screen).
inline constexpr appkit::NSRect CGRectInfinite{
    {-std::numeric_limits<double>::max() / 2, -std::numeric_limits<double>::max() / 2},
    {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()}};

inline bool CGRectIsInfinite(const appkit::NSRect& rect) {
    return rect == CGRectInfinite;
}

}  // namespace quartz
