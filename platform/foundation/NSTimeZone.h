#pragma once

#include <memory>
#include <string>

#include "foundation/NSObject.h"

namespace foundation {

// A time zone by its identifier ("UTC", "Europe/Paris"), resolved through ICU's zone data.
class NSTimeZone : public NSObject {
public:
    explicit NSTimeZone(std::string name) : name_(std::move(name)) {}

    // The zone an abbreviation stands for ("UTC", "GMT"); nullptr for an abbreviation it does not know.
    static std::shared_ptr<NSTimeZone> timeZoneWithAbbreviation(const std::string& abbreviation);
    // The process's time zone: the TZ environment variable, else the system's.
    static std::shared_ptr<NSTimeZone> defaultTimeZone();
    // Reads the process's time zone anew (after TZ has changed).
    static void resetSystemTimeZone();

    const std::string& name() const { return name_; }
    std::string description() const override { return name_; }

private:
    std::string name_;
};

}  // namespace foundation
