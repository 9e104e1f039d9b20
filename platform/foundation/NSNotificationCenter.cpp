/*
 * Keeps a list of registrations under one mutex and runs the matching handlers on the posting
 * thread. Adding and removing edit the list under the lock; delivery copies the matching entries
 * under it and calls them after letting it go. Shared ownership keeps a copied registration alive
 * after its removal, and its active flag then tells the delivery to skip it.
 */
#include "foundation/NSNotificationCenter.h"

#include <algorithm>
#include <atomic>

namespace foundation {

struct NSNotificationCenter::Registration {
    std::weak_ptr<NSObject> observer;
    // Compared by address and not dereferenced, so removal works even when the weak pointer has
    // already expired.
    const NSObject* identity;
    Handler handler;
    std::optional<std::string> name;
    Value object;
    // Cleared by removal, so a delivery already under way skips a handler removed meanwhile.
    std::atomic<bool> active{true};

    bool matches(const NSNotification& note) const {
        return (!name || *name == note.name()) && (object.isNil() || object == note.object());
    }
};

std::shared_ptr<NSNotificationCenter> NSNotificationCenter::defaultCenter() {
    // Allocated once and not deleted, so the center stays usable while other static objects are
    // destroyed at exit.
    static auto* center = new std::shared_ptr<NSNotificationCenter>(std::make_shared<NSNotificationCenter>());
    return *center;
}

void NSNotificationCenter::addObserver(const std::shared_ptr<NSObject>& observer, Handler handler,
                                       std::optional<std::string> name, Value object) {
    if (!observer || !handler) return;
    auto registration = std::make_shared<Registration>();
    registration->observer = observer;
    registration->identity = observer.get();
    registration->handler = std::move(handler);
    registration->name = std::move(name);
    registration->object = std::move(object);
    std::lock_guard lock(mutex_);
    // Observers may die without removing themselves, so each new registration first sweeps out the
    // expired ones to keep the list from growing.
    std::erase_if(registrations_, [](const auto& r) { return r->observer.expired(); });
    registrations_.push_back(std::move(registration));
}

void NSNotificationCenter::removeObserver(const NSObject* observer) {
    std::lock_guard lock(mutex_);
    std::erase_if(registrations_, [&](const auto& r) {
        if (r->identity != observer) return false;
        r->active = false;
        return true;
    });
}

void NSNotificationCenter::removeObserver(const NSObject* observer, const std::optional<std::string>& name,
                                          const Value& object) {
    std::lock_guard lock(mutex_);
    std::erase_if(registrations_, [&](const auto& r) {
        if (r->identity != observer) return false;
        // A registration made for any name holds nullopt, which differs from a given name, so
        // removing by "A" leaves it in place.
        if (name && r->name != name) return false;
        if (!object.isNil() && r->object != object) return false;
        r->active = false;
        return true;
    });
}

void NSNotificationCenter::postNotification(const NSNotification& notification) {
    deliver(notification);
}

void NSNotificationCenter::postNotificationName(const std::string& name, Value object, Value userInfo) {
    postNotification(NSNotification(name, std::move(object), std::move(userInfo)));
}

std::size_t NSNotificationCenter::observationCount() const {
    std::lock_guard lock(mutex_);
    return std::count_if(registrations_.begin(), registrations_.end(),
                         [](const auto& r) { return r->active && !r->observer.expired(); });
}

void NSNotificationCenter::deliver(const NSNotification& notification) {
    std::vector<std::shared_ptr<Registration>> matching;
    {
        std::lock_guard lock(mutex_);
        for (const auto& r : registrations_) {
            if (r->matches(notification)) matching.push_back(r);
        }
    }
    // Handlers run outside the lock: they may register, remove or post themselves.
    for (const auto& r : matching) {
        // The strong reference keeps the observer alive until its handler returns. The flag is
        // read just before the call, so a handler that removes a later observer stops that one's
        // call in the same delivery.
        auto observer = r->observer.lock();
        if (observer && r->active) r->handler(notification);
    }
}

}  // namespace foundation
