/*
 * Holds the process-wide list of displays behind one mutex. setDisplays replaces the whole list,
 * and readers receive copies that a later replacement does not touch.
 */
#include "coregraphics/DisplayRegistry.h"

#include <mutex>

namespace coregraphics {

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<DisplayRegistry::Display> displays;
};

Registry& registry() {
    // Never deleted, so the mutex remains valid for calls made during static destruction.
    static Registry* instance = new Registry();
    return *instance;
}

}  // namespace

void DisplayRegistry::setDisplays(std::vector<Display> displays) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.displays = std::move(displays);
}

std::vector<DisplayRegistry::Display> DisplayRegistry::displays() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return r.displays;
}

std::optional<DisplayRegistry::Display> DisplayRegistry::display(std::uint32_t displayID) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    for (const auto& d : r.displays) {
        // With duplicate numbers the first entry wins.
        if (d.displayID == displayID) return d;
    }
    return std::nullopt;
}

}  // namespace coregraphics
