#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "foundation/NSTimeZone.h"

namespace orvex::test {

// Sets the process's time zone for one test and puts the previous one back.
class ProcessTimeZone {
public:
    explicit ProcessTimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) previous_ = old;
        setenv("TZ", tz, 1);
        foundation::NSTimeZone::resetSystemTimeZone();
    }
    ~ProcessTimeZone() {
        if (previous_)
            setenv("TZ", previous_->c_str(), 1);
        else
            unsetenv("TZ");
        foundation::NSTimeZone::resetSystemTimeZone();
    }

private:
    std::optional<std::string> previous_;
};

}  // namespace orvex::test
