#pragma once

#include <memory>
#include <string>

#include "appkit/NSView.h"
#include "foundation/NSKeyValueCoding.h"

namespace appkit {

class NSCell;
class NSEvent;
class NSResponder;

// A view a person works with: enabled and hidden states, a text value, and
// an action sent to a target. Key events it does not handle go to its next responder, which its
// window's controller sets to itself.
class NSControl : public NSView, public foundation::NSKeyValueCoding {
public:
    NSControl();
    explicit NSControl(NSRect frame);
    ~NSControl() override;

    // The cell that measures the control's text; nullptr when it has none.
    std::shared_ptr<NSCell> cell() const { return cell_; }
    void setCell(std::shared_ptr<NSCell> cell);
    // The text the cell shows: the string value (a button's title).
    virtual std::string cellText() const { return stringValue(); }
    // Resizes the control to its cell's natural size, its origin kept; nothing without a cell.
    virtual void sizeToFit();

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }
    virtual std::string stringValue() const { return stringValue_; }
    virtual void setStringValue(const std::string& value) { stringValue_ = value; }

    // The target is held weakly, as the platform does: controllers own their controls.
    std::shared_ptr<NSResponder> target() const { return target_.lock(); }
    void setTarget(const std::shared_ptr<NSResponder>& target) { target_ = target; }
    const std::string& action() const { return action_; }
    void setAction(std::string action) { action_ = std::move(action); }
    // Sends the action to the target with this control as the sender; false when the control is
    // disabled, has no action or target, or the target does not implement the action.
    bool sendAction();

    std::shared_ptr<NSResponder> nextResponder() const { return nextResponder_.lock(); }
    void setNextResponder(const std::shared_ptr<NSResponder>& responder) { nextResponder_ = responder; }
    void keyDown(const NSEvent& event) override;
    // Whether the keyboard focus can rest on it: visible and enabled.
    bool acceptsFirstResponder() const override;

    // No connectable properties of its own.
    bool setValue(const foundation::Value& value, const std::string& key) override;

protected:
    // This control as a shared object (nullptr when it is not owned by a shared_ptr).
    std::shared_ptr<foundation::NSObject> sender();

private:
    bool enabled_ = true;
    bool hidden_ = false;
    std::string stringValue_;
    std::shared_ptr<NSCell> cell_;
    std::weak_ptr<NSResponder> target_;
    std::string action_;
    std::weak_ptr<NSResponder> nextResponder_;
};

}  // namespace appkit
