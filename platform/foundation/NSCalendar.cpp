/*
 * Calendar arithmetic on ICU: dates split into fields, fields joined into dates, spans measured,
 * amounts added and two dates compared. Callers pass seconds since the platform's reference date;
 * each query builds its own ICU calendar through calendarAt, works on that and converts the result
 * back, so no ICU state outlives a call. One table pairs platform units with ICU fields, and its
 * order, largest first, drives both splitting and adding. Range tests stand on both sides of ICU:
 * calendarAt checks the date going in, timeOf the date coming out. Failures end as an absent value
 * or false.
 */
#include "foundation/NSCalendar.h"

#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

#include "foundation/ICUDates.h"
#include "foundation/NSDate.h"

namespace foundation {

using namespace icudates;

namespace {

// One platform unit and the ICU field that carries it. The values are not always interchangeable:
// months and nanoseconds go through fromICUField and toICUField.
struct UnitField {
    NSCalendarUnit unit;
    UCalendarDateFields field;
};

// Largest first: the order in which spans are split and components added.
constexpr UnitField kUnitFields[] = {
    {NSCalendarUnitEra, UCAL_ERA},
    {NSCalendarUnitYear, UCAL_YEAR},
    {NSCalendarUnitYearForWeekOfYear, UCAL_YEAR_WOY},
    {NSCalendarUnitMonth, UCAL_MONTH},
    {NSCalendarUnitWeekOfYear, UCAL_WEEK_OF_YEAR},
    {NSCalendarUnitWeekOfMonth, UCAL_WEEK_OF_MONTH},
    {NSCalendarUnitDay, UCAL_DATE},
    {NSCalendarUnitWeekday, UCAL_DAY_OF_WEEK},
    {NSCalendarUnitHour, UCAL_HOUR_OF_DAY},
    {NSCalendarUnitMinute, UCAL_MINUTE},
    {NSCalendarUnitSecond, UCAL_SECOND},
    {NSCalendarUnitNanosecond, UCAL_MILLISECOND},
};

// Longest milliseconds of the units that add calendar fields: enough to refuse, before ICU sees it, an
// amount that would leave the calendar's range (ICU wraps such years around instead of failing).
double longestMilliseconds(NSCalendarUnit unit) {
    // Reached only for units without an elapsed length, as dateByAddingComponents asks
    // elapsedMilliseconds first; of those, the default serves days.
    switch (unit) {
        case NSCalendarUnitEra:
        case NSCalendarUnitYear:
            return 366 * 86400000.0;
        case NSCalendarUnitMonth:
            return 31 * 86400000.0;
        case NSCalendarUnitWeekOfMonth:
        case NSCalendarUnitWeekOfYear:
            return 7 * 86400000.0;
        default:
            return 86400000.0;
    }
}

// Milliseconds of the units that add elapsed time rather than calendar fields.
std::optional<double> elapsedMilliseconds(NSCalendarUnit unit) {
    // Having a value here is what sends a unit down the elapsed-time path of
    // dateByAddingComponents. A nanosecond is a fraction, 1e-6 ms, so 500000 ns moves the time by
    // 0.5 ms instead of being rounded away.
    switch (unit) {
        case NSCalendarUnitHour:
            return 3600000.0;
        case NSCalendarUnitMinute:
            return 60000.0;
        case NSCalendarUnitSecond:
            return 1000.0;
        case NSCalendarUnitNanosecond:
            return 1e-6;
        default:
            return std::nullopt;
    }
}

// ICU takes field values and amounts as 32-bit integers; testing first keeps a larger number from
// being cut down to an unrelated one.
bool fitsInt32(std::int64_t value) {
    return value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max();
}

// The platform counts months from 1, ICU from 0; nanoseconds are ICU's milliseconds.
std::int64_t fromICUField(NSCalendarUnit unit, std::int32_t value) {
    // Widened to 64 bits before the arithmetic, so neither the added 1 nor the factor can
    // overflow. ICU month 0 gives 1, and 789 ms gives 789000000 ns.
    if (unit == NSCalendarUnitMonth) return std::int64_t{value} + 1;
    if (unit == NSCalendarUnitNanosecond) return std::int64_t{value} * 1000000;
    return value;
}

// The inverse of fromICUField, except that nanoseconds below a whole millisecond are dropped:
// 1500000 becomes 1. None when the result does not fit ICU's 32-bit field.
std::optional<std::int32_t> toICUField(NSCalendarUnit unit, std::int64_t value) {
    if (unit == NSCalendarUnitNanosecond) value /= 1000000;
    if (unit == NSCalendarUnitMonth) {
        // Subtracting 1 from the smallest 64-bit integer would be undefined behaviour, so that
        // value is turned away before the shift.
        if (value == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
        value -= 1;
    }
    if (!fitsInt32(value)) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// Fields stored with set are resolved into a time only when getTime runs, so this is where bad
// combinations surface. The range is tested again because fields that are acceptable one by one
// can still resolve to a date outside it.
std::optional<double> timeOf(icu::Calendar& calendar) {
    UErrorCode status = U_ZERO_ERROR;
    UDate time = calendar.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    double date = dateFromICU(time);
    if (!isWithinCalendarRange(date)) return std::nullopt;
    return date;
}

// The fields that two dates share when they are equal down to a unit.
std::vector<UCalendarDateFields> fieldsDownTo(NSCalendarUnit unit) {
    // The larger fields are listed too, since a small one repeats: day 5 occurs in every month.
    // The era separates equal year numbers of different eras, and the leap-month flag separates a
    // leap month from the ordinary month with the same number. Weeks of the year go with the year
    // for week of year: where weeks start on Monday, 30 December 2024 and 2 January 2025 are both
    // in week 1 of 2025.
    switch (unit) {
        case NSCalendarUnitEra:
            return {UCAL_ERA};
        case NSCalendarUnitYear:
            return {UCAL_ERA, UCAL_YEAR};
        case NSCalendarUnitYearForWeekOfYear:
            return {UCAL_ERA, UCAL_YEAR_WOY};
        case NSCalendarUnitWeekOfYear:
            return {UCAL_ERA, UCAL_YEAR_WOY, UCAL_WEEK_OF_YEAR};
        case NSCalendarUnitMonth:
            return {UCAL_ERA, UCAL_YEAR, UCAL_MONTH, UCAL_IS_LEAP_MONTH};
        case NSCalendarUnitWeekOfMonth:
            return {UCAL_ERA, UCAL_YEAR, UCAL_MONTH, UCAL_IS_LEAP_MONTH, UCAL_WEEK_OF_MONTH};
        case NSCalendarUnitDay:
        case NSCalendarUnitWeekday:
            return {UCAL_ERA, UCAL_YEAR, UCAL_MONTH, UCAL_IS_LEAP_MONTH, UCAL_DATE};
        case NSCalendarUnitHour:
            return {UCAL_ERA, UCAL_YEAR, UCAL_MONTH, UCAL_IS_LEAP_MONTH, UCAL_DATE, UCAL_HOUR_OF_DAY};
        case NSCalendarUnitMinute:
            return {UCAL_ERA,  UCAL_YEAR,        UCAL_MONTH, UCAL_IS_LEAP_MONTH,
                    UCAL_DATE, UCAL_HOUR_OF_DAY, UCAL_MINUTE};
        case NSCalendarUnitSecond:
            return {UCAL_ERA,  UCAL_YEAR,        UCAL_MONTH,  UCAL_IS_LEAP_MONTH,
                    UCAL_DATE, UCAL_HOUR_OF_DAY, UCAL_MINUTE, UCAL_SECOND};
        case NSCalendarUnitNanosecond:
            return {UCAL_ERA,         UCAL_YEAR,   UCAL_MONTH,  UCAL_IS_LEAP_MONTH, UCAL_DATE,
                    UCAL_HOUR_OF_DAY, UCAL_MINUTE, UCAL_SECOND, UCAL_MILLISECOND};
    }
    return {};
}

// A new ICU calendar of the calendar's locale and zone at the date; nullptr out of range.
std::unique_ptr<icu::Calendar> calendarAt(const NSCalendar& calendar, double date) {
    // Tested before ICU gets the date, so callers need only check for nullptr to cover range,
    // creation and setTime failures alike.
    if (!isWithinCalendarRange(date)) return nullptr;
    auto icuCalendar = makeCalendar(icu::Locale(calendar.localeIdentifier().c_str()), calendar.timeZone());
    if (!icuCalendar) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    icuCalendar->setTime(icuDate(date), status);
    if (U_FAILURE(status)) return nullptr;
    return icuCalendar;
}

}  // namespace

std::shared_ptr<NSCalendar> NSCalendar::currentCalendar() {
    // Locale and zone are captured here; a later change of either default does not reach a
    // calendar already handed out.
    return std::make_shared<NSCalendar>(icu::Locale::getDefault().getName(), NSTimeZone::defaultTimeZone());
}

std::int64_t NSCalendar::firstWeekday() const {
    auto calendar = calendarAt(*this, 0.0);
    UErrorCode status = U_ZERO_ERROR;
    // ICU numbers weekdays from Sunday as 1, the same as the platform, so the cast needs no shift.
    // Without a calendar the answer is Sunday.
    UCalendarDaysOfWeek day = calendar ? calendar->getFirstDayOfWeek(status) : UCAL_SUNDAY;
    return U_FAILURE(status) ? 1 : static_cast<std::int64_t>(day);
}

std::int64_t NSCalendar::minimumDaysInFirstWeek() const {
    auto calendar = calendarAt(*this, 0.0);
    return calendar ? calendar->getMinimalDaysInFirstWeek() : 1;
}

// All fields are read from one calendar at one moment, so they agree with each other. A field ICU
// cannot give stays absent rather than becoming 0.
NSDateComponents NSCalendar::components(NSCalendarUnits units, double date) const {
    NSDateComponents components;
    auto calendar = calendarAt(*this, date);
    if (!calendar) return components;
    for (const auto& [unit, field] : kUnitFields) {
        if (!(units & unit)) continue;
        UErrorCode status = U_ZERO_ERROR;
        std::int32_t value = calendar->get(field, status);
        if (U_SUCCESS(status)) components.setValue(fromICUField(unit, value), unit);
    }
    return components;
}

std::optional<std::int64_t> NSCalendar::component(NSCalendarUnit unit, double date) const {
    // Asks for a single unit, so a date out of range or a failed field comes out as none.
    return components(unit, date).valueForComponent(unit);
}

std::optional<NSDateComponents> NSCalendar::components(NSCalendarUnits units, double fromDate,
                                                       double toDate) const {
    auto calendar = calendarAt(*this, fromDate);
    // calendarAt has tested only fromDate; toDate needs its own test before it is converted.
    if (!calendar || !isWithinCalendarRange(toDate)) return std::nullopt;
    const UDate target = icuDate(toDate);
    NSDateComponents span;
    for (const auto& [unit, field] : kUnitFields) {
        if (!(units & unit)) continue;
        // Weekdays and years for weeks of year have no length of their own to count in.
        if (unit == NSCalendarUnitWeekday || unit == NSCalendarUnitYearForWeekOfYear) return std::nullopt;
        UErrorCode status = U_ZERO_ERROR;
        // fieldDifference also moves the calendar forward by the amount it returns, so the next,
        // smaller unit measures only what is left. From 1 January to 15 March in months and days:
        // 2 months, which moves the calendar to 1 March, then 14 days.
        std::int32_t difference = calendar->fieldDifference(target, field, status);
        if (U_FAILURE(status)) return std::nullopt;
        span.setValue(unit == NSCalendarUnitNanosecond ? std::int64_t{difference} * 1000000 : difference,
                      unit);
    }
    return span;
}

std::optional<double> NSCalendar::dateFromComponents(const NSDateComponents& components) const {
    auto calendar = calendarAt(*this, 0.0);
    if (!calendar) return std::nullopt;
    // The calendar was made at an arbitrary date just to get its locale and zone; without
    // clearing, that date's fields would fill in for the missing components.
    calendar->clear();
    for (const auto& [unit, field] : kUnitFields) {
        auto value = components.valueForComponent(unit);
        if (!value) continue;
        auto icuValue = toICUField(unit, *value);
        if (!icuValue) return std::nullopt;
        // Values are only recorded here and resolved together in timeOf, so out-of-range ones
        // carry: in a Gregorian calendar, year 2023 with month 14 is stored as ICU month 13 and
        // becomes February 2024.
        calendar->set(field, *icuValue);
    }
    return timeOf(*calendar);
}

std::optional<double> NSCalendar::dateByAddingComponents(const NSDateComponents& components,
                                                         double date) const {
    auto calendar = calendarAt(*this, date);
    if (!calendar) return std::nullopt;
    for (const auto& [unit, field] : kUnitFields) {
        auto amount = components.valueForComponent(unit);
        // A zero is skipped before any other test, so a zero weekday, for example, does not make
        // the whole addition fail.
        if (!amount || *amount == 0) continue;
        UErrorCode status = U_ZERO_ERROR;
        if (auto milliseconds = elapsedMilliseconds(unit)) {
            // In floating point: an amount too large for the calendar is caught by the range test, not
            // by overflowing integer arithmetic.
            double moved = calendar->getTime(status) + static_cast<double>(*amount) * *milliseconds;
            if (U_FAILURE(status) || !isWithinCalendarRange(dateFromICU(moved))) return std::nullopt;
            // The moved time becomes the starting point of the smaller units that follow.
            calendar->setTime(moved, status);
        } else {
            // Weekdays and years for weeks of year are refused as amounts, as they are in the span
            // between two dates.
            if (unit == NSCalendarUnitWeekday || unit == NSCalendarUnitYearForWeekOfYear ||
                !fitsInt32(*amount)) {
                return std::nullopt;
            }
            double before = calendar->getTime(status);
            // An outer estimate, not the result: 3 months are tested as 93 days. It is worked out
            // in floating point, so the product cannot overflow.
            double farthest = before + static_cast<double>(*amount) * longestMilliseconds(unit);
            if (U_FAILURE(status) || !isWithinCalendarRange(dateFromICU(farthest))) return std::nullopt;
            calendar->add(field, static_cast<std::int32_t>(*amount), status);
            double after = calendar->getTime(status);
            // A second guard against wrapping: a positive amount must not land earlier, nor a
            // negative one later. Equal times pass.
            if (*amount > 0 ? after < before : after > before) return std::nullopt;
        }
        if (U_FAILURE(status) || !timeOf(*calendar)) return std::nullopt;
    }
    return timeOf(*calendar);
}

std::optional<double> NSCalendar::dateByAddingUnit(NSCalendarUnit unit, std::int64_t value,
                                                   double date) const {
    // A one-field addition, with the same refusals and range tests as dateByAddingComponents.
    NSDateComponents components;
    components.setValue(value, unit);
    return dateByAddingComponents(components, date);
}

bool NSCalendar::rangeOfUnit(NSCalendarUnit unit, double* startDate, double* interval, double date) const {
    if (unit != NSCalendarUnitSecond && unit != NSCalendarUnitMinute) return false;
    auto calendar = calendarAt(*this, date);
    if (!calendar) return false;
    UErrorCode status = U_ZERO_ERROR;
    // ICU's fields are those of the whole millisecond: the unit began that many of them earlier, in the
    // offset the date has, with no fields resolved again.
    double start = std::floor(calendar->getTime(status)) - calendar->get(UCAL_MILLISECOND, status);
    double length = 1;
    if (unit == NSCalendarUnitMinute) {
        // At 12:34:56.789 the start has already lost 789 ms; taking off 56 seconds more leaves
        // 12:34:00.
        start -= calendar->get(UCAL_SECOND, status) * 1000.0;
        length = 60;
    }
    // Checked once for all the reads above and before either pointer is written, so a false answer
    // leaves the caller's variables untouched.
    if (U_FAILURE(status)) return false;
    if (startDate) *startDate = dateFromICU(start);
    if (interval) *interval = length;
    return true;
}

std::optional<double> NSCalendar::startOfDayForDate(double date) const {
    // Midnight goes through the gap rule of dateBySettingHour: where a daylight-saving change
    // skips 00:00 to 01:00, the day starts at 01:00.
    return dateBySettingHour(0, 0, 0, date);
}

std::optional<double> NSCalendar::dateBySettingHour(std::int64_t hour, std::int64_t minute,
                                                    std::int64_t second, double date) const {
    // ICU would otherwise carry such values over, turning hour 24 into the next day.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return std::nullopt;
    auto calendar = calendarAt(*this, date);
    if (!calendar) return std::nullopt;
    // Both options act when the fields are resolved, so they have to be in place before timeOf.
    // With 02:00 to 03:00 skipped, 02:30 gives 03:00.
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    calendar->set(UCAL_HOUR_OF_DAY, static_cast<std::int32_t>(hour));
    calendar->set(UCAL_MINUTE, static_cast<std::int32_t>(minute));
    calendar->set(UCAL_SECOND, static_cast<std::int32_t>(second));
    // Otherwise the milliseconds of the original date would remain in the result.
    calendar->set(UCAL_MILLISECOND, 0);
    return timeOf(*calendar);
}

bool NSCalendar::isDate(double date1, double date2, NSCalendarUnit granularity) const {
    auto calendar = calendarAt(*this, date1);
    if (!calendar || !isWithinCalendarRange(date2)) return false;
    // One calendar: the fields at the first date, then the same fields once it is moved to the second.
    const std::vector<UCalendarDateFields> fields = fieldsDownTo(granularity);
    std::vector<std::int32_t> first;
    first.reserve(fields.size());
    UErrorCode status = U_ZERO_ERROR;
    for (UCalendarDateFields field : fields) first.push_back(calendar->get(field, status));
    // Moving the calendar makes it recompute its fields, which is why the first date's values were
    // copied out beforehand.
    calendar->setTime(icuDate(date2), status);
    if (U_FAILURE(status)) return false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (calendar->get(fields[i], status) != first[i] || U_FAILURE(status)) return false;
    }
    return true;
}

bool NSCalendar::isDateInToday(double date) const {
    // The day is judged in this calendar's zone, which need not be the process's current one.
    return isDate(date, NSDate::date(), NSCalendarUnitDay);
}

std::optional<std::int64_t> NSCalendar::ordinalityOfUnit(NSCalendarUnit smaller, NSCalendarUnit larger,
                                                         double date) const {
    if (smaller != NSCalendarUnitDay) return std::nullopt;
    UCalendarDateFields field;
    switch (larger) {
        case NSCalendarUnitYear:
            field = UCAL_DAY_OF_YEAR;
            break;
        case NSCalendarUnitMonth:
            field = UCAL_DATE;
            break;
        case NSCalendarUnitWeekOfYear:
        case NSCalendarUnitWeekOfMonth:
            // Counts from the locale's first weekday, starting at 1: with weeks that begin on
            // Monday, a Wednesday gives 3. Day of year and day of month start at 1 as well, so no
            // value needs shifting.
            field = UCAL_DOW_LOCAL;
            break;
        default:
            return std::nullopt;
    }
    auto calendar = calendarAt(*this, date);
    if (!calendar) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t value = calendar->get(field, status);
    if (U_FAILURE(status)) return std::nullopt;
    return value;
}

}  // namespace foundation
