#pragma once

// Date members that compute related dates with the user's current calendar (its kind, first weekday,
// minimum days of the first week and the process's time zone), read anew at every call. Members with a
// plain result give the receiver unchanged for a date beyond the calendar's range.

#include <cstdint>
#include <optional>

namespace kq {

// The date's day at the given time; set(date, hour, minute) keeps the date's own seconds. A time the
// day skips gives the next time that exists; a time it has twice, the first.
std::optional<double> set(double date, std::int64_t hour, std::int64_t minute);
std::optional<double> set(double date, std::int64_t hour, std::int64_t minute, std::int64_t second);

double startOfDay(double date);
double dayStart(double date);
double yesterdayStart(double date);
double tomorrowStart(double date);
// The start of the date's day moved by `dayDifference` calendar days.
double getDate(double date, std::int64_t dayDifference);
namespace detail {
struct DayStarts {
    double today, yesterday, tomorrow;
};
// startOfDay(date), getDate(date, -1) and getDate(date, 1) from one reading of the calendar and one
// start of the day.
DayStarts dayStartsAround(double date);
}  // namespace detail
// The start of tomorrow, counted from now; the receiver takes no part.
std::optional<double> dateEndOfToday(double date);
double startOfYear(double date);
double yearStart(double date);
std::optional<double> previousYearStart(double date);
std::optional<double> nextYearStart(double date);
// One calendar day on, then one calendar year back, keeping the time of day.
double lastYearStart(double date);
double startOfMonth(double date);
double monthStart(double date);
// The last day of the date's month, 00:00.
double endOfMonth(double date);

// The calendar's addition of one component, without wrapping.
std::optional<double> shiftMinutes(double date, std::int64_t minutes);
std::optional<double> shiftDays(double date, std::int64_t days);
std::optional<double> offsetDays(double date, std::int64_t days);
std::optional<double> shiftMonths(double date, std::int64_t months);
std::optional<double> offsetMonths(double date, std::int64_t months);
std::optional<double> shiftYears(double date, std::int64_t years);
std::optional<double> offsetYears(double date, std::int64_t years);
std::optional<double> nextDay(double date);
std::optional<double> previousDay(double date);
std::optional<double> nextMonth(double date);
std::optional<double> previousMonth(double date);
std::optional<double> nextYear(double date);
std::optional<double> previousYear(double date);

bool isInSameDay(double date, double other);
bool isInSameWeek(double date, double other);  // year for week of year and week of year
bool isInSameMonth(double date, double other);
bool isInSameYear(double date, double other);
bool isInThisWeek(double date);
bool isInToday(double date);
bool isInTheFuture(double date);
bool isInThePast(double date);

std::int64_t weekOfYear(double date);  // 0 beyond the calendar's range
std::int64_t ordinalDay(double date);  // 1 for 1 January; -1 when the calendar gives none
// The date with its seconds and fraction of a second dropped.
double zeroSeconds(double date);
// The next whole multiple of `roundedToNextMinsMultiple` minutes after now (a minute that already is
// one moves a full step on); the receiver takes no part. A multiple of 0, or a step the arithmetic
// cannot hold, gives now.
double date(double date, std::int64_t roundedToNextMinsMultiple);
// Seconds from the receiver to that multiple.
double timeInterval(double date, std::int64_t toNextMinsMultiple);

}  // namespace kq
