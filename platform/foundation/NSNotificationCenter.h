#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation/NSNotification.h"
#include "foundation/NSObject.h"
#include "foundation/Value.h"

namespace foundation {

// The process's notification center. Observers are held weakly, as the platform does: a handler stops
// running once its observer is gone. Registering, removing and posting are safe from any thread.
class NSNotificationCenter : public NSObject {
public:
    using Handler = std::function<void(const NSNotification&)>;

    NSNotificationCenter() = default;
    static std::shared_ptr<NSNotificationCenter> defaultCenter();

    // `handler` runs for each notification named `name` (nullopt: any name) whose object equals
    // `object` (nil: any sender), while `observer` lives.
    void addObserver(const std::shared_ptr<NSObject>& observer, Handler handler,
                     std::optional<std::string> name, Value object);
    // addObserver:selector:name:object: — the selector is a member of the observer's class.
    template <class T>
    void addObserver(const std::shared_ptr<T>& observer, void (T::*selector)(const NSNotification&),
                     std::optional<std::string> name, Value object) {
        std::weak_ptr<T> weak = observer;
        addObserver(
            std::static_pointer_cast<NSObject>(observer),
            [weak, selector](const NSNotification& note) {
                if (auto strong = weak.lock()) (strong.get()->*selector)(note);
            },
            std::move(name), std::move(object));
    }
    // Every registration of the observer.
    void removeObserver(const NSObject* observer);
    // The observer's registrations for `name` (nullopt: any) and `object` (nil: any).
    void removeObserver(const NSObject* observer, const std::optional<std::string>& name,
                        const Value& object);

    // Runs the matching handlers on the calling thread, before returning.
    virtual void postNotification(const NSNotification& notification);
    void postNotificationName(const std::string& name, Value object, Value userInfo = {});

    // How many registrations are live (observer still alive and not removed).
    std::size_t observationCount() const;

protected:
    // Runs every handler registered, at the time of the call, for a matching name and object.
    void deliver(const NSNotification& notification);

private:
    struct Registration;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Registration>> registrations_;
};

}  // namespace foundation
