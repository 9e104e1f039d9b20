/*
 * Supplies the default responder behaviour: key events and actions travel up the chain until an
 * override handles them, and an action that nobody takes returns false.
 */
#include "appkit/NSResponder.h"

namespace appkit {

void NSResponder::keyDown(const NSEvent& event) {
    if (auto next = nextResponder()) next->keyDown(event);
}

bool NSResponder::tryToPerform(const std::string& action,
                               const std::shared_ptr<foundation::NSObject>& sender) {
    auto next = nextResponder();
    return next && next->tryToPerform(action, sender);
}

bool NSResponder::setValue(const foundation::Value&, const std::string&) {
    return false;
}

}  // namespace appkit
