#pragma once

// The library's date-format patterns and the date members that format through them with a fixed
// locale ("en_US", "es_MX") or the user's, by pattern, template or style; reading ISO 8601 texts and
// texts of a given pattern. Each call makes its own formatter.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/NSDateFormatter.h"
#include "foundation/NSLocale.h"

namespace kq {

inline constexpr char kDateFormatDayTime[] = "y-MM-dd HH:mm:ss";
inline constexpr char kDateFormatYearMonthDayTime[] = "y MMM d, HH:mm";
inline constexpr char kFormatYearMonthDayTimeSpaced[] = "y MMM d,  HH:mm";
inline constexpr char kFormat2dYearMonthDayTimeSpaced[] = "yy MMM d,  HH:mm";
inline constexpr char kFormatYearMonthDay[] = "y MMM d";
inline constexpr char kDateFormatMonthDay[] = "MMM d";
inline constexpr char kFormatMonthDayYear[] = "MMM d, y";
inline constexpr char kFormatMonthDay2dYear[] = "MMM d, yy";
inline constexpr char kFormatMonthDayYearTime[] = "MMM d, y HH:mm";
inline constexpr char kFormatMonthDayYearTimeSpaced[] = "MMM d, y  HH:mm";
inline constexpr char kFormatMonthDayTimeSpaced[] = "MMM d, HH:mm";
inline constexpr char kDateFormatDay[] = "EEEE";
inline constexpr char kFormatDayFullnameTimeSpaced[] = "EEEE,  HH:mm";
inline constexpr char kFormatDayNameMonthDayTimeSpaced[] = "EEE, MMM d,  HH:mm";
inline constexpr char kFormatDayNameMonthYearDayTimeSpaced[] = "EEE, MMM d, y  HH:mm";
inline constexpr char kFormatTime[] = "HH:mm";
inline constexpr char kDateFormatFileDate[] = "y-MM-dd HH.mm.ss";
inline constexpr char kDateFormatFileDateMilliseconds[] = "y-MM-dd HH.mm.ss.SSS";
inline constexpr char kDateFormatFileScreenShotAt[] = "y-MM-dd' at 'HH.mm.ss";
inline constexpr char kDateFormatFileScreenShotAtMilliSeconds[] = "y-MM-dd 'at' HH.mm.ss.SSS";
inline constexpr char kDateFormatMonthKey[] = "y-MM";
inline constexpr char kDateFormatDayKey[] = "y-MM-dd";
inline constexpr char kDateFormatDayTimeVV[] = "y-MM-dd HH:mm:ss VV";

// The static members of the locale type.
struct Locale {
    static std::shared_ptr<foundation::NSLocale> enUS() {
        return foundation::NSLocale::localeWithLocaleIdentifier("en_US");
    }
};

// With the pattern in the process's time zone, in "en_US", "es_MX" or the user's locale.
std::string formattedUS(double date, const std::string& pattern);
std::string formattedMX(double date, const std::string& pattern);
std::string formattedLocalized(double date, const std::string& pattern);

std::string formattedAsWeekdayAndFullDescription(double date);     // "EEE, MMM d, yyyy HH:mm", en_US
std::string formattedAsWeekdayAndFullDescriptionDay(double date);  // "EEE, MMM d, yyyy", en_US
std::string formattedAsTime(double date);                          // "HH:mm", en_US

// The medium date style without time, in the user's locale or in "en_US"; formatted(date) is the latter.
std::string formattedMediumStyleLocale(double date);
std::string formattedMediumStyleUSLocale(double date);
std::string formatted(double date);
// The styles in the user's locale; no time style means none.
std::string formatted(double date, foundation::NSDateFormatterStyle dateStyle);
std::string formatted(double date, foundation::NSDateFormatterStyle dateStyle,
                      std::optional<foundation::NSDateFormatterStyle> timeStyle);
// The pattern that `locale` uses for the template, with the names, digits and calendar of the user's
// locale; without such a pattern the formatter has none.
std::string formatted(double date, const std::string& formatTemplate,
                      const std::shared_ptr<foundation::NSLocale>& locale);

// The UTC year as a number; none when its text is not a plain decimal integer (non-Latin digits).
std::optional<std::int64_t> yearComponent(double date);

// The text read as internet date and time ("2024-03-05T14:07:09Z"; no fraction of a second).
std::optional<double> isoDate(const std::string& text);

// The date that the whole text gives strictly under `format`, in the user's locale, calendar and time zone.
std::optional<double> date(const std::string& text, const std::string& withFormat);
// The same, or 1 January 1970, 00:00 UTC when the text gives none.
double dateOr1970Fallback(const std::string& text, const std::string& withFormat);

}  // namespace kq
