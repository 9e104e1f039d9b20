#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "foundation/NSDateFormatter.h"
#include "support/ProcessTimeZone.h"
#include "support/UserLocale.h"

using namespace foundation;

namespace {

// 5 March 2024, 14:07:09.042 UTC, as seconds since 1 January 2001.
constexpr double kInstant = 731340429.042;
constexpr const char* kPattern = "y-MM-dd HH.mm.ss.SSS";

std::string utc(double date, const std::string& pattern = kPattern) {
    NSDateFormatter formatter;
    formatter.setDateFormat(pattern);
    formatter.setTimeZone(NSTimeZone::timeZoneWithAbbreviation("UTC"));
    return formatter.stringFromDate(date);
}

}  // namespace

TEST(NSDateFormatterTest, FormatsThePatternInUTCWithTruncatedMilliseconds) {
    orvex::test::UserLocale locale("en_US");
    const std::pair<double, std::string> cases[] = {
        {kInstant, "2024-03-05 14.07.09.042"},
        {731340429.9996, "2024-03-05 14.07.09.999"},  // cut, never carried into the seconds
        {0.0, "2001-01-01 00.00.00.000"},
    };
    for (const auto& [date, text] : cases) EXPECT_EQ(utc(date), text) << date;
    // A year below 1000 is not padded.
    const std::string early = utc((999.5 - 2001.0) * 365.2425 * 86400.0);
    EXPECT_EQ(early.substr(0, 4), "999-");
    EXPECT_EQ(early.size(), 22u);
}

TEST(NSDateFormatterTest, ProcessTimeZoneAppliesOnlyWithoutAZoneOfItsOwn) {
    orvex::test::UserLocale locale("en_US");
    orvex::test::ProcessTimeZone zone("Etc/GMT-1");  // one hour ahead of UTC
    constexpr double newYearsEve = 757380600.0;      // 31 December 2024, 23:30 UTC
    EXPECT_EQ(utc(newYearsEve, "yMMddHHmmss"), "20241231233000");
    NSDateFormatter local;
    local.setDateFormat("yMMddHHmmss");
    EXPECT_EQ(local.stringFromDate(newYearsEve), "20250101003000");
    local.setTimeZone(NSTimeZone::timeZoneWithAbbreviation("UTC"));
    local.setTimeZone(nullptr);
    EXPECT_EQ(local.stringFromDate(newYearsEve), "20250101003000");
}

TEST(NSDateFormatterTest, UserLocaleChoosesCalendarAndDigitsUnlessALocaleIsSet) {
    {
        orvex::test::UserLocale locale("th_TH");  // Buddhist calendar
        EXPECT_EQ(utc(kInstant), "2567-03-05 14.07.09.042");
        NSDateFormatter formatter;
        formatter.setDateFormat("y");
        formatter.setLocale(NSLocale::localeWithLocaleIdentifier("en_US"));
        EXPECT_EQ(formatter.stringFromDate(kInstant), "2024");
    }
    {
        orvex::test::UserLocale locale("ar_EG");  // Arabic-Indic digits
        EXPECT_EQ(utc(kInstant),
                  "\u0662\u0660\u0662\u0664-\u0660\u0663-\u0660\u0665 "
                  "\u0661\u0664.\u0660\u0667.\u0660\u0669.\u0660\u0664\u0662");
    }
}

TEST(NSDateFormatterTest, OnlyKnownAbbreviationsGiveAZone) {
    EXPECT_EQ(NSTimeZone::timeZoneWithAbbreviation("UTC")->name(), "UTC");
    EXPECT_EQ(NSTimeZone::timeZoneWithAbbreviation("Nowhere"), nullptr);
}
