#include "appkit/NSEvent.h"

#include <cstdio>

namespace appkit {

std::shared_ptr<NSEvent> NSEvent::mouseEventWithType(NSEventType type, NSPoint location,
                                                     NSEventModifierFlags flags, double timestamp,
                                                     int buttonNumber, int clickCount) {
    auto event = std::shared_ptr<NSEvent>(new NSEvent(type, location, flags, timestamp));
    event->buttonNumber_ = buttonNumber;
    event->clickCount_ = clickCount;
    return event;
}

std::shared_ptr<NSEvent> NSEvent::keyEventWithType(NSEventType type, NSPoint location,
                                                   NSEventModifierFlags flags, double timestamp,
                                                   std::string characters, std::uint16_t keyCode) {
    auto event = std::shared_ptr<NSEvent>(new NSEvent(type, location, flags, timestamp));
    event->characters_ = std::move(characters);
    event->keyCode_ = keyCode;
    return event;
}

std::shared_ptr<NSEvent> NSEvent::scrollWheelEventWithDelta(NSPoint location, NSEventModifierFlags flags,
                                                            double timestamp, double deltaX, double deltaY) {
    auto event = std::shared_ptr<NSEvent>(new NSEvent(NSEventType::ScrollWheel, location, flags, timestamp));
    event->deltaX_ = deltaX;
    event->deltaY_ = deltaY;
    return event;
}

bool NSEvent::isMouseEvent() const {
    return type_ != NSEventType::KeyDown && type_ != NSEventType::KeyUp;
}

std::string NSEvent::description() const {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "NSEvent: type=%d loc=(%g,%g) flags=0x%llx", static_cast<int>(type_),
                  location_.x, location_.y, static_cast<unsigned long long>(flags_));
    return buffer;
}

}  // namespace appkit
