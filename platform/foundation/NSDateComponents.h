/*
 * Defines the unit bits and a set of optional fields addressed either by name or by unit. Reads
 * and writes by unit both go through one private switch, which maps a single unit to its field. A
 * unit added to the enum therefore needs a field and a case there, or access by unit will ignore
 * it.
 */
#pragma once

#include <cstdint>
#include <optional>

namespace foundation {

// Calendar units, combinable as a bit set.
enum NSCalendarUnit : unsigned {
    NSCalendarUnitEra = 1u << 1,
    NSCalendarUnitYear = 1u << 2,
    NSCalendarUnitMonth = 1u << 3,
    NSCalendarUnitDay = 1u << 4,
    NSCalendarUnitHour = 1u << 5,
    NSCalendarUnitMinute = 1u << 6,
    NSCalendarUnitSecond = 1u << 7,
    NSCalendarUnitWeekday = 1u << 9,
    NSCalendarUnitWeekOfMonth = 1u << 12,
    NSCalendarUnitWeekOfYear = 1u << 13,
    NSCalendarUnitYearForWeekOfYear = 1u << 14,
    NSCalendarUnitNanosecond = 1u << 15,
};
using NSCalendarUnits = unsigned;

// Calendar fields, each present or not: a point of a calendar, or a span between two dates. Months and
// weekdays count from 1 (1 is Sunday).
struct NSDateComponents {
private:
    // Self is deduced as const or non-const, so the same switch serves the reader and the writer.
    template <class Self>
    static auto* fieldFor(Self& self, NSCalendarUnit unit) {
        // A typed null, because every return must deduce the same pointer type and a bare nullptr
        // would not.
        decltype(&self.era) none = nullptr;
        switch (unit) {
            case NSCalendarUnitEra:
                return &self.era;
            case NSCalendarUnitYear:
                return &self.year;
            case NSCalendarUnitMonth:
                return &self.month;
            case NSCalendarUnitDay:
                return &self.day;
            case NSCalendarUnitHour:
                return &self.hour;
            case NSCalendarUnitMinute:
                return &self.minute;
            case NSCalendarUnitSecond:
                return &self.second;
            case NSCalendarUnitWeekday:
                return &self.weekday;
            case NSCalendarUnitWeekOfMonth:
                return &self.weekOfMonth;
            case NSCalendarUnitWeekOfYear:
                return &self.weekOfYear;
            case NSCalendarUnitYearForWeekOfYear:
                return &self.yearForWeekOfYear;
            case NSCalendarUnitNanosecond:
                return &self.nanosecond;
        }
        // Reached by a value that is no single unit, such as Year | Month, which is 4 | 8 = 12 and
        // matches no case.
        return none;
    }

public:
    std::optional<std::int64_t> era, year, month, day, hour, minute, second, nanosecond, weekday, weekOfMonth,
        weekOfYear, yearForWeekOfYear;

    // An absent field differs from one present with 0.
    bool operator==(const NSDateComponents&) const = default;

    // Gives nothing both for an absent field and for a combination of units.
    std::optional<std::int64_t> valueForComponent(NSCalendarUnit unit) const {
        const auto* field = fieldFor(*this, unit);
        return field ? *field : std::nullopt;
    }
    // Passing nullopt clears the field; a combination of units changes nothing.
    void setValue(std::optional<std::int64_t> value, NSCalendarUnit unit) {
        if (auto* field = fieldFor(*this, unit)) *field = value;
    }
};

}  // namespace foundation
