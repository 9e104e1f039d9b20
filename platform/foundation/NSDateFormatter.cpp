#include "foundation/NSDateFormatter.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/reldatefmt.h>
#include <unicode/simpleformatter.h>
#include <unicode/smpdtfmt.h>
#include <unicode/uchar.h>

#include <unordered_map>

#include "foundation/ICUDates.h"
#include "foundation/NSDate.h"

namespace foundation {

using namespace icudates;

namespace {

icu::DateFormat::EStyle icuStyle(NSDateFormatterStyle style) {
    switch (style) {
        case NSDateFormatterStyle::ShortStyle:
            return icu::DateFormat::kShort;
        case NSDateFormatterStyle::MediumStyle:
            return icu::DateFormat::kMedium;
        case NSDateFormatterStyle::LongStyle:
            return icu::DateFormat::kLong;
        case NSDateFormatterStyle::FullStyle:
            return icu::DateFormat::kFull;
        case NSDateFormatterStyle::NoStyle:
            break;
    }
    return icu::DateFormat::kNone;
}

// The ICU formatter for the settings; nullptr when they give none (both styles none, a bad pattern).
std::unique_ptr<icu::DateFormat> makeFormat(const icu::Locale& locale, bool usesStyles,
                                            const std::string& pattern, NSDateFormatterStyle dateStyle,
                                            NSDateFormatterStyle timeStyle,
                                            const std::shared_ptr<NSTimeZone>& zone) {
    std::unique_ptr<icu::DateFormat> format;
    if (usesStyles) {
        if (dateStyle == NSDateFormatterStyle::NoStyle && timeStyle == NSDateFormatterStyle::NoStyle)
            return nullptr;
        format.reset(
            icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle), icuStyle(timeStyle), locale));
    } else {
        UErrorCode status = U_ZERO_ERROR;
        format =
            std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern), locale, status);
        if (U_FAILURE(status)) return nullptr;
    }
    if (format && zone) format->adoptTimeZone(icuTimeZone(zone).release());
    return format;
}

// A pattern formatter for these settings, made once per thread and kept for the next call with the
// same locale, pattern and zone. Making one costs ICU some 70 us, formatting with it a few. Every
// setting a formatter takes when it is made is checked at each call: the locale by its name, which
// fixes its data and calendar, and the zone (the formatter's own, or the process's as of now) as a
// zone, rules and identifier both, since two zones may share a name ("GMT-9" as a POSIX TZ and as a
// zone identifier). A kept formatter thus writes the text a new one would; a change of the user's
// locale or the process's zone is seen at the next call. Per thread, so no formatter is ever used by
// two threads at once.
const icu::DateFormat* reusablePatternFormat(const icu::Locale& locale, const std::string& pattern,
                                             const std::shared_ptr<NSTimeZone>& zone) {
    // A few patterns in a few locales in practice; a bound all the same.
    constexpr std::size_t kMaximumKept = 32;
    thread_local std::unordered_map<std::string, std::unique_ptr<icu::DateFormat>> kept;
    // The formatter's own zone is compared in place; only the process's is copied to be read.
    std::unique_ptr<icu::TimeZone> processZone(zone ? nullptr : icu::TimeZone::createDefault());
    const icu::TimeZone& wanted = zone ? *zone->icuZone().zone : *processZone;
    std::string key(locale.getName());
    key.push_back('\x1f');
    icu::UnicodeString id;
    key.append(utf8(wanted.getID(id)));
    key.push_back('\x1f');
    key.append(pattern);
    if (auto it = kept.find(key); it != kept.end()) {
        if (it->second->getTimeZone() == wanted) return it->second.get();
        kept.erase(it);
    }
    auto format = makeFormat(locale, false, pattern, NSDateFormatterStyle::NoStyle,
                             NSDateFormatterStyle::NoStyle, nullptr);
    if (!format) return nullptr;
    format->adoptTimeZone(processZone ? processZone.release() : wanted.clone());
    if (kept.size() >= kMaximumKept) kept.clear();
    return kept.emplace(std::move(key), std::move(format)).first->second.get();
}

// Calendar days from the day of now to the day of the date, in the formatter's calendar and zone.
std::optional<std::int32_t> dayDifferenceFromNow(const icu::DateFormat& format, double date) {
    double now = NSDate::date();
    if (!isWithinCalendarRange(now)) return std::nullopt;
    std::unique_ptr<icu::Calendar> calendar(format.getCalendar()->clone());
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(icuDate(now), status);
    std::int32_t today = calendar->get(UCAL_JULIAN_DAY, status);
    calendar->setTime(icuDate(date), status);
    std::int32_t day = calendar->get(UCAL_JULIAN_DAY, status);
    if (U_FAILURE(status)) return std::nullopt;
    return day - today;
}

