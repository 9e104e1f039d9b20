#pragma once

#include <memory>
#include <optional>
#include <string>

#include "foundation/NSObject.h"
#include "foundation/NSTimeZone.h"

namespace foundation {

// Internet date and time (RFC 3339) with the default options: full date, "T", full time without a
// fraction of a second, and "Z" or an offset ("+01:00"); written in UTC unless another zone is set.
// Reading takes the whole text or nothing.
class NSISO8601DateFormatter : public NSObject {
public:
    std::shared_ptr<NSTimeZone> timeZone() const { return timeZone_; }
    void setTimeZone(std::shared_ptr<NSTimeZone> zone) {
        timeZone_ = zone ? std::move(zone) : NSTimeZone::timeZoneWithAbbreviation("UTC");
    }

    std::string stringFromDate(double date) const;
    std::optional<double> dateFromString(const std::string& text) const;

private:
    std::shared_ptr<NSTimeZone> timeZone_ = NSTimeZone::timeZoneWithAbbreviation("UTC");
};

}  // namespace foundation
