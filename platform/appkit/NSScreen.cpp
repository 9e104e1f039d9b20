#include "appkit/NSScreen.h"

#include <cstdio>
#include <mutex>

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
}

std::shared_ptr<NSScreen> NSScreen::mainScreen() {
    auto& list = screenList();
    std::lock_guard lock(list.mutex);
    return list.screens.empty() ? nullptr : list.screens.front();
}

std::string NSScreen::description() const {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "<NSScreen: %p> frame {{%g, %g}, {%g, %g}}",
                  static_cast<const void*>(this), frame_.origin.x, frame_.origin.y, frame_.size.width,
                  frame_.size.height);
    return buffer;
}

}  // namespace appkit
