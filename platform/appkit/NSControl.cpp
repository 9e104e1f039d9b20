#include "appkit/NSControl.h"

#include "appkit/NSApplication.h"
#include "appkit/NSResponder.h"

namespace appkit {

NSControl::NSControl() = default;
NSControl::NSControl(NSRect frame) : NSView(frame) {}

std::shared_ptr<foundation::NSObject> NSControl::sender() {
    return weak_from_this().lock();
}

bool NSControl::sendAction() {
    if (!enabled_ || action_.empty()) return false;
    return NSApplication::sharedApplication()->sendAction(action_, target(), sender());
}

void NSControl::keyDown(const NSEvent& event) {
    if (auto next = nextResponder()) {
        next->keyDown(event);
        return;
    }
    NSView::keyDown(event);
}

bool NSControl::acceptsFirstResponder() const {
    return enabled_ && !hidden_;
}

bool NSControl::setValue(const foundation::Value&, const std::string&) {
    return false;
}

}  // namespace appkit
