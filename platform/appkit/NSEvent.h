#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "appkit/NSGeometry.h"
#include "foundation/NSObject.h"

namespace appkit {

// The platform's event type numbers, so an event-forwarding mask of 1 << type means what it means there.
enum class NSEventType : int {
    LeftMouseDown = 1,
    LeftMouseUp = 2,
    RightMouseDown = 3,
    RightMouseUp = 4,
    MouseMoved = 5,
    LeftMouseDragged = 6,
    RightMouseDragged = 7,
    KeyDown = 10,
    KeyUp = 11,
    ScrollWheel = 22,
    OtherMouseDown = 25,
    OtherMouseUp = 26,
    OtherMouseDragged = 27,
};

inline constexpr std::uint64_t NSEventMaskFromType(NSEventType type) {
    return std::uint64_t{1} << static_cast<int>(type);
}
inline constexpr std::uint64_t NSEventMaskAny = ~std::uint64_t{0};

// Virtual key codes of the keys the sheets handle (the platform's key numbering, not characters).
enum : std::uint16_t {
    kVK_Return = 36,
    kVK_Tab = 48,
    kVK_Space = 49,
    kVK_Delete = 51,  // the Delete key above Return (backspace)
    kVK_Escape = 53,
    kVK_ForwardDelete = 117,
    kVK_LeftArrow = 123,
    kVK_RightArrow = 124,
    kVK_DownArrow = 125,
    kVK_UpArrow = 126,
    kVK_None = 0xFFFF,  // a key without a virtual key code of its own here (typed characters)
};

using NSEventModifierFlags = std::uint64_t;
inline constexpr NSEventModifierFlags NSEventModifierFlagCapsLock = 1 << 16;
inline constexpr NSEventModifierFlags NSEventModifierFlagShift = 1 << 17;
inline constexpr NSEventModifierFlags NSEventModifierFlagControl = 1 << 18;
inline constexpr NSEventModifierFlags NSEventModifierFlagOption = 1 << 19;
inline constexpr NSEventModifierFlags NSEventModifierFlagCommand = 1 << 20;

// An input event as a window receives it: mouse positions in the window's coordinates (origin bottom
// left), keys with their text.
class NSEventInputState;

class NSEvent : public foundation::NSObject {
public:
    // The class's own reads (+[NSEvent modifierFlags], +[NSEvent mouseLocation]): the modifier keys
    // held and the pointer's place at the moment of the call, from the installed input state; 0 and
    // the origin without one.
    static NSEventModifierFlags currentModifierFlags();
    static NSPoint mouseLocation();
    static void setInputState(std::shared_ptr<NSEventInputState> state);
    static std::shared_ptr<NSEventInputState> inputState();

    static std::shared_ptr<NSEvent> mouseEventWithType(NSEventType type, NSPoint location,
                                                       NSEventModifierFlags flags, double timestamp,
                                                       int buttonNumber, int clickCount);
    static std::shared_ptr<NSEvent> keyEventWithType(NSEventType type, NSPoint location,
                                                     NSEventModifierFlags flags, double timestamp,
                                                     std::string characters, std::uint16_t keyCode);
    static std::shared_ptr<NSEvent> scrollWheelEventWithDelta(NSPoint location, NSEventModifierFlags flags,
                                                              double timestamp, double deltaX, double deltaY);

    NSEventType type() const { return type_; }
    NSPoint locationInWindow() const { return location_; }
    NSEventModifierFlags modifierFlags() const { return flags_; }
    double timestamp() const { return timestamp_; }
    int buttonNumber() const { return buttonNumber_; }
    int clickCount() const { return clickCount_; }
    const std::string& characters() const { return characters_; }
    std::uint16_t keyCode() const { return keyCode_; }
    double deltaX() const { return deltaX_; }
    double deltaY() const { return deltaY_; }
    bool isMouseEvent() const;

    std::string description() const override;

private:
    NSEvent(NSEventType type, NSPoint location, NSEventModifierFlags flags, double timestamp)
        : type_(type), location_(location), flags_(flags), timestamp_(timestamp) {}

    NSEventType type_;
    NSPoint location_;
    NSEventModifierFlags flags_;
    double timestamp_;
    int buttonNumber_ = 0;
    int clickCount_ = 0;
    std::string characters_;
    std::uint16_t keyCode_ = 0;
    double deltaX_ = 0, deltaY_ = 0;
};

}  // namespace appkit
