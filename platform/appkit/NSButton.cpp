#include "appkit/NSButton.h"

#include "appkit/NSEvent.h"

namespace appkit {

NSButton::NSButton() = default;
NSButton::NSButton(NSRect frame) : NSControl(frame) {}

void NSButton::performClick() {
    if (!isEnabled() || isHidden()) return;
    if (type_ == NSButtonType::Switch) {
        const bool wasOn = state_ == NSControlStateValueOn || state_ == NSControlStateValueMixed;
        state_ = wasOn ? NSControlStateValueOff : NSControlStateValueOn;
    }
    sendAction();
}

void NSButton::keyDown(const NSEvent& event) {
    if (event.keyCode() == kVK_Space) {
        performClick();
        return;
    }
    NSControl::keyDown(event);
}

}  // namespace appkit
