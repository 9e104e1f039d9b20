/*
 * Pins the phrases that tell how far a date lies from now, such as "5h ago", "Yesterday" or "3 wks
 * ago". The fixture's clock stands at kNow, so a case can be written as an age taken from kNow or
 * as a UTC date. Short ages count elapsed seconds, while day words follow calendar days in the
 * process zone, which the daylight saving test tells apart. Phrases with "ago" can be translated
 * through the main bundle, and PhraseBundle swaps that bundle for the length of a test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "Kq/Classes/KqDate.h"
#include "KqDateClock.h"
#include "foundation/NSBundle.h"
#include "support/TemporaryHome.h"

using namespace orvex::test;

namespace {

class KqDateRelativeTest : public KqDateClock {};

// A main bundle whose string tables hold the given "%@ ago" phrases, one per language folder; the
// previous main bundle comes back afterwards.
class PhraseBundle {
public:
    // The current main bundle is saved in the initializer list, before the body replaces it; saved
    // any later, it would be the new one. Phrases go into the file without escaping, so a quote or
    // backslash in one would break the table.
    explicit PhraseBundle(std::initializer_list<std::pair<const char*, const char*>> phrases)
        : previous_(foundation::NSBundle::mainBundle()) {
        for (const auto& [language, phrase] : phrases) {
            std::string folder = home_.path() + "/Host.app/Contents/Resources/" + language + ".lproj";
            std::filesystem::create_directories(folder);
            // The unnamed stream is destroyed at the end of this statement, which writes out and
            // closes the file before the bundle is opened.
            std::ofstream(folder + "/Localizable.strings") << "\"%@ ago\" = \"" << phrase << "\";\n";
        }
        // Needed when no phrases are given: the loop then creates no folder, and the bundle path
        // would not exist.
        std::filesystem::create_directories(home_.path() + "/Host.app/Contents/Resources");
        foundation::NSBundle::setMainBundle(foundation::NSBundle::bundleWithPath(home_.path() + "/Host.app"));
    }
    // The body runs before the members are destroyed, so the old bundle is back in place while
    // home_ still exists.
    ~PhraseBundle() { foundation::NSBundle::setMainBundle(previous_); }

private:
    TemporaryHome home_;
    std::shared_ptr<foundation::NSBundle> previous_;
};

}  // namespace

TEST_F(KqDateRelativeTest, TimeAgoThresholds) {
    // Minutes, hours, days, months and years are rounded, but weeks are cut: 5.5 hours give 6h,
    // while 27.9 days, almost 4 weeks, give 3w. The unit is chosen from the exact age before
    // rounding, which is why 59 minutes 30 seconds reads 60m and not 1h. Dates in the future stay
    // in minutes however far off they are: ten days ahead is -14400m.
    const std::pair<double, const char*> cases[] = {
        {29, "0m"},
        {30, "1m"},
        {59 * kMinute + 29, "59m"},
        {59 * kMinute + 30, "60m"},
        {kHour, "1h"},
        {5 * kHour + 30 * kMinute, "6h"},
        {kDay, "1d"},
        {6.6 * kDay, "7d"},
        {7 * kDay, "1w"},
        {27.9 * kDay, "3w"},
        {28 * kDay, "1mo"},
        {45 * kDay, "2mo"},
        {364 * kDay, "12mo"},
        {365 * kDay, "1y"},
        {547.5 * kDay, "2y"},
        {-kHour, "-60m"},
        {-10 * kDay, "-14400m"},
    };
    for (const auto& [age, text] : cases) EXPECT_EQ(kq::timeAgo(kNow - age), text) << age;
}

TEST_F(KqDateRelativeTest, HoursDaysAgoLimits) {
    struct Case {
        double age;
        std::int64_t limit;
        std::optional<std::string> text;
    };
    // Here values are cut, so 47 hours are still 1d. The limit is compared with the exact age in
    // days: 3 days pass a limit of 3, but 3.5 days do not, although they would be cut to 3. An age
    // of 0 already exceeds a limit of -1.
    const Case cases[] = {
        {119, 7, "Just Now"},
        {120, 7, "2m ago"},
        {59 * kMinute + 59, 7, "59m ago"},
        {kHour, 7, "1h ago"},
        {23 * kHour + 59 * kMinute, 7, "23h ago"},
        {47 * kHour, 7, "1d ago"},
        {3 * kDay, 3, "3d ago"},
        {3.5 * kDay, 3, std::nullopt},
        {kDay + 1, 1, std::nullopt},
        {-kDay, 0, "Just Now"},  // the future, with a limit that is not negative
        {-400 * kDay, 7, "Just Now"},
        {0, -1, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(kq::hoursDaysAgo(kNow - c.age, c.limit), c.text) << c.age;
}

TEST_F(KqDateRelativeTest, AgesThatAreNoNumberNeverStopTheProgram) {
    for (double date : {std::nan(""), double(INFINITY), -double(INFINITY), -1e300, 1e300}) {
        EXPECT_EQ(kq::timeAgo(date), "") << date;
        // Whatever they say, they say it without an undefined conversion (UBSan runs these).
        kq::descriptionForDayAndTime(date);
        kq::descriptionForRelativeDay(date);
        kq::descriptionForTimeAgoAndRelativeDay(date);
        EXPECT_EQ(kq::datePhraseRelativeToToday(kNow, date), "") << date;
    }
    EXPECT_EQ(kq::hoursDaysAgo(std::nan(""), 7), std::nullopt);
    EXPECT_EQ(kq::hoursDaysAgo(-double(INFINITY), 7), std::nullopt);
    // An infinite date ahead counts as any other future date, while NaN and the infinite past
    // above give no text.
    EXPECT_EQ(kq::hoursDaysAgo(double(INFINITY), 7), "Just Now");
}

TEST_F(KqDateRelativeTest, DayDescriptions) {
    struct Case {
        double date;
        const char* dayAndTime;
        const char* relativeDay;
    };
    // The day word depends on lower bounds alone: anything after the start of today is Today, so 8
    // March is too. An age stands in front at 3 days but no longer at 14. The year is left out
    // after lastYearStart, here 6 March 2023 at 14:07:09, so 10 March 2023 goes without it and 1
    // March 2023 has it.
    const Case cases[] = {
        {utc(2024, 3, 5, 9, 7), "5h ago, Today at 09:07", "Today, 09:07"},
        {utc(2024, 3, 5, 14, 6), "Just Now, Today at 14:06", "Today, 14:06"},
        {utc(2024, 3, 4, 20), "Yesterday at 20:00", "Yesterday"},
        {utc(2024, 3, 5), "Yesterday at 00:00", "Yesterday"},  // not after the start of today
        {utc(2024, 3, 2, 14, 7, 9), "3d ago, Sat, Mar 2,  14:07", "Saturday"},
        {utc(2024, 2, 20, 10), "Tue, Feb 20,  10:00", "Feb 20"},
        {utc(2023, 3, 1, 10), "Wed, Mar 1, 2023  10:00", "Mar 1, 2023"},
        {utc(2023, 3, 10, 10), "Fri, Mar 10,  10:00", "Mar 10"},               // after the last-year mark
        {utc(2024, 3, 8, 14, 7), "Just Now, Today at 14:07", "Today, 14:07"},  // a later day
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kq::descriptionForDayAndTime(c.date), c.dayAndTime);
        EXPECT_EQ(kq::descriptionForRelativeDayAndTime(c.date), c.dayAndTime);
        EXPECT_EQ(kq::descriptionForRelativeDay(c.date), c.relativeDay);
    }
    EXPECT_EQ(kq::descriptionForTimeAgoAndRelativeDay(utc(2024, 3, 2, 14, 7, 9)), "3d, Saturday");
}

TEST_F(KqDateRelativeTest, DayBoundariesAreCalendarDaysNotMultiplesOf86400Seconds) {
    ProcessTimeZone berlin("Europe/Berlin");
    setNow(utc(2024, 4, 1, 8));  // Monday 10:00 CEST, after the 23-hour Sunday
    // Saturday 23:30 CET lies before the start of yesterday (Sunday 00:00 CET, 23:00 UTC).
    EXPECT_EQ(kq::descriptionForDayAndTime(utc(2024, 3, 30, 22, 30)), "1d ago, Sat, Mar 30,  23:30");
    EXPECT_EQ(kq::descriptionForRelativeDay(utc(2024, 3, 30, 22, 30)), "Saturday");
    EXPECT_EQ(kq::descriptionForDayAndTime(utc(2024, 3, 30, 23, 1)), "Yesterday at 00:01");
    // 22:30 UTC is 00:30 in Berlin after the change, and 9.5 hours before now are cut to 9h.
    EXPECT_EQ(kq::descriptionForDayAndTime(utc(2024, 3, 31, 22, 30)), "9h ago, Today at 00:30");
}

TEST_F(KqDateRelativeTest, PhraseRelativeToToday) {
    // Days are counted up to the start of tomorrow, 6 March, and cut. 3 March at 23:59 is 2 days
    // and 1 minute away from it, so 2d, though it is less than 2 days before now. 28 February at
    // noon is 6.5 days away, so 6d, and 12 February is 23 days away, so 3 wks.
    const std::pair<double, const char*> cases[] = {
        {kNow, "today"},
        {utc(2024, 3, 5), "today"},
        {utc(2024, 3, 6, 12), "tomorrow"},    // later than the start of tomorrow
        {utc(2024, 3, 4, 10), "yesterday"},   // one day to the start of tomorrow
        {utc(2024, 3, 3, 23, 59), "2d ago"},  // two days
        {utc(2024, 2, 28, 12), "6d ago"},
        {utc(2024, 2, 27, 14, 7, 9), "1 wk ago"},  // 7 days back
        {utc(2024, 2, 12), "3 wks ago"},
        {utc(2024, 2, 5, 14, 7, 9), "1 mth ago"},  // one calendar month back
        {utc(2023, 4, 1), "11 mths ago"},
        {utc(2023, 3, 1, 10), "Mar 1, 2023"},  // a year or more: the medium date
    };
    for (const auto& [from, phrase] : cases) {
        EXPECT_EQ(kq::datePhraseRelativeToToday(0.0, from), phrase) << phrase;
        EXPECT_EQ(kq::datePhraseRelativeToToday(utc(1990, 1, 1), from), phrase)
            << "the receiver takes no part";
    }
}

TEST_F(KqDateRelativeTest, PhraseComesFromTheMainBundleInTheUserLanguage) {
    PhraseBundle bundle({{"de", "vor %@"}, {"fr", "%d %s %n il y a %@ %@ %%"}});
    {
        UserLocale german("de_DE");
        // The bundle holds just the phrase around the amount. The short unit "T" and the word
        // "gestern" below are not in its table, yet they still follow the user's language.
        EXPECT_EQ(kq::datePhraseRelativeToToday(kNow, utc(2024, 3, 3, 12)), "vor 2 T");
        EXPECT_EQ(kq::datePhraseRelativeToToday(kNow, utc(2024, 3, 4, 12)), "gestern");
        EXPECT_EQ(kq::datePhraseRelativeToToday(kNow, utc(2024, 2, 5)), "vor 1 Mon.");
    }
    {
        // The phrase is text, not a printf format: other specifiers stay as they are.
        UserLocale french("fr_FR");
        // The first %@ takes the amount. The second has no argument left and becomes empty, which
        // leaves two spaces, and %% becomes a single percent sign.
        EXPECT_EQ(kq::datePhraseRelativeToToday(kNow, utc(2024, 3, 2, 12)), "%d %s %n il y a 3j  %");
    }
    UserLocale english("en_US");  // no English table: the key itself
    EXPECT_EQ(kq::datePhraseRelativeToToday(kNow, utc(2024, 3, 2, 12)), "3d ago");
}
