#pragma once

#include <memory>
#include <string>

#include "foundation/NSKeyValueCoding.h"
#include "foundation/NSObject.h"

namespace appkit {

class NSEvent;

// An object in a responder chain: it takes key events and action messages, or passes them on to its
// next responder. Subclasses answer the actions they implement by name ("buttonOK:").
class NSResponder : public foundation::NSObject, public foundation::NSKeyValueCoding {
public:
    // Held weakly: the chain runs from views to their controller, which owns them.
    std::shared_ptr<NSResponder> nextResponder() const { return nextResponder_.lock(); }
    void setNextResponder(const std::shared_ptr<NSResponder>& responder) { nextResponder_ = responder; }

    // Passes the event to the next responder; the end of the chain ignores it.
    virtual void keyDown(const NSEvent& event);
    // Runs the named action with the sender when this object implements it, else asks the next responder.
    virtual bool tryToPerform(const std::string& action, const std::shared_ptr<foundation::NSObject>& sender);
    // No outlets of its own.
    bool setValue(const foundation::Value& value, const std::string& key) override;

private:
    std::weak_ptr<NSResponder> nextResponder_;
};

}  // namespace appkit
