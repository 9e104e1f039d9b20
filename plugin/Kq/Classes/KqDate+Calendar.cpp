/*
 * Computes dates related to a given one by asking the user's calendar: starts of days, months and
 * years, shifts by calendar units, and comparisons. Dates are plain doubles, and a few helpers
 * hold the shared steps: adding moves by one unit, startOfDayOrNone finds the day's start, and
 * dateOfFields cuts a date down to chosen fields. Where the calendar gives no answer, functions
 * with an optional result pass that on, while those returning a date as a plain double fall back
 * to a date they already have or to the present time.
 */
#include "Kq/Classes/KqDate+Calendar.h"
#include "Kq/Classes/KqDate.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSDate.h"

namespace kq {

using foundation::NSCalendar;
using foundation::NSCalendarUnit;
using foundation::NSDateComponents;

namespace {

std::shared_ptr<NSCalendar> calendar() {
    return NSCalendar::currentCalendar();
}

// This is a calendar step, not a fixed number of seconds: a day added across a clock change keeps
// the time of day and may span 23 or 25 hours.
std::optional<double> adding(NSCalendarUnit unit, std::int64_t amount, double date) {
    return calendar()->dateByAddingUnit(unit, amount, date);
}

std::optional<double> startOfDayOrNone(double date) {
    return calendar()->startOfDayForDate(date);
}

// The start of the day `days` calendar days from the day starting at `start`; the date itself when
// either step fails.
double dayFrom(const NSCalendar& calendar, std::optional<double> start, std::int64_t days, double date) {
    if (!start) return date;
    return calendar.dateByAddingUnit(foundation::NSCalendarUnitDay, days, *start).value_or(date);
}

// The date of components holding only the date's fields of `units`, and its era: without it a year
// before year 1, or of an earlier Japanese era, would be read as a year of the present era.
std::optional<double> dateOfFields(foundation::NSCalendarUnits units, double date) {
    auto current = calendar();
    NSDateComponents components = current->components(units | foundation::NSCalendarUnitEra, date);
    // Empty components mean that the calendar gave no fields for this date; stopping here keeps a
    // date from being built out of nothing.
    if (components == NSDateComponents{}) return std::nullopt;
    // Fields left unset fall to their lowest value: in the Gregorian calendar, 15 May 2024 cut
    // down to its year gives 1 January 2024, 00:00.
    return current->dateFromComponents(components);
}

}  // namespace

std::optional<double> Date::init(std::int64_t year, std::int64_t month, std::int64_t day) {
    NSDateComponents components;
    components.year = year;
    components.month = month;
    components.day = day;
    return calendar()->dateFromComponents(components);
}

std::optional<double> set(double date, std::int64_t hour, std::int64_t minute) {
    auto second = calendar()->component(foundation::NSCalendarUnitSecond, date);
    if (!second) return std::nullopt;
    return set(date, hour, minute, *second);
}

std::optional<double> set(double date, std::int64_t hour, std::int64_t minute, std::int64_t second) {
    return calendar()->dateBySettingHour(hour, minute, second, date);
}

double startOfDay(double date) {
    return startOfDayOrNone(date).value_or(date);
}
double dayStart(double date) {
    return startOfDay(date);
}
double yesterdayStart(double date) {
    return getDate(date, -1);
}
double tomorrowStart(double date) {
    return getDate(date, 1);
}

double getDate(double date, std::int64_t dayDifference) {
    auto current = calendar();
    // The day's start is found first and then moved: 15 May 14:30 with -1 goes to 15 May 00:00 and
    // on to 14 May 00:00.
    return dayFrom(*current, current->startOfDayForDate(date), dayDifference, date);
}

detail::DayStarts detail::dayStartsAround(double date) {
    auto current = calendar();
    const auto start = current->startOfDayForDate(date);
    // Each value falls back to the date on its own, so a failed step to tomorrow leaves today and
    // yesterday intact.
    return {start.value_or(date), dayFrom(*current, start, -1, date), dayFrom(*current, start, 1, date)};
}

std::optional<double> dateEndOfToday(double) {
    auto today = startOfDayOrNone(foundation::NSDate::date());
    if (!today) return std::nullopt;
    // Adding a calendar day instead of 86,400 seconds reaches the next day's start even when today
    // is shorter or longer than 24 hours.
    return adding(foundation::NSCalendarUnitDay, 1, *today);
}

double startOfYear(double date) {
    return dateOfFields(foundation::NSCalendarUnitYear, date).value_or(date);
}
double yearStart(double date) {
    return startOfYear(date);
}

std::optional<double> previousYearStart(double date) {
    // The year is moved first and cut down afterwards. 29 February 2024 lands on 28 February 2023,
    // but cutting that down still gives 1 January 2023.
    auto moved = adding(foundation::NSCalendarUnitYear, -1, date);
    if (!moved) return std::nullopt;
    return startOfYear(*moved);
}

std::optional<double> nextYearStart(double date) {
    auto moved = adding(foundation::NSCalendarUnitYear, 1, date);
    if (!moved) return std::nullopt;
    return startOfYear(*moved);
}

double lastYearStart(double date) {
    // The order matters around a leap day: 28 February 2024 goes to 29 February and then to 28
    // February 2023, while taking the year off first would end on 1 March 2023.
    auto tomorrow = adding(foundation::NSCalendarUnitDay, 1, date);
    if (!tomorrow) return date;
    return adding(foundation::NSCalendarUnitYear, -1, *tomorrow).value_or(date);
}

double startOfMonth(double date) {
    auto start = startOfDayOrNone(date);
    if (!start) return date;
    return dateOfFields(foundation::NSCalendarUnitYear | foundation::NSCalendarUnitMonth, *start)
        .value_or(date);
}
double monthStart(double date) {
    return startOfMonth(date);
}

double endOfMonth(double date) {
    NSDateComponents step;
    step.month = 1;
    step.day = -1;
    // The month is added before the day is taken off: 1 February 2024 goes to 1 March and back to
    // 29 February. Starting from the first of the month keeps the month step from being clipped in
    // a shorter month.
    return calendar()->dateByAddingComponents(step, startOfMonth(date)).value_or(date);
}

std::optional<double> shiftMinutes(double date, std::int64_t minutes) {
    return adding(foundation::NSCalendarUnitMinute, minutes, date);
}
std::optional<double> shiftDays(double date, std::int64_t days) {
    return adding(foundation::NSCalendarUnitDay, days, date);
}
std::optional<double> offsetDays(double date, std::int64_t days) {
    return shiftDays(date, days);
}
// A day that the target month lacks becomes its last day, so 31 January plus one month is 28 or 29
// February, and moving back one month does not return to the 31st.
std::optional<double> shiftMonths(double date, std::int64_t months) {
    return adding(foundation::NSCalendarUnitMonth, months, date);
}
std::optional<double> offsetMonths(double date, std::int64_t months) {
    return shiftMonths(date, months);
}
std::optional<double> shiftYears(double date, std::int64_t years) {
    return adding(foundation::NSCalendarUnitYear, years, date);
}
std::optional<double> offsetYears(double date, std::int64_t years) {
    return shiftYears(date, years);
}
std::optional<double> nextDay(double date) {
    return shiftDays(date, 1);
}
std::optional<double> previousDay(double date) {
    return shiftDays(date, -1);
}
std::optional<double> nextMonth(double date) {
    return shiftMonths(date, 1);
}
std::optional<double> previousMonth(double date) {
    return shiftMonths(date, -1);
}
std::optional<double> nextYear(double date) {
    return shiftYears(date, 1);
}
std::optional<double> previousYear(double date) {
    return shiftYears(date, -1);
}

bool isInSameDay(double date, double other) {
    return calendar()->isDate(date, other, foundation::NSCalendarUnitDay);
}
// Days on both sides of New Year can share a week, even though isInSameYear is false for them.
bool isInSameWeek(double date, double other) {
    return calendar()->isDate(date, other, foundation::NSCalendarUnitWeekOfYear);
}
// Larger units count too: March 2023 and March 2024 are not the same month.
bool isInSameMonth(double date, double other) {
    return calendar()->isDate(date, other, foundation::NSCalendarUnitMonth);
}
bool isInSameYear(double date, double other) {
    return calendar()->isDate(date, other, foundation::NSCalendarUnitYear);
}
bool isInThisWeek(double date) {
    return isInSameWeek(date, foundation::NSDate::date());
}
bool isInToday(double date) {
    return calendar()->isDateInToday(date);
}
// The comparison is strict here and in isInThePast, so a date equal to the clock reading is in
// neither.
bool isInTheFuture(double date) {
    return foundation::NSDate::date() < date;
}
bool isInThePast(double date) {
    return date < foundation::NSDate::date();
}

std::int64_t weekOfYear(double date) {
    return calendar()->component(foundation::NSCalendarUnitWeekOfYear, date).value_or(0);
}

std::int64_t ordinalDay(double date) {
    // The day is counted within the year, so 1 February gives 32.
    return calendar()
        ->ordinalityOfUnit(foundation::NSCalendarUnitDay, foundation::NSCalendarUnitYear, date)
        .value_or(-1);
}

// The start of the minute that holds the date, in the date's own offset: its fields, read back, would
// name the other pass of an hour that happens twice.
double zeroSeconds(double date) {
    // The variable starts as the date itself, which is what comes back if the calendar sets no
    // start.
    double start = date;
    calendar()->rangeOfUnit(foundation::NSCalendarUnitMinute, &start, nullptr, date);
    return start;
}

double date(double, std::int64_t roundedToNextMinsMultiple) {
    const std::int64_t n = roundedToNextMinsMultiple;
    // Counting from the start of the current minute puts the result on a whole minute. At 10:07:40
    // with 5, the remainder is 2 and the step 3, giving 10:10:00; at 10:10:20 the remainder is 0
    // and the full step gives 10:15:00. Multiples are counted from the start of the current hour,
    // so 45 at 10:50 gives 11:30.
    const double base = zeroSeconds(foundation::NSDate::date());
    auto minute = calendar()->component(foundation::NSCalendarUnitMinute, base);
    std::int64_t step = 0;
    // No multiple of 0 exists, and n - r may not fit: both give now.
    if (n != 0 && minute && !__builtin_sub_overflow(n, *minute % n, &step)) {
        if (auto next = adding(foundation::NSCalendarUnitMinute, step, base)) return *next;
    }
    // The clock is read again, so this fallback keeps its seconds, unlike base.
    return foundation::NSDate::date();
}

double Date::timeInterval(std::int64_t untilNextMinsMultiple) {
    const double now = foundation::NSDate::date();
    // kq::date takes its own clock reading, slightly later than now; with a multiple of 0 the
    // result is just the time between the two.
    return kq::date(now, untilNextMinsMultiple) - now;
}

double timeInterval(double date, std::int64_t toNextMinsMultiple) {
    // The target is counted from the clock but the distance from the date, so a date later than
    // the target gives a negative result.
    return kq::date(date, toNextMinsMultiple) - date;
}

}  // namespace kq
