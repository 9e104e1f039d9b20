#pragma once

#include <memory>
#include <string>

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
    bool separator_ = false;
    bool enabled_ = true;
    std::weak_ptr<NSResponder> target_;
};

}  // namespace appkit
