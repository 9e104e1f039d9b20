/*
 * Turns each post into a task for the main run loop, which later calls the inherited deliver.
 */
#include "foundation/NSDistributedNotificationCenter.h"

#include "foundation/NSRunLoop.h"

namespace foundation {

std::shared_ptr<NSDistributedNotificationCenter> NSDistributedNotificationCenter::defaultCenter() {
    // The pointer is never deleted, so the center stays usable while other static objects are
    // destroyed.
    static auto* center = new std::shared_ptr<NSDistributedNotificationCenter>(
        std::make_shared<NSDistributedNotificationCenter>());
    return *center;
}

void NSDistributedNotificationCenter::postNotification(const NSNotification& notification) {
    // The task owns the center and a copy of the notification; shared_from_this requires a center
    // held by a shared_ptr.
    auto self = std::static_pointer_cast<NSDistributedNotificationCenter>(shared_from_this());
    NSRunLoop::mainRunLoop().enqueue([self, notification] { self->deliver(notification); });
}

void NSDistributedNotificationCenter::postNotificationName(const std::string& name,
                                                           const std::optional<std::string>& object,
                                                           Value userInfo) {
    postNotification(NSNotification(name, object ? Value(*object) : Value(), std::move(userInfo)));
}

}  // namespace foundation
