#pragma once

#include <memory>
#include <string>

#include "appkit/NSControlState.h"
#include "foundation/NSObject.h"

namespace appkit {

class NSResponder;

// An entry of a menu: a title, an action sent to a target, a key equivalent; or a separator line.
class NSMenuItem : public foundation::NSObject {
public:
    // initWithTitle:action:keyEquivalent:
    NSMenuItem(std::string title, std::string action, std::string keyEquivalent);
    static std::shared_ptr<NSMenuItem> separatorItem();

    const std::string& title() const { return title_; }
    const std::string& action() const { return action_; }
    const std::string& keyEquivalent() const { return keyEquivalent_; }
    bool isSeparatorItem() const { return separator_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    // The user-interface identifier; empty: none.
    const std::string& identifier() const { return identifier_; }
    void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }
    // The check mark: on, off or mixed.
    NSControlStateValue state() const { return state_; }
    void setState(NSControlStateValue state) { state_ = state; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    // Held weakly, as the platform does.
    std::shared_ptr<NSResponder> target() const { return target_.lock(); }
    void setTarget(const std::shared_ptr<NSResponder>& target) { target_ = target; }
    std::string description() const override;

private:
    std::string title_;
    std::string action_;
    std::string keyEquivalent_;
    std::string identifier_;
    NSControlStateValue state_ = NSControlStateValueOff;
    bool separator_ = false;
    bool enabled_ = true;
    std::weak_ptr<NSResponder> target_;
};

}  // namespace appkit
