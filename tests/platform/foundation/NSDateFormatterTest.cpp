/*
 * Checks the texts a date formatter writes and the dates it reads back, against fixed instants
 * counted in seconds from 1 January 2001 UTC. Small helpers build a new formatter for each call,
 * while scoped objects set the user's locale and the process's time zone for as long as they live,
 * so they are declared before the formatting they should affect. Later tests take up relative day
 * names measured on the run loop's clock, formatters used again after the locale or zone has
 * changed, and several threads formatting at once.
 */
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/NSDateFormatter.h"
#include "support/ManualRunLoop.h"
#include "support/ProcessTimeZone.h"
#include "support/UserLocale.h"

using namespace foundation;

namespace {

// 5 March 2024, 14:07:09.042 UTC, as seconds since 1 January 2001.
constexpr double kInstant = 731340429.042;
constexpr const char* kPattern = "y-MM-dd HH.mm.ss.SSS";

// Sets a zone but no locale, so the result ignores the process's zone and still follows the user's
// locale. Several tests below depend on both halves of that.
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
    // The instant lies near the middle of the year 999, far enough from either end that a few
    // days' difference between calendars cannot change the year.
    EXPECT_EQ(early.substr(0, 4), "999-");
    // One character fewer than the 23 of a date with a four-digit year.
    EXPECT_EQ(early.size(), 22u);
}

TEST(NSDateFormatterTest, ProcessTimeZoneAppliesOnlyWithoutAZoneOfItsOwn) {
    orvex::test::UserLocale locale("en_US");
    orvex::test::ProcessTimeZone zone("Etc/GMT-1");  // one hour ahead of UTC
    constexpr double newYearsEve = 757380600.0;      // 31 December 2024, 23:30 UTC
    // Half an hour before midnight, so a wrong zone would change the year, month and day as well
    // as the hour.
    EXPECT_EQ(utc(newYearsEve, "yMMddHHmmss"), "20241231233000");
    NSDateFormatter local;
    local.setDateFormat("yMMddHHmmss");
    EXPECT_EQ(local.stringFromDate(newYearsEve), "20250101003000");
    local.setTimeZone(NSTimeZone::timeZoneWithAbbreviation("UTC"));
    // Null takes the formatter's own zone away, and the process's zone applies again rather than
    // the UTC set just before.
    local.setTimeZone(nullptr);
    EXPECT_EQ(local.stringFromDate(newYearsEve), "20250101003000");
}

TEST(NSDateFormatterTest, UserLocaleChoosesCalendarAndDigitsUnlessALocaleIsSet) {
    {
        // The Buddhist calendar counts 543 years more, so 2024 becomes 2567. The block ends this
        // locale before the next one begins.
        orvex::test::UserLocale locale("th_TH");  // Buddhist calendar
        EXPECT_EQ(utc(kInstant), "2567-03-05 14.07.09.042");
        NSDateFormatter formatter;
        formatter.setDateFormat("y");
        // A locale set on the formatter wins over the user's, in its calendar too: the year is
        // 2024, not 2567.
        formatter.setLocale(NSLocale::localeWithLocaleIdentifier("en_US"));
        EXPECT_EQ(formatter.stringFromDate(kInstant), "2024");
    }
    {
        orvex::test::UserLocale locale("ar_EG");  // Arabic-Indic digits
        // Only the digits change, with U+0660 as zero; the hyphens, periods and space of the
        // pattern stay as written, and the year is still Gregorian.
        EXPECT_EQ(utc(kInstant),
                  "\u0662\u0660\u0662\u0664-\u0660\u0663-\u0660\u0665 "
                  "\u0661\u0664.\u0660\u0667.\u0660\u0669.\u0660\u0664\u0662");
    }
}

TEST(NSDateFormatterTest, OnlyKnownAbbreviationsGiveAZone) {
    EXPECT_EQ(NSTimeZone::timeZoneWithAbbreviation("UTC")->name(), "UTC");
    EXPECT_EQ(NSTimeZone::timeZoneWithAbbreviation("Nowhere"), nullptr);
}