// The locale's word for a day near today ("yesterday", "today"), empty where it has none.
icu::UnicodeString nearDayWord(const icu::Locale& locale, std::int32_t days) {
    static constexpr UDateDirection kDirections[] = {UDAT_DIRECTION_LAST_2, UDAT_DIRECTION_LAST,
                                                     UDAT_DIRECTION_THIS, UDAT_DIRECTION_NEXT,
                                                     UDAT_DIRECTION_NEXT_2};
    icu::UnicodeString word;
    if (days < -2 || days > 2) return word;
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(locale, status);
    if (U_FAILURE(status)) return word;
    formatter.format(kDirections[days + 2], UDAT_ABSOLUTE_DAY, word, status);
    if (U_FAILURE(status)) word.remove();
    return word;
}

// The near-day word joined with the time of the time style by the locale's date-and-time pattern.
icu::UnicodeString joinedWithTime(const icu::Locale& locale, const icu::UnicodeString& day,
                                  NSDateFormatterStyle timeStyle, const std::shared_ptr<NSTimeZone>& zone,
                                  UDate date) {
    if (timeStyle == NSDateFormatterStyle::NoStyle) return day;
    std::unique_ptr<icu::DateFormat> timeFormat(
        icu::DateFormat::createTimeInstance(icuStyle(timeStyle), locale));
    if (!timeFormat) return day;
    if (zone) timeFormat->adoptTimeZone(icuTimeZone(zone).release());
    icu::UnicodeString time;
    timeFormat->format(date, time);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) return day;
    icu::SimpleFormatter glue(generator->getDateTimeFormat(), 2, 2, status);
    icu::UnicodeString out;
    glue.format(time, day, out, status);
    return U_FAILURE(status) ? day : out;
}

std::int32_t whiteSpaceCount(const icu::UnicodeString& text) {
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        if (u_isUWhiteSpace(text.char32At(i))) ++count;
    }
    return count;
}

}  // namespace

std::string NSDateFormatter::dateFormat() const {
    if (!usesStyles_) return dateFormat_;
    auto format = makeFormat(icuLocale(locale_), true, dateFormat_, dateStyle_, timeStyle_, nullptr);
    auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format.get());
    if (!simple) return {};
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    return utf8(pattern);
}

std::optional<std::string> NSDateFormatter::dateFormatFromTemplate(const std::string& dateTemplate, unsigned,
                                                                   const std::shared_ptr<NSLocale>& locale) {
    if (dateTemplate.empty()) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale(locale), status));
    if (U_FAILURE(status)) return std::nullopt;
    icu::UnicodeString pattern =
        generator->getBestPattern(icu::UnicodeString::fromUTF8(dateTemplate), status);
    if (U_FAILURE(status) || pattern.isEmpty()) return std::nullopt;
    return utf8(pattern);
}

std::string NSDateFormatter::stringFromDate(double date) const {
    if (!isWithinCalendarRange(date)) return {};
    icu::Locale locale = icuLocale(locale_);
    if (!usesStyles_) {
        const icu::DateFormat* format = reusablePatternFormat(locale, dateFormat_, timeZone_);
        if (!format) return {};
        icu::UnicodeString text;
        format->format(icuDate(date), text);
        return utf8(text);
    }
    auto format = makeFormat(locale, true, dateFormat_, dateStyle_, timeStyle_, timeZone_);
    if (!format) return {};
    if (doesRelativeDateFormatting_ && dateStyle_ != NSDateFormatterStyle::NoStyle) {
        if (auto days = dayDifferenceFromNow(*format, date)) {
            icu::UnicodeString word = nearDayWord(locale, *days);
            if (!word.isEmpty())
                return utf8(joinedWithTime(locale, word, timeStyle_, timeZone_, icuDate(date)));
        }
    }
    icu::UnicodeString text;
    format->format(icuDate(date), text);
    return utf8(text);
}

std::optional<double> NSDateFormatter::dateFromString(const std::string& text) const {
    auto format = makeFormat(icuLocale(locale_), usesStyles_, dateFormat_, dateStyle_, timeStyle_, timeZone_);
    if (!format) return std::nullopt;
    format->setLenient(false);
    UErrorCode status = U_ZERO_ERROR;
    for (UDateFormatBooleanAttribute attribute :
         {UDAT_PARSE_ALLOW_WHITESPACE, UDAT_PARSE_ALLOW_NUMERIC, UDAT_PARSE_PARTIAL_LITERAL_MATCH,
          UDAT_PARSE_MULTIPLE_PATTERNS_FOR_MATCH}) {
        format->setBooleanAttribute(attribute, false, status);
    }
    if (U_FAILURE(status)) return std::nullopt;
    icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
    icu::ParsePosition position(0);
    UDate parsed = format->parse(input, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
    // A year beyond the calendar's reach is no date that could be written again.
    double date = dateFromICU(parsed);
    if (!isWithinCalendarRange(date)) return std::nullopt;
    // ICU skips white space before numbers and at the end even when strict; white space counts only
    // where the date's own text has it.
    icu::UnicodeString canonical;
    format->format(parsed, canonical);
    if (whiteSpaceCount(input) != whiteSpaceCount(canonical)) return std::nullopt;
    return date;
}

}  // namespace foundation
