#pragma once

#include <optional>
#include <string>

#include "foundation/NSDateComponents.h"
#include "foundation/NSObject.h"

namespace foundation {

enum class NSDateComponentsFormatterUnitsStyle { Positional, Abbreviated, Short, Full, SpellOut, Brief };

// Writes a span of one calendar unit in the user's locale with its measure words: abbreviated the
// narrowest form ("5d" in English), brief and short the short form ("5 days", "5 wks"), full the wide
// form ("5 weeks"). A component the span lacks counts as 0.
class NSDateComponentsFormatter : public NSObject {
public:
    NSDateComponentsFormatterUnitsStyle unitsStyle() const { return unitsStyle_; }
    void setUnitsStyle(NSDateComponentsFormatterUnitsStyle style) { unitsStyle_ = style; }
    NSCalendarUnits allowedUnits() const { return allowedUnits_; }
    void setAllowedUnits(NSCalendarUnits units) { allowedUnits_ = units; }

    // None unless exactly one unit of year, month, week, day, hour, minute or second is allowed and the
    // style is one of those above.
    std::optional<std::string> stringFromDateComponents(const NSDateComponents& components) const;

private:
    NSDateComponentsFormatterUnitsStyle unitsStyle_ = NSDateComponentsFormatterUnitsStyle::Positional;
    NSCalendarUnits allowedUnits_ = 0;
};

}  // namespace foundation
