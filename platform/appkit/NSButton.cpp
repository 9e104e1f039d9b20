/*
 * Gives a control the behaviour of a push button or checkbox: its button cell supplies the margins
 * for sizing, and clicks and the space key both go through performClick.
 */
#include "appkit/NSButton.h"

#include "appkit/NSCell.h"
#include "appkit/NSEvent.h"

namespace appkit {

NSButton::NSButton() {
    setCell(std::make_shared<NSButtonCell>());
}

NSButton::NSButton(NSRect frame) : NSControl(frame) {
    setCell(std::make_shared<NSButtonCell>());
}

void NSButton::setButtonType(NSButtonType type) {
    type_ = type;
    // A cell of another kind may have been set; it is then left alone.
    if (auto buttonCell = std::dynamic_pointer_cast<NSButtonCell>(cell()))
        buttonCell->setSwitch(type == NSButtonType::Switch);
}

void NSButton::performClick() {
    // Checked before the state changes, since sendAction tests only the enabled flag and does so
    // too late.
    if (!isEnabled() || isHidden()) return;
    if (type_ == NSButtonType::Switch) {
        const bool wasOn = state_ == NSControlStateValueOn || state_ == NSControlStateValueMixed;
        state_ = wasOn ? NSControlStateValueOff : NSControlStateValueOn;
    }
    // Sent last, so the target reads the new state.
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
