#pragma once

#include <memory>

#include "foundation/NSAppleEventDescriptor.h"
#include "foundation/NSError.h"
#include "foundation/Value.h"

namespace scripting {

// The answer to one scripting event: a value, or an error that makes the event fail.
struct SBEventReply {
    foundation::Value value;
    std::shared_ptr<foundation::NSError> error;
};

// What stands behind a scriptable application on this system: the application as its scripting
// interface sees it. One is registered per bundle identifier (SBApplication::registerBackend); an
// identifier without one names an application that is not running.
class SBApplicationBackend {
public:
    virtual ~SBApplicationBackend() = default;
    virtual bool isRunning() const = 0;
    // Answers one event sent to the running application, synchronously, on the sender's thread.
    virtual SBEventReply handleEvent(const foundation::NSAppleEventDescriptor& event) = 0;
};

}  // namespace scripting
