/*
 * Puts the run loop on a manual clock for the object's lifetime, resetting it before each clock
 * change.
 */
#include "support/ManualRunLoop.h"

namespace orvex::test {

ManualRunLoop::ManualRunLoop() : clock_(std::make_shared<foundation::ManualClock>()) {
    loop().reset();
    loop().setClock(clock_);
}

ManualRunLoop::~ManualRunLoop() {
    loop().reset();
    loop().setClock(std::make_shared<foundation::RealClock>());
}

}  // namespace orvex::test
