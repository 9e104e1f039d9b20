#pragma once

namespace foundation {

// The platform's current date, as seconds since 1 January 2001, 00:00 UTC.
class NSDate {
public:
    // "Now": the main run loop's clock, so a test's manual clock pins it.
    static double date();
};

}  // namespace foundation
