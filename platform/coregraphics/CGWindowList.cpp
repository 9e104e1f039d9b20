/*
 * Turns a capture request into a whole-pixel rectangle and hands it to the installed service. The
 * service and the screens' bounds are process-wide and guarded by one mutex; both must be set
 * before an infinite capture can succeed.
 */
#include "coregraphics/CGWindowList.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "foundation/SystemLog.h"

namespace coregraphics {

namespace {

// The mutex, like the two values below, is allocated once and not destroyed, so it stays usable
// while other statics are torn down at exit.
std::mutex& serviceMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

CGWindowCaptureService& installedService() {
    static auto* service = new CGWindowCaptureService;
    return *service;
}

CGRect& screensBounds() {
    static auto* bounds = new CGRect;
    return *bounds;
}

}  // namespace

void CGWindowListSetScreensBounds(CGRect bounds) {
    std::lock_guard lock(serviceMutex());
    screensBounds() = bounds;
}

void CGWindowListSetCaptureService(CGWindowCaptureService service) {
    std::lock_guard lock(serviceMutex());
    installedService() = std::move(service);
}

std::shared_ptr<CGImage> CGWindowListCreateImage(CGRect bounds, unsigned listOption, unsigned windowID,
                                                 unsigned imageOption) {
    (void)listOption, (void)windowID, (void)imageOption;
    if (CGRectIsInfinite(bounds)) {
        std::lock_guard lock(serviceMutex());
        bounds = screensBounds();
    }
    // Whole pixels: the rectangle's outer pixel edges.
    const double x0 = std::floor(bounds.minX()), y0 = std::floor(bounds.minY());
    // A span from 10.4 to 15.4 widens to 10 through 16, six pixels.
    const double x1 = std::ceil(bounds.maxX()), y1 = std::ceil(bounds.maxY());
    // The negated comparisons also reject NaN, and capping at 1e9 keeps the integer conversion in
    // range.
    if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1)) || !(x1 > x0) ||
        !(y1 > y0) ||
        !CGImage::isAcceptableSize(static_cast<std::int64_t>(std::min(x1 - x0, 1e9)),
                                   static_cast<std::int64_t>(std::min(y1 - y0, 1e9)))) {
        foundation::NSLog("CGWindowListCreateImage: no capture of %@", {CGRectDescription(bounds)});
        return nullptr;
    }
    // Copied under the lock but called outside it, so a slow service blocks nobody and may call
    // the setters.
    CGWindowCaptureService service;
    {
        std::lock_guard lock(serviceMutex());
        service = installedService();
    }
    if (!service) {
        foundation::NSLog("CGWindowListCreateImage: no screen capture installed", {});
        return nullptr;
    }
    return service(CGRect{{x0, y0}, {x1 - x0, y1 - y0}});
}

}  // namespace coregraphics
