/*
 * Pins the texts that the kq date functions write and the dates they read from text. Tests start
 * from kNow in en_US and UTC and lay other locales and time zones over the fixture's, which shows
 * whether a function follows the user, the process zone, a fixed locale or UTC. Expected texts are
 * spelled out in full, down to double blanks and special spaces. Reading is strict: a text that
 * does not fit its format as a whole gives no date, or the 1970 date from the function with a
 * fallback.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Kq/Classes/Categories/NSString+Kq.h"
#include "Kq/Classes/KqDate.h"
#include "KqDateClock.h"

using namespace orvex::test;
using foundation::NSDateFormatterStyle;
using foundation::NSLocale;

namespace {

class KqDateFormatsTest : public KqDateClock {};

}  // namespace

TEST_F(KqDateFormatsTest, ConstantsFormatInEnglishInTheProcessTimeZone) {
    ProcessTimeZone berlin("Europe/Berlin");  // 15:07 there
    // The 42 milliseconds show up just in the patterns that ask for them, as .042; the others drop
    // them.
    const double instant = kNow + 0.042;
    const std::pair<const char*, const char*> cases[] = {
        {kq::kDateFormatDayTime, "2024-03-05 15:07:09"},
        {kq::kDateFormatYearMonthDayTime, "2024 Mar 5, 15:07"},
        {kq::kFormatYearMonthDayTimeSpaced, "2024 Mar 5,  15:07"},
        {kq::kFormat2dYearMonthDayTimeSpaced, "24 Mar 5,  15:07"},
        {kq::kFormatYearMonthDay, "2024 Mar 5"},
        {kq::kDateFormatMonthDay, "Mar 5"},
        {kq::kFormatMonthDayYear, "Mar 5, 2024"},
        {kq::kFormatMonthDay2dYear, "Mar 5, 24"},
        {kq::kFormatMonthDayYearTime, "Mar 5, 2024 15:07"},
        {kq::kFormatMonthDayYearTimeSpaced, "Mar 5, 2024  15:07"},
        {kq::kFormatMonthDayTimeSpaced, "Mar 5, 15:07"},  // one space only
        {kq::kDateFormatDay, "Tuesday"},
        {kq::kFormatDayFullnameTimeSpaced, "Tuesday,  15:07"},
        {kq::kFormatDayNameMonthDayTimeSpaced, "Tue, Mar 5,  15:07"},
        {kq::kFormatDayNameMonthYearDayTimeSpaced, "Tue, Mar 5, 2024  15:07"},
        {kq::kFormatTime, "15:07"},
        {kq::kDateFormatFileDate, "2024-03-05 15.07.09"},
        {kq::kDateFormatFileDateMilliseconds, "2024-03-05 15.07.09.042"},
        {kq::kDateFormatFileScreenShotAt, "2024-03-05 at 15.07.09"},
        {kq::kDateFormatFileScreenShotAtMilliSeconds, "2024-03-05 at 15.07.09.042"},
        {kq::kDateFormatMonthKey, "2024-03"},
        {kq::kDateFormatDayKey, "2024-03-05"},
        {kq::kDateFormatDayTimeVV, "2024-03-05 15:07:09 Europe/Berlin"},
    };
    for (const auto& [pattern, text] : cases) EXPECT_EQ(kq::formattedUS(instant, pattern), text) << pattern;
}

TEST_F(KqDateFormatsTest, FixedLocaleMembersIgnoreTheUserLocaleWhileTheOthersFollowIt) {
    UserLocale german("de_DE");
    using Member = std::string (*)(double);
    // With a German user, English month names prove that a function fixes its locale; the last
    // entry alone turns German. The cast picks the overload of formatted that takes nothing but
    // the date.
    const std::pair<Member, const char*> fixed[] = {
        {kq::Date::stringValue, "2024-03-05 14:07:09"},
        {kq::formattedAsWeekdayAndFullDescription, "Tue, Mar 5, 2024 14:07"},
        {kq::formattedAsWeekdayAndFullDescriptionDay, "Tue, Mar 5, 2024"},
        {kq::formattedAsTime, "14:07"},
        {kq::formattedMediumStyleUSLocale, "Mar 5, 2024"},
        {static_cast<Member>(kq::formatted), "Mar 5, 2024"},
        {kq::formattedMediumStyleLocale, "05.03.2024"},  // the user's
    };
    for (const auto& [member, text] : fixed) EXPECT_EQ(member(kNow), text);
    EXPECT_EQ(kq::formattedUS(kNow, "MMM d"), "Mar 5");
    // The quotes mark de as literal text. Without them d and e would be read as pattern letters
    // for day fields.
    EXPECT_EQ(kq::formattedMX(kNow, "EEEE d 'de' MMMM"), "martes 5 de marzo");
    EXPECT_EQ(kq::formattedLocalized(kNow, "EEEE"), "Dienstag");
    EXPECT_EQ(kq::formatted(kNow, NSDateFormatterStyle::LongStyle), "5. M\u00e4rz 2024");
    EXPECT_EQ(kq::formatted(kNow, NSDateFormatterStyle::ShortStyle, NSDateFormatterStyle::ShortStyle),
              "05.03.24, 14:07");
    // An empty time style means the same as leaving the argument out: the date alone, with no time
    // after it.
    for (auto style : {NSDateFormatterStyle::ShortStyle, NSDateFormatterStyle::FullStyle}) {
        EXPECT_EQ(kq::formatted(kNow, style, std::nullopt), kq::formatted(kNow, style));
    }
    // This goes on top of the German locale, which is still in scope. The expected text has
    // U+202F, a narrow no-break space, before PM, so an ordinary space there would not match.
    UserLocale english("en_US");
    EXPECT_EQ(kq::formatted(kNow, NSDateFormatterStyle::ShortStyle, NSDateFormatterStyle::ShortStyle),
              "3/5/24, 2:07\u202FPM");
}

TEST_F(KqDateFormatsTest, TemplateLocaleChoosesOnlyTheFieldOrder) {
    // The string passed with this locale is a template that names the wanted fields, not a
    // finished pattern. The locale turns it into a pattern, and the user's locale then supplies
    // the names when the date is written.
    const auto mexican = NSLocale::localeWithLocaleIdentifier("es_MX");
    EXPECT_EQ(kq::formatted(kNow, "yMMMd", mexican), "5 Mar 2024");  // Mexican order, English name
    EXPECT_EQ(kq::formatted(kNow, "yMMMd", kq::Locale::enUS()), "Mar 5, 2024");
    EXPECT_EQ(kq::formatted(kNow, "", kq::Locale::enUS()), "");  // no pattern
    UserLocale german("de_DE");
    // Both words "de" are literal text of the Mexican pattern and stay, while the month name comes
    // from the German user.
    EXPECT_EQ(kq::formatted(kNow, "yMMMMd", mexican), "5 de M\u00e4rz de 2024");
    EXPECT_EQ(kq::Locale::enUS()->localeIdentifier(), "en_US");
}

TEST_F(KqDateFormatsTest, StringValueAcrossNewYearInAZoneAheadOfUTC) {
    // The sign in Etc zone names is reversed: Etc/GMT-1 is one hour ahead of UTC. 23:30 UTC on 31
    // December is therefore 00:30 on 1 January here, yet yearComponent still gives 2024.
    ProcessTimeZone ahead("Etc/GMT-1");
    const double newYearsEve = utc(2024, 12, 31, 23, 30);
    EXPECT_EQ(kq::Date::stringValue(newYearsEve), "2025-01-01 00:30:00");
    EXPECT_EQ(kq::formattedAsWeekdayAndFullDescription(newYearsEve), "Wed, Jan 1, 2025 00:30");
    EXPECT_EQ(kq::yearComponent(newYearsEve), 2024);
}

TEST_F(KqDateFormatsTest, YearComponentIsTheUTCYearInLatinDigitsOnly) {
    // The zones reach from 14 hours ahead of UTC to 12 hours behind it. A local year would be 2025
    // at the end of 2024 in Kiritimati and 2023 at its start in Etc/GMT+12, so both edges of the
    // year are checked.
    for (const char* zone : {"Pacific/Kiritimati", "Etc/GMT+12", "Europe/Berlin"}) {
        ProcessTimeZone processZone(zone);
        EXPECT_EQ(kq::yearComponent(utc(2024, 1, 1)), 2024) << zone;
        EXPECT_EQ(kq::yearComponent(utc(2024, 12, 31, 23, 59, 59)), 2024) << zone;
    }
    {
        UserLocale arabic("ar_EG");  // Arabic-Indic digits
        // The year passes through text in the user's digits, and digits that are not Latin give no
        // number. The result is then empty rather than 0.
        EXPECT_EQ(kq::yearComponent(kNow), std::nullopt);
    }
    UserLocale thai("th_TH");  // Buddhist calendar, Latin digits
    // The Buddhist calendar counts 543 years more than the Gregorian one: 2024 + 543 = 2567.
    EXPECT_EQ(kq::yearComponent(kNow), 2567);
}

TEST_F(KqDateFormatsTest, IsoDateReadsInternetDateAndTimeOnly) {
    // The offset is applied, so 16:07:09+02:00 is the same instant as 14:07:09Z. A date without a
    // time and a time with fractions of a second are both refused.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"2024-03-05T14:07:09Z", kNow},
        {"2024-03-05T16:07:09+02:00", kNow},
        {"2024-03-05", std::nullopt},
        {"2024-03-05T14:07:09.042Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, date] : cases) EXPECT_EQ(kq::isoDate(text), date) << text;
    EXPECT_EQ(kq::Date::minDate1970, kq::Date::on1970());
    // Dates here count seconds from the start of 2001, so the 1970 date is negative, and adding
    // the distance between the two starting points gives exactly 0.
    EXPECT_EQ(kq::Date::on1970() + foundation::kTimeIntervalSince1970, 0.0);
}

TEST_F(KqDateFormatsTest, DateReadersTakeThePatternInTheUserSettings) {
    struct Case {
        const char* locale;
        const char* zone;
        const char* text;
        const char* format;
        std::optional<double> date;
    };
    // Clock times are read in the process zone, so 15:07:09 in Berlin is kNow, and month names in
    // the user's language, so "March" fails for a German. Time fields that the format does not
    // name become midnight. Text left over, or missing for a field, rejects the whole input.
    const Case cases[] = {
        {"en_US", "UTC", "2024-03-05 14:07:09", "y-MM-dd HH:mm:ss", kNow},
        {"en_US", "Europe/Berlin", "2024-03-05 15:07:09", "y-MM-dd HH:mm:ss", kNow},
        {"en_US", "UTC", "5 March 2024", "d MMMM y", utc(2024, 3, 5)},
        {"de_DE", "UTC", "5 M\u00e4rz 2024", "d MMMM y", utc(2024, 3, 5)},
        {"de_DE", "UTC", "5 March 2024", "d MMMM y", std::nullopt},
        {"en_US", "UTC", "2024-03-05", "y-MM-dd HH:mm", std::nullopt},
        {"en_US", "UTC", "2024-03-05 14:07 and more", "y-MM-dd HH:mm", std::nullopt},
        {"en_US", "UTC", "", "y", std::nullopt},
    };
    for (const auto& c : cases) {
        // These locals hide the fixture's members of the same names and last for one pass, so each
        // case is read under its own settings.
        UserLocale locale(c.locale);
        ProcessTimeZone zone(c.zone);
        EXPECT_EQ(kq::date(c.text, c.format), c.date) << c.text;
        EXPECT_EQ(kq::dateWithDateFormat(c.text, c.format), c.date) << c.text;
        EXPECT_EQ(kq::dateOr1970Fallback(c.text, c.format), c.date.value_or(kq::Date::minDate1970)) << c.text;
    }
}
