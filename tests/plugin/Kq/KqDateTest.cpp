/*
 * Pins the compact date stamps, such as 20240305_140709, and the functions that give a single part
 * of a date. Each call gets its date as an argument, so no clock is pinned and no fixture is
 * needed; the tests set just the user locale and, where it matters, the process time zone.
 * Together they show that stamps use UTC with the user's calendar, while year and yearLocalized
 * follow the process zone.
 */
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "Kq/Classes/KqDate.h"
#include "foundation/NSTimeZone.h"
#include "support/ProcessTimeZone.h"
#include "support/UserLocale.h"

namespace {

// 5 March 2024, 14:07:09.042 UTC.
constexpr double kInstant = 731340429.042;

}  // namespace

TEST(KqDateTest, EveryUTCStampOfTheExampleInstant) {
    orvex::test::UserLocale locale("en_US");
    orvex::test::ProcessTimeZone zone("America/Los_Angeles");  // has no effect on UTC stamps
    using Stamp = std::string (*)(double);
    // In Los Angeles this instant is 06:07:09 on the same date, so a stamp that used local time
    // would show it in the hour.
    const std::pair<Stamp, std::string> stamps[] = {
        {kq::dateID, "20240305"},
        {kq::timeID, "140709"},
        {kq::datetimeID, "20240305140709"},
        {kq::date_timeID, "20240305_140709"},
        {kq::date_timeIDDashed, "20240305-140709"},
        {kq::timeMsID, "140709.042"},
        {kq::date_timeMsID, "20240305_140709.042"},
        {kq::date_timeMsIDDashed, "20240305-140709.042"},
        {kq::dateIDDashed, "2024-03-05"},
        {kq::timeIDDotted, "14.07.09"},
        {kq::dateTimeIDDashed, "2024-03-05 14.07.09"},
        {kq::dateAtTimeIDDashed, "2024-03-05 at 14.07.09"},
        {kq::timeMsIDDotted, "14.07.09.042"},
        {kq::dateTimeMsIDDashed, "2024-03-05 14.07.09.042"},
        {kq::dateAtTimeMsIDDashed, "2024-03-05 at 14.07.09.042"},
        {kq::dateFormattedYearTimeMiliSecondsID, "2024-03-05 14.07.09.042"},
        {kq::universalYear, "2024"},
        {kq::componentYear, "2024"},
        {kq::uMonth, "03"},
        {kq::uDay, "05"},
    };
    for (const auto& [stamp, text] : stamps) EXPECT_EQ(stamp(kInstant), text);
    EXPECT_EQ(kq::universalDatetimeFormatted(kInstant, "y-MM-dd HH.mm.ss.SSS"), "2024-03-05 14.07.09.042");
}

TEST(KqDateTest, ProcessTimeZoneAheadOfUTCMovesOnlyTheLocalYears) {
    orvex::test::UserLocale locale("en_US");
    orvex::test::ProcessTimeZone zone("Etc/GMT-1");  // one hour ahead of UTC
    constexpr double newYearsEve = 757380600.0;      // 31 December 2024, 23:30 UTC
    EXPECT_EQ(kq::universalYear(newYearsEve), "2024");
    EXPECT_EQ(kq::datetimeID(newYearsEve), "20241231233000");
    // Local time is already 00:30 on 1 January 2025, so these two move on while the UTC stamps
    // above stay in 2024.
    EXPECT_EQ(kq::year(newYearsEve), "2025");
    EXPECT_EQ(kq::yearLocalized(newYearsEve), "2025");
}

TEST(KqDateTest, MillisecondsAreCutAndEarlyYearsUnpadded) {
    orvex::test::UserLocale locale("en_US");
    // Cut, never rounded up; only a date's own float error snaps to the millisecond it stands for.
    const std::vector<std::pair<double, const char*>> cases{
        {731340429.9996, "14.07.09.999"},      {731340429.999999, "14.07.09.999"},
        {731340429.041999, "14.07.09.041"},    {731340429.042, "14.07.09.042"},
        {731340429.0 + 0.042, "14.07.09.042"}, {731340429.0, "14.07.09.000"},
    };
    // Near this value neighbouring doubles lie about 0.00000012 seconds apart, so .042 may be
    // stored slightly low and must still read 042. The value .041999 is a whole microsecond short,
    // far more than that error, and is cut to 041.
    for (const auto& [date, text] : cases) EXPECT_EQ(kq::timeMsIDDotted(date), text) << std::to_string(date);
    // Counts average Gregorian years back from the start of 2001 to the middle of year 999. Half a
    // year of room on each side keeps the rough arithmetic inside that year.
    const double year999 = (999.5 - 2001.0) * 365.2425 * 86400.0;
    // A year of three digits gets no leading zero, which makes the stamp one character shorter
    // than usual.
    EXPECT_EQ(kq::dateIDDashed(year999).size(), std::string("2024-03-05").size() - 1);
}

TEST(KqDateTest, UserLocaleWithAnotherCalendarGivesItsYearInEveryStamp) {
    orvex::test::UserLocale locale("th_TH");
    // The Thai user's Buddhist calendar is 543 years ahead but has the same months and days, so
    // the year is the one part of the stamp that changes.
    EXPECT_EQ(kq::dateFormattedYearTimeMiliSecondsID(kInstant), "2567-03-05 14.07.09.042");
    EXPECT_EQ(kq::universalYear(kInstant), "2567");
    EXPECT_EQ(kq::year(kInstant), "2024");  // its own locale, "en_US"
}
