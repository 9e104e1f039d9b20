#pragma once

#include <functional>
#include <memory>

#include "appkit/NSGeometry.h"
#include "quartz/CGGeometry.h"
#include "quartz/CGImage.h"

namespace quartz {

inline constexpr unsigned kCGWindowListOptionOnScreenOnly = 1;
inline constexpr unsigned kCGNullWindowID = 0;
inline constexpr unsigned kCGWindowImageDefault = 0;

// Reads what the screens show in a rectangle of global screen coordinates (points, origin at the
// bottom left of the main screen, as NSScreen frames are), one pixel per point; nullptr when it
// cannot. The host installs the one for its display; tests install their own.
using CGWindowCaptureService = std::function<std::shared_ptr<CGImage>(appkit::NSRect rect)>;
void CGWindowListSetCaptureService(CGWindowCaptureService service);

// A capture of the on-screen windows in `bounds`; CGRectInfinite takes the union of the screens.
// nullptr when no service is installed, the rectangle holds no pixel or is too large for a bitmap.
std::shared_ptr<CGImage> CGWindowListCreateImage(appkit::NSRect bounds, unsigned listOption,
                                                 unsigned windowID, unsigned imageOption);

}  // namespace quartz
