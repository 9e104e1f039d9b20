#pragma once

#include <string>

#include "foundation/NSObject.h"
#include "foundation/Value.h"

namespace foundation {

// One notification: its name, its sender object (any value; a text for distributed notifications)
// and its user-info dictionary (nil when it carries none).
class NSNotification : public NSObject {
public:
    NSNotification(std::string name, Value object = {}, Value userInfo = {});
    const std::string& name() const { return name_; }
    const Value& object() const { return object_; }
    const Value& userInfo() const { return userInfo_; }
    std::string description() const override;

private:
    std::string name_;
    Value object_;
    Value userInfo_;
};

}  // namespace foundation
