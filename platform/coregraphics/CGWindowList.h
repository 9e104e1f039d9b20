#pragma once

#include <functional>
#include <memory>

#include "coregraphics/CGGeometry.h"
#include "coregraphics/CGImage.h"

namespace coregraphics {

inline constexpr unsigned kCGWindowListOptionOnScreenOnly = 1;
inline constexpr unsigned kCGNullWindowID = 0;
inline constexpr unsigned kCGWindowImageDefault = 0;

// Reads what the screens show in a rectangle of global screen coordinates (points, origin at the
// bottom left of the main screen, as screen frames are), one pixel per point; nullptr when it
// cannot. The host installs the one for its display; tests install their own.
using CGWindowCaptureService = std::function<std::shared_ptr<CGImage>(CGRect rect)>;
void CGWindowListSetCaptureService(CGWindowCaptureService service);
// The union of the screens' frames, which a capture of CGRectInfinite covers. The screens' owner
// (NSScreen) hands it in whenever the screens change; empty until then.
void CGWindowListSetScreensBounds(CGRect bounds);

// A capture of the on-screen windows in `bounds`; CGRectInfinite takes the union of the screens.
// nullptr when no service is installed, the rectangle holds no pixel or is too large for a bitmap.
std::shared_ptr<CGImage> CGWindowListCreateImage(CGRect bounds, unsigned listOption, unsigned windowID,
                                                 unsigned imageOption);

}  // namespace coregraphics