namespace {

// Tuesday, 5 March 2024, 14:07:09 UTC.
constexpr double kNow = 731340429.0;
// Adding this moves a date to the same time on another day as long as no clock change lies
// between, which holds for the days around kNow used below.
constexpr double kDay = 86400.0;

// Without a locale argument the formatter follows the user's locale. No zone is set, so the tests
// that check a text fix the process's zone first.
NSDateFormatter styled(NSDateFormatterStyle date, NSDateFormatterStyle time, const char* locale = nullptr) {
    NSDateFormatter formatter;
    if (locale) formatter.setLocale(NSLocale::localeWithLocaleIdentifier(locale));
    formatter.setDateStyle(date);
    formatter.setTimeStyle(time);
    return formatter;
}

NSDateFormatter patterned(const std::string& pattern) {
    NSDateFormatter formatter;
    formatter.setDateFormat(pattern);
    return formatter;
}

}  // namespace

TEST(NSDateFormatterTest, StylesGiveTheLocalesTextsAndReplaceThePattern) {
    orvex::test::UserLocale locale("en_US");
    orvex::test::ProcessTimeZone zone("UTC");
    using S = NSDateFormatterStyle;
    struct Case {
        S date, time;
        const char* locale;
        const char* text;
    };
    // A null locale means the user's, here en_US. With NoStyle for both date and time there is
    // nothing to write, and the text is empty.
    const Case cases[] = {
        {S::MediumStyle, S::NoStyle, nullptr, "Mar 5, 2024"},
        {S::ShortStyle, S::ShortStyle, nullptr, "3/5/24, 2:07\u202FPM"},  // narrow no-break space before PM
        {S::FullStyle, S::NoStyle, nullptr, "Tuesday, March 5, 2024"},
        {S::NoStyle, S::MediumStyle, nullptr, "2:07:09\u202FPM"},
        {S::MediumStyle, S::NoStyle, "de_DE", "05.03.2024"},
        {S::LongStyle, S::ShortStyle, "de_DE", "5. M\u00e4rz 2024 um 14:07"},
        {S::NoStyle, S::NoStyle, nullptr, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(styled(c.date, c.time, c.locale).stringFromDate(kNow), c.text) << c.text;

    // Style and pattern replace each other, and the last one set counts. Setting the style drops
    // "y" for the locale's own pattern, which dateFormat() then returns; setting "HH" afterwards
    // drops the style.
    NSDateFormatter formatter = patterned("y");
    formatter.setDateStyle(S::MediumStyle);
    EXPECT_EQ(formatter.dateFormat(), "MMM d, y");
    formatter.setDateFormat("HH");
    EXPECT_EQ(formatter.stringFromDate(kNow), "14");
}

TEST(NSDateFormatterTest, TemplatesGiveTheTemplateLocalesPattern) {
    // A template only names the fields wanted. Their order and punctuation come from the locale,
    // so "yMMMd" puts the month first in en_US and the day first in the other two.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"en_US", "MMM d, y"},
        {"es_MX", "d MMM y"},
        {"de_DE", "d. MMM y"},
    };
    for (const auto& [locale, pattern] : cases) {
        EXPECT_EQ(
            NSDateFormatter::dateFormatFromTemplate("yMMMd", 0, NSLocale::localeWithLocaleIdentifier(locale)),
            pattern)
            << locale;
    }
    // An empty template gives no pattern at all, which differs from an empty pattern.
    EXPECT_EQ(NSDateFormatter::dateFormatFromTemplate("", 0, NSLocale::localeWithLocaleIdentifier("en_US")),
              std::nullopt);
}

TEST(NSDateFormatterTest, ReadsOnlyTextsThatMatchThePatternWhole) {
    orvex::test::UserLocale locale("en_US");
    orvex::test::ProcessTimeZone zone("UTC");
    struct Case {
        const char* pattern;
        const char* text;
        std::optional<double> date;
    };
    // Dates without a time mean midnight: kNow less 14 h 7 min 9 s. For "00:00" the result is 1
    // January 1970, 11323 days before the reference date. A lenient calendar would roll 30
    // February over to 1 March and 25:00 to the next day, so these two rows show that the fields
    // are checked strictly.
    const Case cases[] = {
        {"y-MM-dd HH:mm:ss", "2024-03-05 14:07:09", kNow},
        {"y-MM-dd", "2024-03-05", kNow - (14 * 3600 + 7 * 60 + 9)},
        {"MMM d, y", "Mar 5, 2024", kNow - (14 * 3600 + 7 * 60 + 9)},
        {"HH:mm", "00:00", -978307200.0},  // missing fields: those of 1 January 1970
        {"y-MM-dd HH:mm:ss", "2024-03-05 14:07:09 ", std::nullopt},  // text left over
        {"y-MM-dd HH:mm:ss", "2024-03-05 14:07", std::nullopt},      // text missing
        {"y-MM-dd HH:mm:ss", " 2024-03-05 14:07:09", std::nullopt},  // white space the pattern lacks
        {"y-MM-dd HH:mm:ss", "2024-03-05  14:07:09", std::nullopt},
        {"y-MM-dd HH:mm:ss", "2024- 03-05 14:07:09", std::nullopt},
        {"y-MM-dd", "2024-02-30", std::nullopt},              // no such day
        {"y-MM-dd HH:mm", "2024-03-05 25:00", std::nullopt},  // no such hour
        {"y-MM-dd", "2024/03/05", std::nullopt},
        {"MMM d, y", "03 5, 2024", std::nullopt},  // a number where the month's name belongs
        {"y-MM-dd", "", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(patterned(c.pattern).dateFromString(c.text), c.date) << c.text;
}

TEST(NSDateFormatterTest, ReadsInTheUserLocaleAndTheProcessTimeZone) {
    orvex::test::ProcessTimeZone zone("Europe/Berlin");
    {
        orvex::test::UserLocale locale("de_DE");
        // Midnight in Berlin is 23:00 UTC on the day before, so 15 h 7 min 9 s are taken from
        // kNow, one hour more than in the UTC test.
        EXPECT_EQ(patterned("d. MMMM y").dateFromString("5. M\u00e4rz 2024"), kNow - 15 * 3600 - 7 * 60 - 9);
        // Month names are matched in the user's locale alone; the same English text is read once
        // the locale is en_US, below.
        EXPECT_EQ(patterned("d. MMMM y").dateFromString("5. March 2024"), std::nullopt);
    }
    orvex::test::UserLocale locale("en_US");
    EXPECT_EQ(patterned("d. MMMM y").dateFromString("5. March 2024"), kNow - 15 * 3600 - 7 * 60 - 9);
    // 02:30 does not exist on 31 March 2024 in Berlin.
    EXPECT_EQ(patterned("y-MM-dd HH:mm").dateFromString("2024-03-31 02:30"), std::nullopt);
}

TEST(NSDateFormatterTest, RelativeFormattingNamesNearDaysOnTheRunLoopClock) {
    orvex::test::ManualRunLoop runLoop;
    // "Today" is measured on this clock, not the system's. Without it the expected names would
    // hold on a single day.
    runLoop.loop().setClock(std::make_shared<ManualClock>(kNow));
    orvex::test::ProcessTimeZone zone("Europe/Berlin");  // now is 15:07 there
    using S = NSDateFormatterStyle;
    struct Case {
        const char* locale;
        double date;
        S time;
        const char* text;
    };
    // What counts is the calendar day in the process's zone, not the hours between: 9 h 30 min
    // after now is still 5 March in UTC but already 6 March in Berlin, hence "tomorrow". Days
    // without a name fall back to the medium date, and a time style adds the time after the name.
    const Case cases[] = {
        {"en_US", kNow, S::NoStyle, "today"},
        {"en_US", kNow - kDay, S::NoStyle, "yesterday"},
        {"en_US", kNow + 9 * 3600 + 30 * 60, S::NoStyle, "tomorrow"},  // 00:37 on 6 March in Berlin
        {"en_US", kNow - 2 * kDay, S::NoStyle, "Mar 3, 2024"},         // English has no word for it
        {"de_DE", kNow - 2 * kDay, S::NoStyle, "vorgestern"},
        {"de_DE", kNow + 3 * kDay, S::NoStyle, "08.03.2024"},
        {"en_US", kNow, S::ShortStyle, "today, 3:07\u202FPM"},
    };
    for (const auto& c : cases) {
        NSDateFormatter formatter = styled(S::MediumStyle, c.time, c.locale);
        formatter.setDoesRelativeDateFormatting(true);
        EXPECT_EQ(formatter.stringFromDate(c.date), c.text) << c.text;
    }
}

TEST(NSDateFormatterTest, DatesBeyondTheCalendarGiveNoText) {
    // Not-a-number, the infinities and a finite number far too large must each give an empty text,
    // with a pattern as well as with a style.
    for (double date : {std::nan(""), double(INFINITY), -double(INFINITY), 1e300}) {
        EXPECT_EQ(patterned("y").stringFromDate(date), "") << date;
        EXPECT_EQ(
            styled(NSDateFormatterStyle::MediumStyle, NSDateFormatterStyle::NoStyle).stringFromDate(date),
            "");
    }
}

// A formatter kept from an earlier call must never show the settings of that call: the user's locale
// and the process's zone are those of the moment of each call, on every thread.
TEST(NSDateFormatterTest, EachCallSeesTheLocaleAndZoneOfItsMoment) {
    // Kept in an optional so that each step's locale ends before the next one begins.
    std::optional<orvex::test::UserLocale> locale;
    // 2024 is year 6 of the current Japanese era. The list returns to en_US at the end, so a
    // formatter kept from the first step is tried again after other calendars were in use.
    const std::pair<const char*, const char*> steps[] = {
        {"en_US", "2024-03-05 14.07.09.042"},
        {"th_TH", "2567-03-05 14.07.09.042"},
        {"ja_JP@calendar=japanese", "6-03-05 14.07.09.042"},
        {"en_US", "2024-03-05 14.07.09.042"},
    };
    for (const auto& [identifier, text] : steps) {
        locale.reset();
        locale.emplace(identifier);
        EXPECT_EQ(utc(kInstant), text) << identifier;
        std::string onAnotherThread;
        // The new thread has formatted nothing before, and must see the same locale. It is joined
        // at once, while that locale is still in force.
        std::thread([&] { onAnotherThread = utc(kInstant); }).join();
        EXPECT_EQ(onAnotherThread, text) << identifier;
    }
    // One formatter serves the whole loop below, so it has to follow the process's zone from call
    // to call instead of keeping the zone of its first use.
    NSDateFormatter local;
    local.setDateFormat("HH:mm");
    for (const auto& [tz, text] :
         {std::pair{"Etc/GMT-1", "15:07"}, {"Etc/GMT+5", "09:07"}, {"UTC", "14:07"}}) {
        orvex::test::ProcessTimeZone zone(tz);
        EXPECT_EQ(local.stringFromDate(kInstant), text) << tz;
    }
}

// The process's zone under a POSIX TZ is ICU's own zone object, not one looked up by its name ("GMT-9"
// is nine hours ahead in POSIX, nine behind as a zone identifier); two zones of one name must never
// share a kept formatter.
TEST(NSDateFormatterTest, TheProcessZoneKeepsItsRulesUnderAPosixTZ) {
    orvex::test::UserLocale locale("en_US");
    orvex::test::ProcessTimeZone zone("GMT-9");
    NSDateFormatter process;
    process.setDateFormat("HH:mm");
    // Both copies are taken before a zone is set, so the three formatters share a pattern and
    // differ in their zone alone.
    NSDateFormatter processZoneSet = process;
    processZoneSet.setTimeZone(NSTimeZone::defaultTimeZone());
    NSDateFormatter byName = process;
    // Builds a zone from the name itself, which reads "GMT-9" as nine hours behind: 14:07 UTC
    // becomes 05:07, against 23:07 in the process's zone.
    byName.setTimeZone(std::make_shared<NSTimeZone>("GMT-9"));
    // The second round comes after each zone has been used once, so a kept formatter mixed up
    // between them would show the wrong hour.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(process.stringFromDate(kInstant), "23:07");
        EXPECT_EQ(processZoneSet.stringFromDate(kInstant), "23:07");
        EXPECT_EQ(byName.stringFromDate(kInstant), "05:07");
    }
    // Both zones carry this name, so a name alone cannot tell their formatters apart.
    EXPECT_EQ(NSTimeZone::defaultTimeZone()->name(), "GMT-9");
}

TEST(NSDateFormatterConcurrencyTest, ThreadsFormattingAtOnceEachGetTheirOwnText) {
    orvex::test::UserLocale locale("en_US");
    const char* const patterns[] = {kPattern, "yMMdd", "HHmmss.SSS"};
    constexpr int kThreads = 6, kCalls = 200;
    // Each call its own date, so a formatter shared by mistake would show another call's text.
    auto dateOf = [](int t, int i) { return kInstant + (t * kCalls + i) * 86400.123; };
    std::vector<std::vector<std::string>> expected(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        // Worked out on one thread before the others start. Adding t to i gives neighbouring
        // threads different patterns at the same step.
        for (int i = 0; i < kCalls; ++i) expected[t].push_back(utc(dateOf(t, i), patterns[(t + i) % 3]));
    }
    // Ties the expected texts to a known one; otherwise a formatter that returned nothing
    // everywhere would pass.
    EXPECT_EQ(expected[0][0], "2024-03-05 14.07.09.042");
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it; the rest is captured by
        // reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i) {
                if (utc(dateOf(t, i), patterns[(t + i) % 3]) != expected[t][i]) ++wrong;
            }
        });
    }
    // The count is final only after the joins. The threads merely add to it, and the one assertion
    // runs on the main thread.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}
