#pragma once

// Date members that describe a date by its distance from now (the age: now minus the date, in seconds):
// compact ages, English age texts and day descriptions, and one localised phrase. Every call reads the
// clock; day boundaries come from the user's calendar and time zone.

#include <cstdint>
#include <optional>
#include <string>

namespace kq {

// The compact age with fixed units: "0m", "6h", "3w", "2mo", "1y"; empty for an age that is not a finite
// number of seconds within reach of a 64-bit count.
std::string timeAgo(double date);
// "2m ago", "23h ago", "3d ago" or "Just Now"; none when the age in days exceeds the limit (or is no
// number).
std::optional<std::string> hoursDaysAgo(double date, std::int64_t daysLimit);
// "5h ago, Today at 09:07", "Yesterday at 20:00", "3d ago, Sat, Mar 2,  14:07", "Wed, Mar 1, 2023  10:00".
std::string descriptionForDayAndTime(double date);
std::string descriptionForRelativeDayAndTime(double date);
// "Today, 09:07", "Yesterday", "Saturday", "Feb 20", "Mar 1, 2023".
std::string descriptionForRelativeDay(double date);
// timeAgo, ", ", descriptionForRelativeDay.
std::string descriptionForTimeAgoAndRelativeDay(double date);
// The user's words for the distance from `from` to the start of tomorrow: the relative medium date for
// today, yesterday and a year or more back, else a count of months, weeks or days in the bundle's
// "%@ ago" phrase; empty when the calendar or the count formatter gives nothing. The receiver takes no
// part.
std::string datePhraseRelativeToToday(double date, double from);

}  // namespace kq
