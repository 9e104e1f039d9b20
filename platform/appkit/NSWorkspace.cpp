/*
 * Keeps the process-wide workspace and its list of running applications, guarded by one mutex.
 * Readers get a copy of the list, so they can walk it without holding the lock.
 */
#include "appkit/NSWorkspace.h"

#include <algorithm>

namespace appkit {

std::shared_ptr<NSWorkspace> NSWorkspace::sharedWorkspace() {
    // The heap pointer is never deleted, so the workspace stays usable during static destruction.
    static auto* workspace = new std::shared_ptr<NSWorkspace>(std::make_shared<NSWorkspace>());
    return *workspace;
}

std::vector<std::shared_ptr<NSRunningApplication>> NSWorkspace::runningApplications() const {
    std::lock_guard lock(mutex_);
    return running_;
}

void NSWorkspace::addRunningApplication(std::shared_ptr<NSRunningApplication> application) {
    if (!application) return;
    std::lock_guard lock(mutex_);
    // Compared by pointer: adding an application again keeps its first place.
    if (std::find(running_.begin(), running_.end(), application) == running_.end()) {
        running_.push_back(std::move(application));
    }
}

void NSWorkspace::removeRunningApplication(const std::shared_ptr<NSRunningApplication>& application) {
    std::lock_guard lock(mutex_);
    std::erase(running_, application);
}

}  // namespace appkit
