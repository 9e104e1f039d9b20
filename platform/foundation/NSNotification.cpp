/*
 * Takes over the three parts of a notification and builds its text from the name and the other two
 * parts' own descriptions.
 */
#include "foundation/NSNotification.h"

namespace foundation {

NSNotification::NSNotification(std::string name, Value object, Value userInfo)
    : name_(std::move(name)), object_(std::move(object)), userInfo_(std::move(userInfo)) {}

std::string NSNotification::description() const {
    return "NSConcreteNotification {name = " + name_ + "; object = " + object_.description() +
           "; userInfo = " + userInfo_.description() + "}";
}

}  // namespace foundation
