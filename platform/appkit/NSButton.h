#pragma once

#include <string>

#include "appkit/NSControl.h"
#include "appkit/NSControlState.h"

namespace appkit {

enum class NSButtonType { MomentaryPushIn, Switch };

// A push button or a checkbox (switch). A click on a checkbox turns it on, or off when it was on or
// mixed, and then sends the action; a push button only sends its action.
class NSButton : public NSControl {
public:
    NSButton();
    explicit NSButton(NSRect frame);

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    NSButtonType buttonType() const { return type_; }
    void setButtonType(NSButtonType type);
    std::string cellText() const override { return title_; }
    NSControlStateValue state() const { return state_; }
    void setState(NSControlStateValue state) { state_ = state; }
    // The key that clicks it from anywhere in its window ("\r" for the default button, "\x1b" for Cancel).
    const std::string& keyEquivalent() const { return keyEquivalent_; }
    void setKeyEquivalent(std::string key) { keyEquivalent_ = std::move(key); }

    // A person's click; nothing when disabled or hidden.
    void performClick();
    // Space clicks; other keys go to the next responder.
    void keyDown(const NSEvent& event) override;

private:
    std::string title_;
    NSButtonType type_ = NSButtonType::MomentaryPushIn;
    NSControlStateValue state_ = NSControlStateValueOff;
    std::string keyEquivalent_;
};

}  // namespace appkit
