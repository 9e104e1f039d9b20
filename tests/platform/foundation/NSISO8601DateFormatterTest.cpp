/*
 * Checks that the ISO 8601 formatter writes UTC with a Z and reads full dates with time and zone,
 * refusing anything shorter, longer or spaced differently.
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
    // If this zone were used, the hour written would be 15 and not 14.
    orvex::test::ProcessTimeZone zone("Europe/Berlin");
    NSISO8601DateFormatter formatter;
    EXPECT_EQ(formatter.stringFromDate(kNow), "2024-03-05T14:07:09Z");
    // 15:07:09 at +01:00 is the same instant as 14:07:09Z, so both rows expect kNow.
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
