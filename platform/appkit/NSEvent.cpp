/*
 * Builds event objects and answers live questions about held modifiers and the pointer from one
 * process-wide input state. Each factory passes the common fields to the private constructor and
 * then fills in those of its own kind, so the fields of other kinds keep their zero or empty
 * defaults. The live reads fetch the installed state under a mutex but query it after the lock is
 * released.
 */
#include "appkit/NSEvent.h"

#include <cstdio>
#include <mutex>

#include "appkit/NSEventInputState.h"

namespace appkit {

namespace {

struct InputStateSlot {
    std::mutex mutex;
    std::shared_ptr<NSEventInputState> state;
};

// The slot is never freed, so event reads during program exit still find a live mutex.
InputStateSlot& inputStateSlot() {
    static InputStateSlot* slot = new InputStateSlot();
    return *slot;
}

}  // namespace

void NSEvent::setInputState(std::shared_ptr<NSEventInputState> state) {
    auto& slot = inputStateSlot();
    std::lock_guard lock(slot.mutex);
    slot.state = std::move(state);
}

std::shared_ptr<NSEventInputState> NSEvent::inputState() {
    auto& slot = inputStateSlot();
    std::lock_guard lock(slot.mutex);
    // The caller gets its own reference, which keeps the state alive through a virtual call even
    // if another thread replaces it meanwhile.
    return slot.state;
}

NSEventModifierFlags NSEvent::currentModifierFlags() {
    auto state = inputState();
    return state ? state->modifierFlags() : 0;
}

NSPoint NSEvent::mouseLocation() {
    auto state = inputState();
    return state ? state->mouseLocation() : NSPoint{};
}

std::shared_ptr<NSEvent> NSEvent::mouseEventWithType(NSEventType type, NSPoint location,
                                                     NSEventModifierFlags flags, double timestamp,
                                                     int buttonNumber, int clickCount) {
    // make_shared cannot reach the private constructor, hence the explicit new.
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
    // Decided by exclusion: scroll-wheel events and bare moves count as mouse events too.
    return type_ != NSEventType::KeyDown && type_ != NSEventType::KeyUp;
}

std::string NSEvent::description() const {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "NSEvent: type=%d loc=(%g,%g) flags=0x%llx", static_cast<int>(type_),
                  location_.x, location_.y, static_cast<unsigned long long>(flags_));
    return buffer;
}

}  // namespace appkit
