#pragma once

#include <memory>

#include "foundation/Clock.h"
#include "foundation/NSRunLoop.h"

namespace orvex::test {

// Puts the main run loop on a manual clock for one test and clears its schedule afterwards.
class ManualRunLoop {
public:
    ManualRunLoop();
    ~ManualRunLoop();
    foundation::NSRunLoop& loop() { return foundation::NSRunLoop::mainRunLoop(); }
    foundation::ManualClock& clock() { return *clock_; }
    void advance(double seconds) { loop().advanceBy(seconds); }
    void runDue() { loop().runDue(); }
    // Bounded real-time wait for outside events; the manual clock stays where it is.
    bool waitFor(const std::function<bool()>& pred, double seconds = 30.0) {
        return loop().waitUntil(pred, seconds);
    }

private:
    std::shared_ptr<foundation::ManualClock> clock_;
};

}  // namespace orvex::test
