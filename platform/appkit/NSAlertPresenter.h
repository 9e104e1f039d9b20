#pragma once

#include <memory>

namespace appkit {

class NSAlert;

// Shows alerts to a person: the host's terminal or X11 window, or a script in tests. While the alert
// runs modally the presenter passes the person's keys to NSAlert::handleKeyEvent (or presses a button
// with NSAlert::pressButtonAtIndex); alertDidEnd tells it to take the alert down.
class NSAlertPresenter {
public:
    virtual ~NSAlertPresenter() = default;
    virtual void presentAlert(const std::shared_ptr<NSAlert>& alert) = 0;
    virtual void alertDidEnd(const std::shared_ptr<NSAlert>& alert) { (void)alert; }
};

}  // namespace appkit
