/*
 * Turns dates into text and text back into dates, with a new formatter for each conversion, so no
 * settings carry over from one call to the next. Most of the writing functions lead to one of two
 * helpers, one taking a locale and a pattern, the other a locale and a pair of styles. Reading
 * returns none for text that doesn't fit, except where a fallback date is asked for.
 */
#include "Kq/Classes/KqDate+Formats.h"
#include "Kq/Classes/KqDate.h"
#include "Kq/Classes/KqShorthands+Parsing.h"
#include "foundation/NSISO8601DateFormatter.h"

namespace kq {

namespace {

std::string formattedInLocale(double date, const char* localeIdentifier, const std::string& pattern) {
    foundation::NSDateFormatter formatter;
    // Naming the locale fixes the language of month and weekday names, whatever the user's
    // settings are.
    formatter.setLocale(foundation::NSLocale::localeWithLocaleIdentifier(localeIdentifier));
    formatter.setDateFormat(pattern);
    return formatter.stringFromDate(date);
}

std::string formattedWithStyles(double date, std::shared_ptr<foundation::NSLocale> locale,
                                foundation::NSDateFormatterStyle dateStyle,
                                foundation::NSDateFormatterStyle timeStyle) {
    foundation::NSDateFormatter formatter;
    // A null locale stands for the user's own; the callers below pass null or en_US.
    formatter.setLocale(std::move(locale));
    formatter.setDateStyle(dateStyle);
    formatter.setTimeStyle(timeStyle);
    return formatter.stringFromDate(date);
}

}  // namespace

std::string formattedUS(double date, const std::string& pattern) {
    return formattedInLocale(date, "en_US", pattern);
}
std::string formattedMX(double date, const std::string& pattern) {
    return formattedInLocale(date, "es_MX", pattern);
}
std::string formattedLocalized(double date, const std::string& pattern) {
    // No locale is set, so names and digits follow the user's, unlike in the two functions above.
    foundation::NSDateFormatter formatter;
    formatter.setDateFormat(pattern);
    return formatter.stringFromDate(date);
}

std::string Date::stringValue(double date) {
    // Gives text such as "2024-03-05 14:07:09", whose parts sort by time for four-digit years.
    return formattedUS(date, kDateFormatDayTime);
}
std::string formattedAsWeekdayAndFullDescription(double date) {
    return formattedUS(date, "EEE, MMM d, yyyy HH:mm");
}
std::string formattedAsWeekdayAndFullDescriptionDay(double date) {
    return formattedUS(date, "EEE, MMM d, yyyy");
}
std::string formattedAsTime(double date) {
    return formattedUS(date, kFormatTime);
}

std::string formattedMediumStyleLocale(double date) {
    return formattedWithStyles(date, nullptr, foundation::NSDateFormatterStyle::MediumStyle,
                               foundation::NSDateFormatterStyle::NoStyle);
}
std::string formattedMediumStyleUSLocale(double date) {
    return formattedWithStyles(date, Locale::enUS(), foundation::NSDateFormatterStyle::MediumStyle,
                               foundation::NSDateFormatterStyle::NoStyle);
}
std::string formatted(double date) {
    return formattedMediumStyleUSLocale(date);
}
std::string formatted(double date, foundation::NSDateFormatterStyle dateStyle) {
    return formattedWithStyles(date, nullptr, dateStyle, foundation::NSDateFormatterStyle::NoStyle);
}
std::string formatted(double date, foundation::NSDateFormatterStyle dateStyle,
                      std::optional<foundation::NSDateFormatterStyle> timeStyle) {
    // A missing time style is treated as NoStyle, which gives the same text as the overload
    // without one.
    return formattedWithStyles(date, nullptr, dateStyle,
                               timeStyle.value_or(foundation::NSDateFormatterStyle::NoStyle));
}

std::string formatted(double date, const std::string& formatTemplate,
                      const std::shared_ptr<foundation::NSLocale>& locale) {
    foundation::NSDateFormatter formatter;
    // The template only names the wanted fields and the locale decides their order and
    // punctuation: "yMMMd" gives "MMM d, y" for en_US. The locale is used for this lookup alone
    // and is not set on the formatter.
    if (auto pattern = foundation::NSDateFormatter::dateFormatFromTemplate(formatTemplate, 0, locale)) {
        formatter.setDateFormat(*pattern);
    }
    return formatter.stringFromDate(date);
}

std::optional<std::int64_t> yearComponent(double date) {
    // The year is written out as text and read back, so a date in 2024 passes through "2024"
    // before it becomes a number.
    return intValue(universalDatetimeFormatted(date, "y"));
}

std::optional<double> isoDate(const std::string& text) {
    return foundation::NSISO8601DateFormatter().dateFromString(text);
}

std::optional<double> date(const std::string& text, const std::string& withFormat) {
    foundation::NSDateFormatter formatter;
    formatter.setDateFormat(withFormat);
    // Month and weekday names in the text have to be in the user's language, since the formatter
    // is given no locale.
    return formatter.dateFromString(text);
}

double dateOr1970Fallback(const std::string& text, const std::string& withFormat) {
    // The fallback looks the same as a text that really names that moment; callers that must tell
    // them apart need date().
    return date(text, withFormat).value_or(Date::minDate1970);
}

}  // namespace kq
