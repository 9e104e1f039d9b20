#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/NSDateComponents.h"
#include "foundation/NSObject.h"
#include "foundation/NSTimeZone.h"

namespace foundation {

// A calendar of a locale's kind (Gregorian, Buddhist, Japanese...) with the locale's first weekday and
// minimum days of the first week, in a time zone. It holds the locale's name and the zone, which never
// change: every call works on a new ICU calendar of its own, so a calendar may be used from any thread.
// Dates outside the calendar's range (and dates that are not finite) give none.
class NSCalendar : public NSObject {
public:
    NSCalendar(std::string localeIdentifier, std::shared_ptr<NSTimeZone> timeZone)
        : localeIdentifier_(std::move(localeIdentifier)), timeZone_(std::move(timeZone)) {}

    // The user's calendar now: ICU's default locale and the process's time zone at the moment of the call.
    static std::shared_ptr<NSCalendar> currentCalendar();

    const std::string& localeIdentifier() const { return localeIdentifier_; }
    const std::shared_ptr<NSTimeZone>& timeZone() const { return timeZone_; }
    // 1 is Sunday, 2 Monday...
    std::int64_t firstWeekday() const;
    std::int64_t minimumDaysInFirstWeek() const;

    // The date's fields for the units asked for (the others stay absent); all absent out of range.
    NSDateComponents components(NSCalendarUnits units, double date) const;
    std::optional<std::int64_t> component(NSCalendarUnit unit, double date) const;
    // The span from one date to another in the units asked for, largest unit first, each unit taking
    // what the larger ones leave (negative when toDate is earlier).
    std::optional<NSDateComponents> components(NSCalendarUnits units, double fromDate, double toDate) const;
    // The date of the fields given, the missing ones at their start (1 January, 00:00); values outside
    // their usual ranges carry over as the calendar resolves them.
    std::optional<double> dateFromComponents(const NSDateComponents& components) const;
    // Adds each field present, larger units first, without wrapping: an overflow carries into the larger
    // units and a day the target month lacks becomes its last day. Hours, minutes and seconds add
    // elapsed time; days and larger keep the time of day across daylight-saving changes.
    std::optional<double> dateByAddingComponents(const NSDateComponents& components, double date) const;
    std::optional<double> dateByAddingUnit(NSCalendarUnit unit, std::int64_t value, double date) const;
    // The first moment and the length in seconds of the unit that holds the date, counted in the date's
    // own offset from UTC: in an hour that happens twice, within the pass the date is in. Only seconds
    // and minutes, which no change of offset splits, are answered; false for other units and for dates
    // out of range. Either pointer may be null.
    bool rangeOfUnit(NSCalendarUnit unit, double* startDate, double* interval, double date) const;
    // The first moment of the date's day.
    std::optional<double> startOfDayForDate(double date) const;
    // The date's day at the given time. A time the day skips (a daylight-saving gap) gives the next time
    // that exists, the end of the gap; a time the day has twice gives its first occurrence. Hours beyond
    // 0-23 or minutes and seconds beyond 0-59 give none.
    std::optional<double> dateBySettingHour(std::int64_t hour, std::int64_t minute, std::int64_t second,
                                            double date) const;
    // Whether the two dates share every field down to the unit (weeks: year for week of year and week of
    // year; false when either date is out of range).
    bool isDate(double date1, double date2, NSCalendarUnit granularity) const;
    // Whether the date lies on the day of now (the run loop's clock).
    bool isDateInToday(double date) const;
    // The position of the smaller unit in the larger: day in year, day in month or day in week (of
    // year or month, counted from the first weekday); none for other pairs.
    std::optional<std::int64_t> ordinalityOfUnit(NSCalendarUnit smaller, NSCalendarUnit larger,
                                                 double date) const;

    std::string description() const override { return localeIdentifier_ + " " + timeZone_->name(); }

private:
    std::string localeIdentifier_;
    std::shared_ptr<NSTimeZone> timeZone_;
};

}  // namespace foundation
