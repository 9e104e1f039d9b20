/*
 * Turns a date into text that says how far it lies from now. Two measures work side by side: the
 * elapsed seconds from ageOf, cut into units of fixed length, and the day boundaries from
 * dayMarks, which separate today, yesterday and older dates. The day descriptions join both by
 * putting an age before a calendar phrase. datePhraseRelativeToToday stands apart: it asks the
 * calendar for components and the system formatters for the wording.
 */
#include <cmath>

#include "Kq/Classes/KqDate+Relative.h"
#include "Kq/Classes/KqDate.h"
#include "Kq/Classes/KqShorthands+Localisation.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSDate.h"
#include "foundation/NSDateComponentsFormatter.h"
#include "foundation/NSDateFormatter.h"
#include "foundation/SystemLog.h"

namespace kq {

namespace {

// Fixed lengths in seconds: a month counts as 30 days and a year as 365, so ages ignore leap days
// and clock changes.
constexpr double kMinute = 60.0;
constexpr double kHour = 3600.0;
constexpr double kDay = 86400.0;
constexpr double kMonth = 2592000.0;
constexpr double kYear = 31536000.0;

double ageOf(double date) {
    return foundation::NSDate::date() - date;
}

// A whole count as a 64-bit integer; none for a value that is not finite or does not fit, which would
// make the conversion undefined.
std::optional<std::int64_t> count(double whole) {
    // The negated comparison also catches NaN, for which a plain >= test would be false. The bound
    // lies just below 2^63, about 9.22e18.
    if (!(std::fabs(whole) < 9.2e18)) return std::nullopt;
    return static_cast<std::int64_t>(whole);
}

// An empty result means there was no usable count; hoursDaysAgo relies on this to return none.
std::string counted(double whole, const char* unit) {
    auto value = count(whole);
    return value ? std::to_string(*value) + unit : std::string();
}

// The day boundaries of now, in the user's calendar.
struct DayMarks {
    double today, yesterday, tomorrow, lastYear;
};

DayMarks dayMarks() {
    const auto days = detail::dayStartsAround(foundation::NSDate::date());
    // If the year shift gives nothing, tomorrow stands in for lastYear, so each date that gets
    // past the yesterday test takes the format with the year.
    return {days.today, days.yesterday, days.tomorrow, shiftYears(days.tomorrow, -1).value_or(days.tomorrow)};
}

std::string agePrefix(double date, std::int64_t daysLimit) {
    auto age = hoursDaysAgo(date, daysLimit);
    return age ? *age + ", " : std::string();
}

std::string timeOfDay(double date) {
    return formattedUS(date, kFormatTime);
}

// Words the span in one unit only, so the caller picks the unit and the formatter supplies number
// and grammar.
std::optional<std::string> countPhrase(const foundation::NSDateComponents& span,
                                       foundation::NSCalendarUnit unit,
                                       foundation::NSDateComponentsFormatterUnitsStyle style) {
    foundation::NSDateComponentsFormatter formatter;
    formatter.setUnitsStyle(style);
    formatter.setAllowedUnits(unit);
    return formatter.stringFromDateComponents(span);
}

}  // namespace

// Tests go from the largest unit down, and the first that fits wins. NaN fails each of them and
// ends as an empty count of minutes.
std::string timeAgo(double date) {
    const double t = ageOf(date);
    if (t / kYear >= 1) return counted(std::round(t / kYear), "y");
    // From 28 days on the age is in months, which avoids "4w": 28 / 30 is 0.93 and rounds to
    // "1mo".
    if (t / kMonth >= 1 || t / kDay >= 28) return counted(std::round(t / kMonth), "mo");
    // Weeks are cut, not rounded: 13 days give 1.86 and so "1w".
    if (std::trunc(t / kDay / 7) >= 1) return counted(std::trunc(t / kDay / 7), "w");
    // Rounding can reach the next unit's size: 6.6 days read "7d", as the week test needs seven
    // full days.
    if (t / kDay >= 1) return counted(std::round(t / kDay), "d");
    if (t / kHour >= 1) return counted(std::round(t / kHour), "h");
    return counted(std::round(t / kMinute), "m");
}

std::optional<std::string> hoursDaysAgo(double date, std::int64_t daysLimit) {
    const double t = ageOf(date);
    const double days = t / kDay;
    // The limit applies to the fraction, not to the whole days shown: with a limit of 1, an age of
    // 25 hours is 1.04 days and gives none.
    if (std::isnan(days) || days > static_cast<double>(daysLimit)) return std::nullopt;
    std::string text;
    if (days >= 1) {
        text = counted(std::trunc(days), "d");
    } else if (t / kHour >= 1) {
        text = counted(std::trunc(t / kHour), "h");
    } else {
        const double minutes = std::trunc(t / kMinute);
        // A date in the future has negative minutes and ends here too.
        if (minutes < 2) return "Just Now";
        text = counted(minutes, "m");
    }
    if (text.empty()) return std::nullopt;
    return text + " ago";
}

std::string descriptionForDayAndTime(double date) {
    const DayMarks marks = dayMarks();
    // After a clock change a day can last 25 hours; an early time may then be over a day old and
    // loses its prefix, while the "Today at" part stays.
    if (date > marks.today) return agePrefix(date, 1) + "Today at " + timeOfDay(date);
    if (date > marks.yesterday) return "Yesterday at " + timeOfDay(date);
    if (date < marks.lastYear) return formattedUS(date, kFormatDayNameMonthYearDayTimeSpaced);
    return agePrefix(date, 7) + formattedUS(date, kFormatDayNameMonthDayTimeSpaced);
}

std::string descriptionForRelativeDayAndTime(double date) {
    return descriptionForDayAndTime(date);
}

std::string descriptionForRelativeDay(double date) {
    const DayMarks marks = dayMarks();
    if (date > marks.today) return "Today, " + timeOfDay(date);
    if (date > marks.yesterday) return "Yesterday";
    if (date < marks.lastYear) return formattedUS(date, kFormatMonthDayYear);
    // Only the presence of the age matters here: up to seven days back the weekday name is used,
    // beyond that month and day.
    return formattedUS(date, hoursDaysAgo(date, 7) ? kDateFormatDay : kDateFormatMonthDay);
}

std::string descriptionForTimeAgoAndRelativeDay(double date) {
    return timeAgo(date) + ", " + descriptionForRelativeDay(date);
}

std::string datePhraseRelativeToToday(double, double from) {
    using namespace foundation;
    auto tomorrow = dateEndOfToday(from);
    if (!tomorrow) return {};
    // The span ends after today, not now, so the day count follows calendar days: from yesterday
    // 10:00 it is 1 day and 14 hours, which gives day 1.
    auto span = NSCalendar::currentCalendar()->components(
        NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitWeekOfMonth | NSCalendarUnitDay, from,
        *tomorrow);
    // The components are dereferenced below, so each one must be present.
    if (!span || !span->year || !span->month || !span->weekOfMonth || !span->day) return {};

    // The phrase is a resource: its "%@" is replaced, never handed to a printf-style formatter.
    const std::string format = localized("%@ ago");
    NSDateFormatter relative;
    relative.setDateStyle(NSDateFormatterStyle::MediumStyle);
    relative.setTimeStyle(NSDateFormatterStyle::NoStyle);
    relative.setDoesRelativeDateFormatting(true);

    std::optional<std::string> phrase;
    // The largest non-zero component decides. For a year or more, and for a day count of at most
    // 1, the relative formatter's text is the whole phrase and "%@ ago" is not applied.
    if (*span->year >= 1) return relative.stringFromDate(from);
    if (*span->month >= 1) {
        phrase = countPhrase(*span, NSCalendarUnitMonth, NSDateComponentsFormatterUnitsStyle::Brief);
    } else if (*span->weekOfMonth >= 1) {
        phrase = countPhrase(*span, NSCalendarUnitWeekOfMonth, NSDateComponentsFormatterUnitsStyle::Brief);
    } else if (*span->day <= 1) {
        return relative.stringFromDate(from);
    } else {
        phrase = countPhrase(*span, NSCalendarUnitDay, NSDateComponentsFormatterUnitsStyle::Abbreviated);
    }
    if (!phrase) return {};
    return formatObjects(format, {*phrase});
}

}  // namespace kq
