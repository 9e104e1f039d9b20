/*
 * Keeps the process's list of screens behind one mutex and derives a screen's display name from
 * its device description. setScreens replaces the whole list and passes the area covering the
 * screens on to the window list, while screens and mainScreen return copies of shared pointers
 * taken under the same lock.
 */
#include "appkit/NSScreen.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "coregraphics/CGWindowList.h"
#include "coregraphics/DisplayRegistry.h"

namespace appkit {

namespace {

struct ScreenList {
    std::mutex mutex;
    std::vector<std::shared_ptr<NSScreen>> screens;
};

ScreenList& screenList() {
    static ScreenList* list = new ScreenList();
    return *list;
}

// Frames (0, 0, 1440, 900) and (1440, 0, 1920, 1080) give (0, 0, 3360, 1080). Empty frames are
// skipped, and no usable frame gives the zero rectangle.
NSRect unionOfScreens(const std::vector<std::shared_ptr<NSScreen>>& screens) {
    NSRect all{};
    bool first = true;
    for (const auto& screen : screens) {
        const NSRect f = screen->frame();
        if (f.isEmpty()) continue;
        // Starting from the first real frame keeps the zero rectangle's origin from stretching the
        // result.
        if (first) {
            all = f;
            first = false;
            continue;
        }
        const double x0 = std::min(all.minX(), f.minX()), y0 = std::min(all.minY(), f.minY());
        const double x1 = std::max(all.maxX(), f.maxX()), y1 = std::max(all.maxY(), f.maxY());
        all = NSMakeRect(x0, y0, x1 - x0, y1 - y0);
    }
    return all;
}

}  // namespace

NSScreen::NSScreen(NSRect frame, foundation::Value deviceDescription)
    : frame_(frame), deviceDescription_(std::move(deviceDescription)) {}

std::vector<std::shared_ptr<NSScreen>> NSScreen::screens() {
    auto& list = screenList();
    std::lock_guard lock(list.mutex);
    return list.screens;
}

void NSScreen::setScreens(std::vector<std::shared_ptr<NSScreen>> screens) {
    auto& list = screenList();
    std::lock_guard lock(list.mutex);
    list.screens = std::move(screens);
    // A capture of every screen covers them all.
    coregraphics::CGWindowListSetScreensBounds(unionOfScreens(list.screens));
}

std::shared_ptr<NSScreen> NSScreen::mainScreen() {
    auto& list = screenList();
    std::lock_guard lock(list.mutex);
    return list.screens.empty() ? nullptr : list.screens.front();
}

std::string NSScreen::localizedName() const {
    const auto number = deviceDescription_["NSScreenNumber"].integer();
    // Checked before narrowing to 32 bits: 4294967296 would otherwise turn into 0 and look up
    // another display.
    if (number && *number >= 0 && *number <= 0xFFFFFFFFLL) {
        if (auto display = coregraphics::DisplayRegistry::display(static_cast<std::uint32_t>(*number))) {
            if (display->edid && display->edid->monitorName) return *display->edid->monitorName;
            if (!display->connector.empty()) return display->connector;
        }
    }
    return "Display";
}

std::string NSScreen::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return "<NSScreen: " + std::string(address) + "> frame " + NSStringFromRect(frame_);
}

}  // namespace appkit
