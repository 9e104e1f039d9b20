#pragma once

#include <memory>
#include <string>

#include "appkit/NSEvent.h"

namespace orvex::test {

// A key-down event as the window server delivers it for a key a person presses.
inline std::shared_ptr<appkit::NSEvent> keyPress(std::uint16_t keyCode, std::string characters = "",
                                                 appkit::NSEventModifierFlags flags = 0) {
    return appkit::NSEvent::keyEventWithType(appkit::NSEventType::KeyDown, appkit::NSPoint{}, flags, 0,
                                             std::move(characters), keyCode);
}

}  // namespace orvex::test
