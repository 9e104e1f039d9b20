/*
 * Checks calendar arithmetic on dates held as doubles, each a count of seconds from one fixed
 * reference instant. The fixture pins now, the time zone and the locale; a test that needs others
 * declares a ProcessTimeZone or UserLocale ahead of its calls, or moves now with setNow. Expected
 * dates mostly come from utc(), which does its own arithmetic, so the calendar code is never
 * measured against itself. Functions that can fail return an optional and give nullopt, while
 * those returning a plain double hand back a date they cannot work with.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "Kq/Classes/KqDate.h"
#include "KqDateClock.h"

using namespace orvex::test;

namespace {

// Adds nothing to its base: it gives these tests a suite name of their own, while now (5 March
// 2024, 14:07:09 UTC), the zone and the locale come from KqDateClock.
class KqDateCalendarTest : public KqDateClock {};

// The two ends of the amount type, for counts that have to be refused instead of wrapping round.
constexpr auto kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr auto kInt64Min = std::numeric_limits<std::int64_t>::min();

}  // namespace

TEST_F(KqDateCalendarTest, SettingTimesAndBuildingDays) {
    EXPECT_EQ(kq::set(kNow, 9, 30), utc(2024, 3, 5, 9, 30, 9));  // keeps the date's seconds
    EXPECT_EQ(kq::set(kNow, 9, 30, 0), utc(2024, 3, 5, 9, 30));
    // set refuses fields outside the clock: 24:00 is not taken as the next day's 00:00, nor minute
    // -1 as 08:59. Date::init below differs and rolls over, so 30 February 2024, one day past the
    // 29th, becomes 1 March.
    EXPECT_EQ(kq::set(kNow, 24, 0), std::nullopt);
    EXPECT_EQ(kq::set(kNow, 9, -1, 0), std::nullopt);
    EXPECT_EQ(kq::Date::init(2024, 3, 5), utc(2024, 3, 5));
    EXPECT_EQ(kq::Date::init(2024, 2, 30), utc(2024, 3, 1));  // resolved as the calendar resolves it
    // A year the calendar cannot hold is the case in which init gives no date at all.
    EXPECT_EQ(kq::Date::init(kInt64Max, 1, 1), std::nullopt);
}

TEST_F(KqDateCalendarTest, StartsAndEndsOfDaysMonthsAndYears) {
    using Member = double (*)(double);
    // One table serves the members of signature double to double, all called on kNow.
    // lastYearStart is the odd one: it goes back 365 days and keeps the time of day. Since 29
    // February 2024 lies in between, it lands on 6 March 2023, not on the 5th.
    const std::pair<Member, double> cases[] = {
        {kq::startOfDay, utc(2024, 3, 5)},
        {kq::dayStart, utc(2024, 3, 5)},
        {kq::yesterdayStart, utc(2024, 3, 4)},
        {kq::tomorrowStart, utc(2024, 3, 6)},
        {kq::startOfYear, utc(2024, 1, 1)},
        {kq::yearStart, utc(2024, 1, 1)},
        {kq::startOfMonth, utc(2024, 3, 1)},
        {kq::monthStart, utc(2024, 3, 1)},
        {kq::endOfMonth, utc(2024, 3, 31)},
        {kq::zeroSeconds, utc(2024, 3, 5, 14, 7)},
        {kq::lastYearStart, utc(2023, 3, 6, 14, 7, 9)},
    };
    for (const auto& [member, date] : cases) EXPECT_EQ(member(kNow), date);
    // The second argument counts days from the receiver's own day, and the result is a midnight: 5
    // March less 2 is 3 March, 00:00.
    EXPECT_EQ(kq::getDate(kNow, -2), utc(2024, 3, 3));
    EXPECT_EQ(kq::previousYearStart(kNow), utc(2023, 1, 1));
    EXPECT_EQ(kq::nextYearStart(kNow), utc(2025, 1, 1));
    // endOfMonth means 00:00 on the last day, not the month's last instant. Running through all of
    // February 2024 at 23:59 shows that neither the day nor the time leaks into the result, even
    // when the receiver is already on the 29th.
    for (int day = 1; day <= 29; ++day)
        EXPECT_EQ(kq::endOfMonth(utc(2024, 2, day, 23, 59)), utc(2024, 2, 29)) << day;
    EXPECT_EQ(kq::endOfMonth(utc(2023, 2, 10)), utc(2023, 2, 28));
    EXPECT_EQ(kq::endOfMonth(utc(2024, 12, 31, 12)), utc(2024, 12, 31));
}

TEST_F(KqDateCalendarTest, ShiftsAddCalendarUnitsWithoutWrapping) {
    const double endOfJanuary = utc(2024, 1, 31, 10);
    // Days and minutes carry over month ends: 60 * 24 * 27 minutes are 27 days, which takes 5
    // March to 1 April. Months and years keep the day number where it exists and otherwise stop at
    // the last day of the month reached, so 31 January plus 13 months is 28 February 2025.
    const std::pair<std::optional<double>, double> cases[] = {
        {kq::shiftMinutes(kNow, -90), utc(2024, 3, 5, 12, 37, 9)},
        {kq::shiftMinutes(kNow, 60 * 24 * 27), utc(2024, 4, 1, 14, 7, 9)},
        {kq::shiftDays(kNow, 30), utc(2024, 4, 4, 14, 7, 9)},
        {kq::offsetDays(kNow, -5), utc(2024, 2, 29, 14, 7, 9)},
        {kq::shiftMonths(endOfJanuary, 1), utc(2024, 2, 29, 10)},  // the month's last day
        {kq::offsetMonths(endOfJanuary, 13), utc(2025, 2, 28, 10)},
        {kq::shiftYears(utc(2024, 2, 29), 1), utc(2025, 2, 28)},
        {kq::offsetYears(kNow, -24), utc(2000, 3, 5, 14, 7, 9)},
        {kq::nextDay(kNow), utc(2024, 3, 6, 14, 7, 9)},
        {kq::previousDay(kNow), utc(2024, 3, 4, 14, 7, 9)},
        {kq::nextMonth(kNow), utc(2024, 4, 5, 14, 7, 9)},
        {kq::previousMonth(kNow), utc(2024, 2, 5, 14, 7, 9)},
        {kq::nextYear(kNow), utc(2025, 3, 5, 14, 7, 9)},
        {kq::previousYear(kNow), utc(2023, 3, 5, 14, 7, 9)},
    };
    for (const auto& [shifted, date] : cases) EXPECT_EQ(shifted, date);
    // Both ends are tried because a multiplication into seconds, or an addition to the current
    // year, could overflow in either direction; the answer has to be nullopt, not a wrapped date.
    for (std::int64_t amount : {kInt64Max, kInt64Min}) {
        EXPECT_EQ(kq::shiftMinutes(kNow, amount), std::nullopt);
        EXPECT_EQ(kq::shiftDays(kNow, amount), std::nullopt);
        EXPECT_EQ(kq::shiftYears(kNow, amount), std::nullopt);
    }
}

TEST_F(KqDateCalendarTest, DaysFollowTheCalendarAcrossDaylightSaving) {
    ProcessTimeZone berlin("Europe/Berlin");  // 31 March 2024 has 23 hours there
    // 11:00 UTC is 12:00 in Berlin, still on winter time, one hour ahead of UTC. From 31 March,
    // 01:00 UTC, the zone is two hours ahead, which is why later local midnights fall at 22:00 UTC
    // and not at 23:00.
    const double saturdayNoon = utc(2024, 3, 30, 11);
    EXPECT_EQ(kq::tomorrowStart(saturdayNoon), utc(2024, 3, 30, 23));  // 00:00 CET
    EXPECT_EQ(kq::getDate(saturdayNoon, 2), utc(2024, 3, 31, 22));     // 00:00 CEST, 47 hours later
    EXPECT_EQ(kq::yesterdayStart(utc(2024, 4, 1, 8)), utc(2024, 3, 30, 23));
    // Only 23 hours pass between the two noons. Adding 86400 seconds would give 11:00 UTC, which
    // is 13:00 local time.
    EXPECT_EQ(kq::nextDay(saturdayNoon), utc(2024, 3, 31, 10));               // noon again
    EXPECT_EQ(kq::set(utc(2024, 3, 31, 10), 2, 30, 0), utc(2024, 3, 31, 1));  // 02:30 does not exist: 03:00
    EXPECT_EQ(kq::startOfMonth(utc(2024, 4, 1, 8)), utc(2024, 3, 31, 22));
    EXPECT_EQ(kq::endOfMonth(utc(2024, 3, 15)), utc(2024, 3, 30, 23));
    // Berlin's 31 March runs from 23:00 UTC on the 30th up to, but not including, 22:00 UTC on the
    // 31st, so these are its first and last minutes. The next line steps one minute before its
    // start.
    EXPECT_TRUE(kq::isInSameDay(utc(2024, 3, 30, 23), utc(2024, 3, 31, 21, 59)));
    EXPECT_FALSE(kq::isInSameDay(utc(2024, 3, 30, 22, 59), utc(2024, 3, 30, 23)));
}

// A POSIX TZ ("JST-9": nine hours ahead) names no zone of the zone data: the calendar must count days in
// the zone the formatters print in, not in one rebuilt from the zone's name.
TEST_F(KqDateCalendarTest, PosixTimeZonesAreTheZoneTheTextsArePrintedIn) {
    // POSIX offsets count westwards, so the sign is the reverse of the usual one: "UTC+5" is five
    // hours behind UTC, and hoursAhead holds -5.
    const std::pair<const char*, double> cases[] = {{"JST-9", 9}, {"UTC+5", -5}, {"GMT-9", 9}};
    for (const auto& [tz, hoursAhead] : cases) {
        ProcessTimeZone posix(tz);
        // With nine hours ahead, 00:00 on 5 March is 15:00 UTC on the 4th, and kNow reads 23:07 on
        // the 5th. Both signs leave kNow on 5 March, so one formula covers every case.
        const double midnight = utc(2024, 3, 5) - hoursAhead * kHour;  // 5 March there, at kNow
        EXPECT_EQ(kq::formattedUS(kNow, "HH:mm"), hoursAhead > 0 ? "23:07" : "09:07") << tz;
        EXPECT_EQ(kq::startOfDay(kNow), midnight) << tz;
        EXPECT_EQ(kq::tomorrowStart(kNow), midnight + kDay) << tz;
        EXPECT_EQ(kq::set(kNow, 9, 30, 0), midnight + 9.5 * kHour) << tz;
        // Compared as text, so that calendar and formatter have to agree: a calendar using another
        // offset would print an hour other than 00:00.
        EXPECT_EQ(kq::formattedUS(kq::startOfMonth(kNow), "y-MM-dd HH:mm"), "2024-03-01 00:00") << tz;
        EXPECT_TRUE(kq::isInToday(midnight)) << tz;
        EXPECT_FALSE(kq::isInToday(midnight - 1)) << tz;
        EXPECT_EQ(kq::descriptionForRelativeDay(midnight + kMinute), "Today, 00:01") << tz;
    }
}

// New York's clocks go back from 02:00 EDT to 01:00 EST on 3 November 2024, so 01:30 happens twice;
// Monrovia was 44 minutes 30 seconds behind UTC until 1972, so its minutes began at :30 in UTC.
TEST_F(KqDateCalendarTest, DroppingTheSecondsKeepsTheDatesOwnOffset) {
    // minute is the date with its seconds dropped, nextFive the next multiple of five minutes
    // after it; both are instants in UTC, whatever tz is.
    struct Case {
        const char* tz;
        const char* name;
        double date, minute, nextFive;
    };
    // Rebuilding a date from its hour and minute cannot tell the two passes apart: 01:30 could
    // come back as 05:30 UTC for a date at 06:30:42 UTC, an hour off. In the third case the next
    // multiple after 01:59 is 01:00 EST, half a second away, and not 02:00 EST, an hour later.
    const Case cases[] = {
        {"America/New_York", "01:30:42 EDT, first pass", utc(2024, 11, 3, 5, 30, 42), utc(2024, 11, 3, 5, 30),
         utc(2024, 11, 3, 5, 35)},
        {"America/New_York", "01:30:42 EST, second pass", utc(2024, 11, 3, 6, 30, 42),
         utc(2024, 11, 3, 6, 30), utc(2024, 11, 3, 6, 35)},
        {"America/New_York", "01:59:59.5 EDT, then 01:00 EST", utc(2024, 11, 3, 5, 59, 59.5),
         utc(2024, 11, 3, 5, 59), utc(2024, 11, 3, 6)},
        {"America/New_York", "03:00:30 EDT, after the gap", utc(2024, 3, 10, 7, 0, 30), utc(2024, 3, 10, 7),
         utc(2024, 3, 10, 7, 5)},
        {"Africa/Monrovia", "12:00:50 MMT", utc(1960, 6, 1, 12, 45, 20), utc(1960, 6, 1, 12, 44, 30),
         utc(1960, 6, 1, 12, 49, 30)},
    };
    for (const auto& c : cases) {
        ProcessTimeZone zone(c.tz);
        EXPECT_EQ(kq::zeroSeconds(c.date), c.minute) << c.name;
        // date and timeInterval count from the clock, not from an argument, so now has to be moved
        // to the case's date first.
        setNow(c.date);
        EXPECT_EQ(kq::date(0.0, 5), c.nextFive) << c.name;
        EXPECT_EQ(kq::Date::timeInterval(5), c.nextFive - c.date) << c.name;
        EXPECT_EQ(kq::timeInterval(c.date, 5), c.nextFive - c.date) << c.name;
    }
}

// The members that rebuild a date from its fields carry its era: a year before year 1, or a year of
// an earlier Japanese era, is not a year of the present era.
TEST_F(KqDateCalendarTest, RebuiltDatesKeepTheirEra) {
    using Member = double (*)(double);
    // These two return optionals. The wrappers give them the plain signature of the table, and as
    // lambdas without captures they convert to function pointers. A nullopt becomes the unmoved
    // date, whose text then differs from the expected one.
    auto previousYearStart = [](double date) { return kq::previousYearStart(date).value_or(date); };
    auto nextYearStart = [](double date) { return kq::nextYearStart(date).value_or(date); };
    struct Case {
        const char* locale;
        double date;
        const char* member;
        Member call;
        const char* expected;  // "G y-MM-dd HH:mm:ss" in the locale's calendar
    };
    // utc() counts years with a year 0, which is 1 BC, so -500 is 501 BC.
    const double bc501 = utc(-500, 6, 12, 10, 20, 30);  // 501 BC
    const double heisei31 = utc(2019, 3, 15, 12, 34, 56), reiwa2 = utc(2020, 6, 10, 8);
    const char* japanese = "en_US@calendar=japanese";
    // BC years grow towards the past, so the year before BC 501 is BC 502. Reiwa began on 1 May
    // 2019: its year 1 has no January, and the start of the year before Reiwa 2 is therefore 1
    // May.
    const Case cases[] = {
        {"en_US", bc501, "startOfYear", kq::startOfYear, "BC 501-01-01 00:00:00"},
        {"en_US", bc501, "startOfMonth", kq::startOfMonth, "BC 501-06-01 00:00:00"},
        {"en_US", bc501, "endOfMonth", kq::endOfMonth, "BC 501-06-30 00:00:00"},
        {"en_US", bc501, "previousYearStart", previousYearStart, "BC 502-01-01 00:00:00"},
        {"en_US", bc501, "nextYearStart", nextYearStart, "BC 500-01-01 00:00:00"},
        {japanese, heisei31, "startOfYear", kq::startOfYear, "Heisei 31-01-01 00:00:00"},
        {japanese, heisei31, "startOfMonth", kq::startOfMonth, "Heisei 31-03-01 00:00:00"},
        {japanese, heisei31, "zeroSeconds", kq::zeroSeconds, "Heisei 31-03-15 12:34:00"},
        {japanese, heisei31, "previousYearStart", previousYearStart, "Heisei 30-01-01 00:00:00"},
        {japanese, reiwa2, "previousYearStart", previousYearStart, "Reiwa 1-05-01 00:00:00"},
        {japanese, reiwa2, "startOfYear", kq::startOfYear, "Reiwa 2-01-01 00:00:00"},
    };
    for (const auto& c : cases) {
        // The locale selects the calendar for the call as well as for the text, so it has to be in
        // place before either runs.
        UserLocale user(c.locale);
        EXPECT_EQ(kq::formattedLocalized(c.call(c.date), "G y-MM-dd HH:mm:ss"), c.expected)
            << c.member << " of " << kq::formattedLocalized(c.date, "G y-MM-dd HH:mm:ss");
    }
}

TEST_F(KqDateCalendarTest, ComparisonsByDayWeekMonthAndYear) {
    const double sunday = utc(2024, 3, 10, 12), monday = utc(2024, 3, 11, 12);
    EXPECT_TRUE(kq::isInSameWeek(sunday, monday));  // en_US weeks start on Sunday
    EXPECT_FALSE(kq::isInThisWeek(sunday));
    // kNow is a Tuesday. Its en_US week runs from Sunday 3 March to Saturday 9 March, while the
    // German one below runs from Monday 4 March to Sunday 10 March.
    EXPECT_TRUE(kq::isInThisWeek(utc(2024, 3, 9, 23, 59)));
    {
        UserLocale german("de_DE");  // weeks start on Monday
        EXPECT_FALSE(kq::isInSameWeek(sunday, monday));
        EXPECT_TRUE(kq::isInThisWeek(sunday));
        EXPECT_FALSE(kq::isInThisWeek(utc(2024, 3, 3, 23, 59)));
        // 30 December 2024 is a Monday and opens week 1 of 2025, so equal week numbers are not
        // enough: the year the week belongs to has to match too.
        EXPECT_FALSE(kq::isInSameWeek(utc(2024, 1, 2), utc(2024, 12, 30)));  // both week 1, of two years
    }
    EXPECT_TRUE(kq::isInSameDay(kNow, utc(2024, 3, 5)));
    // Same day and month a year apart: the comparison takes in the larger units, not just the day
    // number.
    EXPECT_FALSE(kq::isInSameDay(kNow, utc(2023, 3, 5, 14)));
    EXPECT_TRUE(kq::isInSameMonth(kNow, utc(2024, 3, 31, 23, 59)));
    EXPECT_FALSE(kq::isInSameMonth(kNow, utc(2023, 3, 5)));
    EXPECT_TRUE(kq::isInSameYear(kNow, utc(2024, 12, 31)));
    EXPECT_FALSE(kq::isInSameYear(kNow, utc(2025, 1, 1)));

    EXPECT_TRUE(kq::isInToday(utc(2024, 3, 5)));
    EXPECT_FALSE(kq::isInToday(utc(2024, 3, 4, 23, 59, 59)));
    // Both comparisons are strict, so now itself is neither future nor past, and one millisecond
    // either way decides.
    EXPECT_FALSE(kq::isInTheFuture(kNow));
    EXPECT_FALSE(kq::isInThePast(kNow));
    EXPECT_TRUE(kq::isInTheFuture(kNow + 0.001));
    EXPECT_TRUE(kq::isInThePast(kNow - 0.001));
}

TEST_F(KqDateCalendarTest, WeekAndDayNumbers) {
    // 31 days of January, 29 of February and 5 of March make 65.
    EXPECT_EQ(kq::ordinalDay(kNow), 65);
    EXPECT_EQ(kq::ordinalDay(utc(2024, 12, 31)), 366);
    for (const char* locale : {"en_US", "de_DE"}) {  // Sunday and 1 day; Monday and 4 days
        UserLocale user(locale);
        // The rules differ but agree here: week 1 starts on 31 December 2023 in en_US and on 1
        // January 2024 in de_DE, and nine weeks later come 3 and 4 March, both at or before kNow.
        EXPECT_EQ(kq::weekOfYear(kNow), 10) << locale;
    }
}

TEST_F(KqDateCalendarTest, NextMinuteMultipleCountsFromNowOnly) {
    struct Case {
        double now;
        std::int64_t multiple;
        double next;
    };
    // The step is the multiple less the remainder of the current minute, added once the seconds
    // are dropped. At 14:07 with 5 it is 5 - 2 = 3, giving 14:10; with 60 it is 53, giving 15:00.
    // For the smallest integer the subtraction itself would overflow.
    const Case cases[] = {
        {kNow, 5, utc(2024, 3, 5, 14, 10)},
        {utc(2024, 3, 5, 14, 10, 30), 5, utc(2024, 3, 5, 14, 15)},  // already a multiple: a full step
        {kNow, 60, utc(2024, 3, 5, 15)},
        {utc(2024, 3, 5, 23, 59, 59), 15, utc(2024, 3, 6)},
        {kNow, 1, utc(2024, 3, 5, 14, 8)},
        {kNow, -5, utc(2024, 3, 5, 14)},  // 7 % -5 is 2: back 7 minutes
        {kNow, 0, kNow},                  // no multiple of 0: now
        {kNow, kInt64Min, kNow},          // the step does not fit: now
        {kNow, kInt64Max, kNow},          // beyond the calendar: now
    };
    for (const auto& c : cases) {
        setNow(c.now);
        EXPECT_EQ(kq::date(0.0, c.multiple), c.next) << c.multiple;
        EXPECT_EQ(kq::date(c.now + 1e6, c.multiple), c.next) << "the receiver takes no part";
        EXPECT_EQ(kq::Date::timeInterval(c.multiple), c.next - c.now);
        // The receiver only shifts the point measured from: starting 100 seconds before now makes
        // the interval 100 seconds longer.
        EXPECT_EQ(kq::timeInterval(c.now - 100, c.multiple), c.next - c.now + 100);
    }
    setNow(kNow);
    // From 14:07:09 to 14:10:00 is 2 minutes 51 seconds; below, from 14:10:30 to 14:15:00 is 4
    // minutes 30.
    EXPECT_EQ(kq::Date::timeInterval(5), 171);
    setNow(utc(2024, 3, 5, 14, 10, 30));
    EXPECT_EQ(kq::Date::timeInterval(5), 270);
}

TEST_F(KqDateCalendarTest, EndOfTodayIgnoresTheReceiver) {
    // The result is midnight at the start of tomorrow, taken from the clock, so even a receiver
    // that is not a number leaves it unchanged.
    for (double receiver : {0.0, kNow, utc(1999, 7, 1), std::nan("")}) {
        EXPECT_EQ(kq::dateEndOfToday(receiver), utc(2024, 3, 6));
    }
}

TEST_F(KqDateCalendarTest, DatesBeyondTheCalendarNeverStopTheProgram) {
    // 1e300 is finite yet far outside any calendar, so testing for NaN and infinity alone would
    // let it through.
    for (double date : {std::nan(""), double(INFINITY), -double(INFINITY), 1e300}) {
        EXPECT_EQ(kq::ordinalDay(date), -1);
        EXPECT_EQ(kq::shiftDays(date, 1), std::nullopt);
        EXPECT_EQ(kq::set(date, 1, 2), std::nullopt);
        EXPECT_EQ(kq::previousYearStart(date), std::nullopt);
        // Dates without a day are not on the same day, even when compared with themselves.
        EXPECT_FALSE(kq::isInSameDay(date, date));
        // Plain results give the receiver back.
        EXPECT_TRUE(kq::startOfDay(date) == date || std::isnan(date));
        EXPECT_TRUE(kq::endOfMonth(date) == date || std::isnan(date));
        // The value for failure differs by member: 0 here, -1 for ordinalDay above. Neither can be
        // a real week or day number.
        EXPECT_EQ(kq::weekOfYear(date), 0);
    }
}
