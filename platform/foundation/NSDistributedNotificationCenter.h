#pragma once

#include <memory>
#include <optional>
#include <string>

#include "foundation/NSNotificationCenter.h"

namespace foundation {

// The center that carries notifications between applications. Here every poster lives in this process
// (the stand-in players), so it is in-process: a notification posted from any thread is delivered on the
// main run loop at its next turn, to the observers registered then.
class NSDistributedNotificationCenter : public NSNotificationCenter {
public:
    NSDistributedNotificationCenter() = default;
    static std::shared_ptr<NSDistributedNotificationCenter> defaultCenter();

    void postNotification(const NSNotification& notification) override;
    // A distributed notification's object is a text (the sender's name), or none.
    void postNotificationName(const std::string& name, const std::optional<std::string>& object,
                              Value userInfo = {});
};

}  // namespace foundation
