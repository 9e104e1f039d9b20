/*
 * Turns a requested rectangle into whole pixels, checks it and passes it to the capture function
 * that the host installed. That function is process-wide state behind a mutex, and it must be set
 * before a capture can succeed. Refused rectangles and a missing service are logged and give
 * nullptr; otherwise the service's own result is returned as it is.
 */
#include "quartz/CGWindowList.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "appkit/NSScreen.h"
#include "foundation/SystemLog.h"

namespace quartz {

namespace {

std::mutex& serviceMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

CGWindowCaptureService& installedService() {
    static auto* service = new CGWindowCaptureService;
    return *service;
}

appkit::NSRect unionOfScreens() {
    appkit::NSRect all{};
    bool first = true;
    for (const auto& screen : appkit::NSScreen::screens()) {
        const appkit::NSRect f = screen->frame();
        // An empty frame would otherwise pull the union towards its origin. Screens (0, 0, 1920,
        // 1080) and (-1280, 0, 1280, 1024) give (-1280, 0, 3200, 1080); no screens give an empty
        // rectangle, which the capture refuses.
        if (f.isEmpty()) continue;
        if (first) {
            all = f;
            first = false;
            continue;
        }
        const double x0 = std::min(all.minX(), f.minX()), y0 = std::min(all.minY(), f.minY());
        const double x1 = std::max(all.maxX(), f.maxX()), y1 = std::max(all.maxY(), f.maxY());
        all = appkit::NSMakeRect(x0, y0, x1 - x0, y1 - y0);
    }
    return all;
}

}  // namespace

void CGWindowListSetCaptureService(CGWindowCaptureService service) {
    std::lock_guard lock(serviceMutex());
    installedService() = std::move(service);
}

std::shared_ptr<CGImage> CGWindowListCreateImage(appkit::NSRect bounds, unsigned listOption,
                                                 unsigned windowID, unsigned imageOption) {
    (void)listOption, (void)windowID, (void)imageOption;
    if (CGRectIsInfinite(bounds)) bounds = unionOfScreens();
    // Whole pixels: the rectangle's outer pixel edges.
    const double x0 = std::floor(bounds.minX()), y0 = std::floor(bounds.minY());
    const double x1 = std::ceil(bounds.maxX()), y1 = std::ceil(bounds.maxY());
    // Finite edges are required first, since converting NaN to an integer is undefined; the 1e9
    // cap keeps huge sizes within the integer's range.
    if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1)) || !(x1 > x0) ||
        !(y1 > y0) ||
        !appkit::NSBitmapImageRep::isAcceptableSize(static_cast<std::int64_t>(std::min(x1 - x0, 1e9)),
                                                    static_cast<std::int64_t>(std::min(y1 - y0, 1e9)))) {
        foundation::NSLog("CGWindowListCreateImage: no capture of %@", {appkit::NSStringFromRect(bounds)});
        return nullptr;
    }
    CGWindowCaptureService service;
    {
        // Copied under the lock and called outside it, so a slow capture blocks nobody and the
        // service may itself install another one.
        std::lock_guard lock(serviceMutex());
        service = installedService();
    }
    if (!service) {
        foundation::NSLog("CGWindowListCreateImage: no screen capture installed", {});
        return nullptr;
    }
    return service(appkit::NSMakeRect(x0, y0, x1 - x0, y1 - y0));
}

}  // namespace quartz
