/*
 * Checks calendar arithmetic, date components, week numbering and the text of single time spans
 * against fixed instants, given as seconds since 1 January 2001 UTC. The results depend on the
 * user's locale and the process's time zone, so scoped objects set these before the calendar is
 * fetched. The Berlin tests concentrate on the two nights when the clocks change, and the later
 * ones on differences between locales and on values out of range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "foundation/NSCalendar.h"
#include "foundation/NSDateComponentsFormatter.h"
#include "support/ProcessTimeZone.h"
#include "support/UserLocale.h"

using namespace foundation;

namespace {

constexpr double kHour = 3600.0;
constexpr double kDay = 86400.0;
// Tuesday, 5 March 2024, 14:07:09 UTC.
constexpr double kNow = 731340429.0;
// Saturday, 30 March 2024, 12:00 in Berlin (11:00 UTC); the clocks go forward at 02:00 the next night.
constexpr double kBeforeSpringForward = 733489200.0;
// Sunday, 27 October 2024, 00:00 UTC (02:00 in Berlin, summer time); 02:00-03:00 happens twice there.
constexpr double kFallBackNight = 751680000.0;
// 12:00 UTC on Sunday 10 March 2024, Tuesday 2 January 2024, Monday 30 December 2024, Thursday 2 January
// 2025.
constexpr double kSunday10March = 731764800.0;
constexpr double k2January2024 = 725889600.0;
constexpr double k30December2024 = 757252800.0;
constexpr double k2January2025 = 757512000.0;

class NSCalendarBerlinTest : public ::testing::Test {
protected:
    // Locale and zone are declared before calendar so that both are in force when
    // currentCalendar() runs; reordering the members would build it from the machine's own
    // settings.
    orvex::test::UserLocale locale{"de_DE"};
    orvex::test::ProcessTimeZone zone{"Europe/Berlin"};
    std::shared_ptr<NSCalendar> calendar = NSCalendar::currentCalendar();
};

}  // namespace

TEST_F(NSCalendarBerlinTest, DaysKeepTheTimeOfDayAcrossDaylightSavingWhileHoursAddElapsedTime) {
    auto sunday = calendar->dateByAddingUnit(NSCalendarUnitDay, 1, kBeforeSpringForward);
    EXPECT_EQ(sunday, kBeforeSpringForward + 23 * kHour);  // 12:00 again after a 23-hour day
    // 24 elapsed hours end at 13:00 on Sunday, one hour later on the clock than adding one day.
    EXPECT_EQ(calendar->dateByAddingUnit(NSCalendarUnitHour, 24, kBeforeSpringForward),
              kBeforeSpringForward + 24 * kHour);
    EXPECT_EQ(calendar->startOfDayForDate(*sunday), kBeforeSpringForward + 12 * kHour);  // 00:00 CET
    const double saturdayStart = kBeforeSpringForward - 12 * kHour;
    // Saturday 12:00 CET is 11:00 UTC and Monday 00:00 CEST is Sunday 22:00 UTC, which makes 35
    // hours. With the 12 hours before noon the span is 47 hours, yet it counts as two whole days.
    const double mondayStart = kBeforeSpringForward + 35 * kHour;  // 00:00 CEST
    auto span = calendar->components(NSCalendarUnitDay, saturdayStart, mondayStart);
    ASSERT_TRUE(span);
    EXPECT_EQ(span->day, 2);
    EXPECT_EQ(calendar->components(NSCalendarUnitHour, saturdayStart, mondayStart)->hour, 47);
}

TEST_F(NSCalendarBerlinTest, SameDayIsJudgedInTheCalendarsTimeZone) {
    // 23:30 and 00:30 in Berlin: one UTC day, two Berlin days.
    const double lateEvening = kBeforeSpringForward + 11.5 * kHour, afterMidnight = lateEvening + kHour;
    EXPECT_TRUE(calendar->isDate(kBeforeSpringForward, lateEvening, NSCalendarUnitDay));
    EXPECT_FALSE(calendar->isDate(lateEvening, afterMidnight, NSCalendarUnitDay));
    EXPECT_TRUE(calendar->isDate(lateEvening, afterMidnight, NSCalendarUnitMonth));
    // An era is so wide that two present-day dates share it, so false can only come from the NaN,
    // which is tried in both positions.
    EXPECT_FALSE(calendar->isDate(lateEvening, std::nan(""), NSCalendarUnitEra));
    EXPECT_FALSE(calendar->isDate(std::nan(""), lateEvening, NSCalendarUnitEra));
}

TEST_F(NSCalendarBerlinTest, SettingATimeTakesTheEndOfAGapAndTheFirstOfARepeatedHour) {
    const double sunday = kBeforeSpringForward + 23 * kHour;
    // 02:30 is skipped on this day, so the result is the first moment after the gap, 01:00 UTC,
    // and the 30 minutes are dropped.
    EXPECT_EQ(calendar->dateBySettingHour(2, 30, 0, sunday),
              kBeforeSpringForward + 14 * kHour);  // 03:00 CEST
    EXPECT_EQ(calendar->dateBySettingHour(4, 0, 0, sunday), kBeforeSpringForward + 15 * kHour);
    // 02:30 comes twice this night, at 00:30 and 01:30 UTC; the earlier one is 1800 seconds after
    // midnight UTC.
    EXPECT_EQ(calendar->dateBySettingHour(2, 30, 0, kFallBackNight), kFallBackNight + 1800);  // summer time's
    // Each field is tried just outside its range. Such times are refused and not carried over, so
    // 24:00 does not become the next day's 00:00.
    for (auto [hour, minute, second] : {std::tuple{24, 0, 0}, {-1, 0, 0}, {12, 60, 0}, {12, 0, 60}}) {
        EXPECT_EQ(calendar->dateBySettingHour(hour, minute, second, sunday), std::nullopt) << hour;
    }
}

TEST_F(NSCalendarBerlinTest, ComponentsBuildAndSplitDates) {
    NSDateComponents day;
    day.year = 2024;
    day.month = 2;
    day.day = 30;  // carries into March
    // 30 February 2024 is one day past the 29th, so this is 1 March, 00:00 CET.
    EXPECT_EQ(calendar->dateFromComponents(day), 730940400.0);
    NSDateComponents year;
    year.year = 2024;
    EXPECT_EQ(calendar->dateFromComponents(year), 725756400.0);  // 1 January 2024, 00:00 CET
    // 2^40 has only zeros in its low 32 bits, so a year cut to 32 bits would turn into year 0 and
    // give a date instead of none.
    year.year = std::int64_t{1} << 40;
    EXPECT_EQ(calendar->dateFromComponents(year), std::nullopt);

    NSDateComponents fields =
        calendar->components(NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay |
                                 NSCalendarUnitHour | NSCalendarUnitWeekday,
                             kNow);
    EXPECT_EQ(fields.year, 2024);
    EXPECT_EQ(fields.month, 3);
    EXPECT_EQ(fields.day, 5);
    EXPECT_EQ(fields.hour, 15);
    // Weekdays count from Sunday as 1, whatever day the locale's week starts on; here that is
    // Monday.
    EXPECT_EQ(fields.weekday, 3);  // Tuesday
    // A unit that was not asked for stays empty and is not set to zero.
    EXPECT_EQ(fields.minute, std::nullopt);

    auto span = calendar->components(NSCalendarUnitMonth | NSCalendarUnitDay, kNow - 34 * kDay, kNow);
    ASSERT_TRUE(span);  // 31 January: one month to 29 February, then five days
    EXPECT_EQ(span->month, 1);
    EXPECT_EQ(span->day, 5);
    EXPECT_EQ(calendar->components(NSCalendarUnitDay, kNow, kNow - 3 * kDay)->day, -3);
    // 31 days of January, 29 of February and 5 of March make 65.
    EXPECT_EQ(calendar->ordinalityOfUnit(NSCalendarUnitDay, NSCalendarUnitYear, kNow), 65);
}

TEST(NSCalendarTest, WeeksFollowTheLocalesFirstWeekdayAndMinimumDays) {
    orvex::test::ProcessTimeZone zone("UTC");
    struct Case {
        const char* locale;
        std::int64_t firstWeekday, minimumDays;
        bool sundayAndMondaySameWeek;
        std::int64_t weekOf30December;
    };
    // 10 March 2024 is a Sunday: it opens a week in en_US but closes one in de_DE, so only en_US
    // puts it together with the Monday after it. The week of 30 December has at least four days in
    // 2025, enough to be week 1 under both rules.
    const Case cases[] = {{"en_US", 1, 1, true, 1}, {"de_DE", 2, 4, false, 1}};
    for (const auto& c : cases) {
        // Set anew in each round and before currentCalendar(), which takes its week rules from the
        // locale.
        orvex::test::UserLocale locale(c.locale);
        auto calendar = NSCalendar::currentCalendar();
        EXPECT_EQ(calendar->firstWeekday(), c.firstWeekday);
        EXPECT_EQ(calendar->minimumDaysInFirstWeek(), c.minimumDays);
        EXPECT_EQ(calendar->isDate(kSunday10March, kSunday10March + kDay, NSCalendarUnitWeekOfYear),
                  c.sundayAndMondaySameWeek);
        EXPECT_EQ(calendar->component(NSCalendarUnitWeekOfYear, k30December2024), c.weekOf30December);
        EXPECT_EQ(calendar->component(NSCalendarUnitYearForWeekOfYear, k30December2024), 2025);
        // Both in a week numbered 1, of different years.
        EXPECT_FALSE(calendar->isDate(k2January2024, k30December2024, NSCalendarUnitWeekOfYear)) << c.locale;
        EXPECT_TRUE(calendar->isDate(k30December2024, k2January2025, NSCalendarUnitWeekOfYear)) << c.locale;
        EXPECT_TRUE(calendar->isDate(k2January2024, k30December2024, NSCalendarUnitYear));
        EXPECT_FALSE(calendar->isDate(k2January2024, k30December2024, NSCalendarUnitMonth));
    }
}

TEST(NSCalendarTest, AmountsAndDatesBeyondTheCalendarGiveNone) {
    orvex::test::UserLocale locale("en_US");
    orvex::test::ProcessTimeZone zone("UTC");
    auto calendar = NSCalendar::currentCalendar();
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    // The largest amounts would overflow once turned into seconds, and 3000000000 days would wrap
    // to a negative number in 32 bits. Ten million years does fit in 32 bits, so there the
    // calendar's own range has to refuse it.
    const std::pair<NSCalendarUnit, std::int64_t> tooFar[] = {
        {NSCalendarUnitMinute, kMax},   {NSCalendarUnitMinute, kMin},    {NSCalendarUnitSecond, kMax},
        {NSCalendarUnitDay, kMax},      {NSCalendarUnitDay, 3000000000}, {NSCalendarUnitMonth, kMin},
        {NSCalendarUnitYear, 10000000},
    };
    for (const auto& [unit, amount] : tooFar) {
        EXPECT_EQ(calendar->dateByAddingUnit(unit, amount, kNow), std::nullopt) << unit << " " << amount;
    }
    // Far, but within reach: minutes beyond 32 bits are not cut short.
    EXPECT_EQ(calendar->dateByAddingUnit(NSCalendarUnitMinute, 3000000000, kNow), kNow + 180000000000.0);
    for (double date : {std::nan(""), double(INFINITY), -double(INFINITY), 1e300}) {
        // For a single date the failure is a set of empty fields, while the span between two dates
        // further down gives no value at all.
        EXPECT_EQ(calendar->components(NSCalendarUnitYear, date), NSDateComponents{});
        EXPECT_EQ(calendar->startOfDayForDate(date), std::nullopt);
        EXPECT_EQ(calendar->dateByAddingUnit(NSCalendarUnitDay, 1, date), std::nullopt);
        EXPECT_EQ(calendar->components(NSCalendarUnitDay, kNow, date), std::nullopt);
        // Even an infinity compared with itself is not the same day.
        EXPECT_FALSE(calendar->isDate(date, date, NSCalendarUnitDay));
    }
}

TEST(NSDateComponentsFormatterTest, WritesOneUnitInTheUserLocale) {
    using Style = NSDateComponentsFormatterUnitsStyle;
    struct Case {
        const char* locale;
        NSCalendarUnits unit;
        Style style;
        std::optional<std::int64_t> value;
        std::optional<std::string> text;
    };
    // A missing value is written as zero. The Positional style, two units at once and no unit at
    // all give no text. The ar_EG row expects the Arabic-Indic digit five and not an ASCII one.
    const Case cases[] = {
        {"en_US", NSCalendarUnitMonth, Style::Brief, 2, "2 mths"},
        {"en_US", NSCalendarUnitWeekOfMonth, Style::Brief, 1, "1 wk"},
        {"en_US", NSCalendarUnitDay, Style::Abbreviated, 5, "5d"},
        {"en_US", NSCalendarUnitDay, Style::Full, 1, "1 day"},
        {"en_US", NSCalendarUnitDay, Style::Abbreviated, std::nullopt, "0d"},
        {"de_DE", NSCalendarUnitDay, Style::Abbreviated, 2, "2 T"},
        {"ar_EG", NSCalendarUnitDay, Style::Abbreviated, 5, "\u0665 \u064a"},
        {"en_US", NSCalendarUnitDay, Style::Positional, 5, std::nullopt},
        {"en_US", NSCalendarUnitDay | NSCalendarUnitMonth, Style::Brief, 5, std::nullopt},
        {"en_US", 0, Style::Brief, 5, std::nullopt},
    };
    for (const auto& c : cases) {
        orvex::test::UserLocale locale(c.locale);
        NSDateComponents span;
        // The same number goes into three fields, so the allowed unit alone decides which one is
        // written.
        span.month = span.weekOfMonth = span.day = c.value;
        NSDateComponentsFormatter formatter;
        formatter.setUnitsStyle(c.style);
        formatter.setAllowedUnits(c.unit);
        EXPECT_EQ(formatter.stringFromDateComponents(span), c.text) << c.locale << " " << c.unit;
    }
}
