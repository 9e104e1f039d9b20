/*
 * Checks that the date formatter writes and reads one fixed text form and refuses near misses of
 * it. Both tests pin the user locale and the process time zone while they run, take a formatter
 * with its defaults, and hold a table of texts against the expected date, or std::nullopt for a
 * refusal.
 */
#include <gtest/gtest.h>

#include <optional>

#include "foundation/NSISO8601DateFormatter.h"
#include "support/ProcessTimeZone.h"
#include "support/UserLocale.h"

using namespace foundation;

namespace {

// Tuesday, 5 March 2024, 14:07:09 UTC.
constexpr double kNow = 731340429.0;

}  // namespace

TEST(NSISO8601DateFormatterTest, ReadsAndWritesInternetDateAndTimeOnly) {
    orvex::test::UserLocale locale("ar_EG");  // no effect: fixed fields and digits
    // Berlin is one hour ahead of UTC in early March, so a formatter that used the process zone
    // would write 15:07:09 here instead of 14:07:09Z.
    orvex::test::ProcessTimeZone zone("Europe/Berlin");
    NSISO8601DateFormatter formatter;
    EXPECT_EQ(formatter.stringFromDate(kNow), "2024-03-05T14:07:09Z");
    // The first two texts name the same instant: 15:07:09 less its one-hour offset is 14:07:09Z. A
    // missing zone is refused rather than filled in from the process zone.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"2024-03-05T14:07:09Z", kNow},
        {"2024-03-05T15:07:09+01:00", kNow},
        {"2024-03-05", std::nullopt},
        {"2024-03-05T14:07:09", std::nullopt},
        {"2024-03-05T14:07:09.500Z", std::nullopt},
        {"2024-03-05T14:07:09Z ", std::nullopt},
        {"2024-03-05 14:07:09Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, date] : cases) EXPECT_EQ(formatter.dateFromString(text), date) << text;
}

// Only the internet grammar: ASCII digits in fixed widths, "T", and "Z" or an offset "+hh:mm"/"-hh:mm".
TEST(NSISO8601DateFormatterTest, RefusesTextsOutsideTheInternetGrammar) {
    orvex::test::UserLocale locale("en_US");
    orvex::test::ProcessTimeZone zone("UTC");
    NSISO8601DateFormatter formatter;
    // The offset is taken away to reach UTC: 08:37:09 plus 5:30 gives 14:07:09, and 13:07:09 on 6
    // March less 23 hours falls back to 14:07:09 on 5 March. Offset hours of 24 and offset minutes
    // of 60 are refused.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"2024-03-05T08:37:09-05:30", kNow},
        {"2024-03-06T13:07:09+23:00", kNow},
        {"\u0662\u0660\u0662\u0664-\u0660\u0663-\u0660\u0665T\u0661\u0664:\u0660\u0667:\u0660\u0669Z",
         std::nullopt},                                              // Arabic-Indic digits
        {"\uff12\uff10\uff12\uff14-03-05T14:07:09Z", std::nullopt},  // full-width digits
        {"2024-03-05T14:07:09UTC", std::nullopt},
        {"2024-03-05T14:07:09GMT", std::nullopt},
        {"2024-03-05T15:07:09GMT+01:00", std::nullopt},
        {"2024-03-05T16:07:09+02", std::nullopt},
        {"2024-03-05T16:07:09+0200", std::nullopt},
        {"2024-03-05T16:07:09+02:00:00", std::nullopt},
        {"2024-03-05T12:07:09\u221202:00", std::nullopt},  // a minus sign, not a hyphen-minus
        {"2024-03-05T14:07:09+24:00", std::nullopt},
        {"2024-03-05T14:07:09+01:60", std::nullopt},
        {"2024-3-05T14:07:09Z", std::nullopt},
        {"02024-03-05T14:07:09Z", std::nullopt},
        {"+2024-03-05T14:07:09Z", std::nullopt},
        {"2024-03-05T14:07:9Z", std::nullopt},
        {" 2024-03-05T14:07:09Z", std::nullopt},
    };
    for (const auto& [text, date] : cases) EXPECT_EQ(formatter.dateFromString(text), date) << text;
}
