/*
 * Tests the two date readers, one for RFC 822 dates and one for RFC 3339 dates, against tables of
 * texts. Both give seconds since the start of 2001 in UTC, so earlier dates are negative, and
 * nullopt for a text they refuse. Each test walks its table, compares whether there is a value
 * first, and then the value.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "feedkit/FeedDate.h"

using feedkit::FeedDate;

namespace {

struct DateCase {
    const char* text;
    std::optional<double> seconds;  // since 2001-01-01 00:00:00 UTC; nullopt: refused
};

// Worked through for the first row: from 2001-01-01 to 2025-06-03 there are 8919 days, or
// 770601600 seconds, and 14 hours add 50400, giving 770652000. A zone's offset is taken off the
// local time, so 09:30 EDT is 13:30 UTC and gives 770650200. IST stands for +05:30 here: 12:00
// becomes 06:30 UTC.
TEST(FeedDate, ReadsRFC822AsRealFeedsWriteIt) {
    // Two-digit years fall in both centuries: 25 is read as 2025 and 98 as 1998. A field out of
    // range is refused rather than carried over, so 24:00:00 does not become the next day's
    // midnight.
    const DateCase cases[] = {
        {"Tue, 03 Jun 2025 14:00:00 +0000", 770652000},
        {"Tue, 03 Jun 2025 14:00:00 GMT", 770652000},
        {"Tue, 03 Jun 2025 14:00:00 UT", 770652000},
        {"Tue, 03 Jun 2025 14:00:00 Z", 770652000},
        {"Tue, 03 Jun 2025 14:00:00", 770652000},              // no zone: UTC
        {"03 Jun 2025 14:00:00 +0000", 770652000},             // no weekday
        {"tue, 3 jun 2025 14:00 +0000", 770652000},            // lower case, one-digit day, no seconds
        {"Tuesday, 03 June 2025 14:00:00 +0000", 770652000},   // spelled out
        {"Tue 03 Jun 2025 14:00:00 +0000", 770652000},         // no comma
        {"Tue, 03-Jun-2025 14:00:00 GMT", 770652000},          // RFC 850 date
        {"Tue, 03 Jun 25 14:00:00 +0000", 770652000},          // two-digit year
        {"Tue, 03 Jun 2025 14:00:00 +0000 (UTC)", 770652000},  // trailing comment
        {"  Tue, 03 Jun 2025 14:00:00 +0000\n", 770652000},    // surrounding white space
        {"Tue, 03 Jun 2025 09:30 EDT", 770650200},
        {"Fri, 30 May 2025 04:00:00 PST", 770299200},
        {"23 May 2025 04:00 -0700", 769690800},
        {"Fri, 23 May 2025 04:00:00 -07:00", 769690800},  // colon in the zone
        {"Fri, 23 May 2025 11:00:00 GMT+0000", 769690800},
        {"Thu, 29 Feb 2024 12:00:00 IST", 730881000},
        {"Tue, 03 Jun 2025 14:00:00.250 +0000", 770652000.25},  // fractional seconds
        {"Sat, 04 Jul 98 00:00:00 GMT", -78796800},             // 19xx, before the reference date
        {"Fri, 31 Dec 1999 23:59:59 +0000", -31622401},
        {"Mon, 01 Jan 2001 00:00:00 GMT", 0},
        // refused
        {"", std::nullopt},
        {"Tue, 03 Jun 2025", std::nullopt},               // no time
        {"Tue, 31 Jun 2025 14:00:00 GMT", std::nullopt},  // no such day
        {"Thu, 29 Feb 2025 14:00:00 GMT", std::nullopt},  // not a leap year
        {"Tue, 03 Jun 2025 24:00:00 GMT", std::nullopt},
        {"Tue, 03 Jun 2025 14:60:00 GMT", std::nullopt},
        {"Tue, 03 Foo 2025 14:00:00 GMT", std::nullopt},
        {"Tue, 03 Jun 2025 14:00:00 XYZ", std::nullopt},  // unknown zone
        {"Tue, 03 Jun 2025 14:00:00 +2500", std::nullopt},
        {"Tue, 03 Jun 2025 14:00:00 GMT extra", std::nullopt},
        {"Someday, 03 Jun 2025 14:00:00 GMT", std::nullopt},
        {"2025-06-03T14:00:00Z", std::nullopt},  // RFC 3339 is the other reader's
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto seconds = FeedDate::fromRFC822(c.text);
        // Stops the test when just one side has a value, which also keeps the two dereferences
        // below valid.
        ASSERT_EQ(seconds.has_value(), c.seconds.has_value());
        if (seconds) {
            // Allows a few units in the last place, which the rows with fractions of a second
            // need.
            EXPECT_DOUBLE_EQ(*seconds, *c.seconds);
        }
    }
}

// 2025-06-01 is 8917 days after the reference date, or 770428800 seconds, and 18:30:02 adds 66602.
// With +02:00 the result is 7200 lower, 770488202.
TEST(FeedDate, ReadsRFC3339WithAndWithoutFractions) {
    // The time may be left out as a whole, and so may the seconds or the zone, but a decimal point
    // needs digits after it. Zone names and two-digit years, which the RFC 822 reader takes, are
    // refused.
    const DateCase cases[] = {
        {"2025-06-01T18:30:02Z", 770495402},
        {"2025-06-01T18:30:02.250Z", 770495402.25},
        {"2025-06-01T18:30:02.123456789Z", 770495402.123456789},
        {"2025-06-01t18:30:02z", 770495402},
        {"2025-06-01 18:30:02Z", 770495402},
        {"2025-06-01T18:30:02+02:00", 770488202},
        {"2025-06-01T18:30:02+0200", 770488202},
        {"2025-06-01T18:30:02", 770495402},  // no zone: UTC
        {"2025-06-01T18:30Z", 770495400},    // no seconds
        {"2025-06-01", 770428800},           // a plain date: midnight UTC
        {"2001-01-01T00:00:00Z", 0},
        {"2001-01-01T01:00:00+01:00", 0},
        {"1999-12-31T23:59:59Z", -31622401},
        {" 2025-06-01T18:30:02Z\n", 770495402},
        // refused
        {"", std::nullopt},
        {"2025-13-01T00:00:00Z", std::nullopt},
        {"2025-02-30T00:00:00Z", std::nullopt},
        {"2025-06-01T25:00:00Z", std::nullopt},
        {"2025-06-01T18:30:02.Z", std::nullopt},
        {"2025-06-01T18:30:02+24:00", std::nullopt},
        {"2025-06-01T18:30:02 GMT", std::nullopt},
        {"25-06-01T18:30:02Z", std::nullopt},
        {"Tue, 03 Jun 2025 14:00:00 GMT", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto seconds = FeedDate::fromRFC3339(c.text);
        // As above, a mismatch ends the test before an absent value could be read.
        ASSERT_EQ(seconds.has_value(), c.seconds.has_value());
        if (seconds) {
            EXPECT_DOUBLE_EQ(*seconds, *c.seconds);
        }
    }
}

}  // namespace
