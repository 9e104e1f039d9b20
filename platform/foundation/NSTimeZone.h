#pragma once

#include <memory>
#include <string>

#include "foundation/NSObject.h"

namespace foundation {

// A time zone: an ICU zone with its identifier. The process's zone is a copy of ICU's own default zone,
// so a zone that no identifier of the zone data names (a POSIX TZ such as "JST-9") keeps its rules;
// a zone is never looked up again by its name. Immutable: a zone may be shared between threads.
class NSTimeZone : public NSObject {
public:
    // ICU's zone object; defined in ICUDates.h, the only place that needs ICU's form.
    struct ICUZone;

    // The zone the identifier names in ICU's zone data ("UTC", "Europe/Paris", "GMT+01:00").
    explicit NSTimeZone(std::string name);
    NSTimeZone(std::string name, std::shared_ptr<const ICUZone> zone);

    // The zone an abbreviation stands for ("UTC", "GMT"); nullptr for an abbreviation it does not know.
    static std::shared_ptr<NSTimeZone> timeZoneWithAbbreviation(const std::string& abbreviation);
    // The process's time zone: the TZ environment variable, else the system's.
    static std::shared_ptr<NSTimeZone> defaultTimeZone();
    // Reads the process's time zone anew (after TZ has changed).
    static void resetSystemTimeZone();

    const std::string& name() const { return name_; }
    const ICUZone& icuZone() const { return *zone_; }
    std::string description() const override { return name_; }

private:
    std::string name_;
    std::shared_ptr<const ICUZone> zone_;
};

}  // namespace foundation
